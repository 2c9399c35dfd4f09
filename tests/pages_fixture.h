#pragma once
#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "analysis/ThdMethod.h"
#include "link/Protocol.h"
#include "pages/PageTable.h"
#include "pages/ViewLayout.h"
#include "pages/ui/CVelkView.h"
#include "platform/Language.h"
#include "platform/RecordingSurface.h"
#include "record/TestRecord.h"
#include "sim/FrameSynth.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pagesfixture {

// The colours of the pages, as the documents give them.
namespace colours {
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 128, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kPurple{128, 0, 128};
inline constexpr Rgb kTeal{0, 128, 128};
} // namespace colours

// Sets the running language for the length of a scope; make it before the page.
struct Language {
    explicit Language(int english) : saved(g_english) { g_english = english; }
    ~Language() { g_english = saved; }
    Language(const Language &) = delete;
    Language &operator=(const Language &) = delete;
    int saved;
};

// Sets the THD method for the length of a scope.
struct Method {
    explicit Method(const char *method) : saved(thdMethod) { thdMethod = QString::fromLatin1(method); }
    ~Method() { thdMethod = saved; }
    Method(const Method &) = delete;
    Method &operator=(const Method &) = delete;
    QString saved;
};

// A text a page should draw, transparent, with its top-left corner and colour.
struct ExpectedText {
    int x, y;
    const char *text;
    Rgb color;
};

// The texts drawn into one area, exactly these and in this order.
inline void ExpectTexts(const std::vector<RecordingSurface::Text> &got, const std::vector<ExpectedText> &want,
                        const std::string &area)
{
    ASSERT_EQ(got.size(), want.size()) << area;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(area + ": " + want[i].text);
        EXPECT_EQ(got[i].text, QString::fromUtf8(want[i].text));
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].color, want[i].color);
        EXPECT_EQ(got[i].mode, BackgroundMode::Transparent);
    }
}

// A page of the page table drawn into recording areas, one for each area its row lists, at the
// client size of that control in the running language's layout.
struct RecordedPage {
    explicit RecordedPage(int page) : row(*FindPage(page))
    {
        for (int id : row.controls) {
            const QSize size = AreaClientSize(id);
            if (size.isValid())
                areas[id] = std::make_unique<RecordingArea>(size.width(), size.height());
            if (IsCaptionedControl(id))
                captions[id] = std::make_unique<RecordingCaption>();
        }
    }
    void draw(const TestRecord &record, int wideBand = 0, int showMAW = 0)
    {
        PageAreas given;
        for (auto &[id, area] : areas)
            given.add(id, *area);
        for (auto &[id, caption] : captions)
            given.addCaption(id, *caption);
        row.draw(given, PageContext{record, wideBand, showMAW, cursorIndex});
    }
    const RecordingSurface &dc(int id) const { return areas.at(id)->surface(); }
    std::vector<RecordingSurface::Text> texts(int id) const { return dc(id).texts(); }

    // A caption that keeps every text it was given.
    struct RecordingCaption : Caption {
        void setText(const QString &text) override { texts.push_back(text); }
        std::vector<QString> texts;
    };

    const PageRow &row;
    std::map<int, std::unique_ptr<RecordingArea>> areas;
    std::map<int, std::unique_ptr<RecordingCaption>> captions;
    int cursorIndex = -1;
};

// The input figures the page tests work their exact texts out from: 220.5 V and 0.1234 A with
// 0.05 A above 5 kHz, 26.75 W at 50 Hz, peaks of 311.8 V and 0.5 A, a voltage spectrum with 2 %
// and 1 % harmonics (THD 2.2 %) and a current spectrum with 50 %, 30 % and 10 % (IEC 59.2 %,
// CSA 50.9 %, 61.5 % with the wide band). The waveforms are left to each test.
inline void SetFixedInputFigures(TestRecord &r)
{
    r.Vrms = 220.5f;
    r.Arms = 0.1234f;
    r.Armshf = 0.05f;
    r.Power = 26.75f;
    r.Freq = 50.0f;
    r.Vp = 311.8f;
    r.Ap = 0.5f;
    for (int k = 0; k <= 40; ++k)
        r.inputVoltageHarmonics[k] = r.inputCurrentHarmonics[k] = 0.0f;
    r.inputVoltageHarmonics[1] = 0.5f;
    r.inputVoltageHarmonics[2] = 311.8f;
    r.inputVoltageHarmonics[4] = 6.236f;
    r.inputVoltageHarmonics[6] = 3.118f;
    r.inputCurrentHarmonics[2] = 0.3f;
    r.inputCurrentHarmonics[4] = 0.15f;
    r.inputCurrentHarmonics[6] = 0.09f;
    r.inputCurrentHarmonics[8] = 0.03f;
    r.sectionFlags |= SectionInput;
}

// A 36 W fluorescent ballast with active power-factor correction on 220 V / 50 Hz mains: a
// near-sinusoidal current slightly behind the voltage with a little third and fifth harmonic.
inline std::unique_ptr<TestRecord> HealthyBallastRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    const double pi = 3.14159265358979;
    const double vPeak = 311.1, iPeak = 0.262;
    for (int i = 0; i < 256; ++i) {
        const double t = 2 * pi * i / 256.0;
        r->inputVoltageWave[i] = static_cast<float>(vPeak * std::sin(t) + 3.1 * std::sin(3 * t + 0.4));
        r->inputCurrentWave[i] =
            static_cast<float>(iPeak * std::sin(t - 0.05) + 0.021 * std::sin(3 * t + 2.9) +
                               0.009 * std::sin(5 * t + 1.1) + 0.0025 * std::sin(37 * t));
    }
    r->Vrms = 220.3f;
    r->Arms = 0.1862f;
    r->Armshf = 0.0138f;
    r->Power = 40.62f;
    r->Freq = 50.01f;
    r->Vp = 313.9f;
    r->Ap = 0.2694f;
    r->startPhase = 4.2f;
    r->peakPhase = 91.4f;
    r->endPhase = 177.2f;
    for (int k = 0; k <= 40; ++k) {
        r->inputVoltageHarmonics[k] = 0.0f;
        r->inputCurrentHarmonics[k] = 0.0f;
    }
    const float voltage[] = {0, 0.21f, 311.1f, 0.35f, 3.1f, 0.12f, 1.9f, 0.08f, 1.2f, 0.05f, 0.7f};
    const float current[] = {0,       0.0011f, 0.262f,  0.0012f, 0.021f,  0.0008f, 0.009f, 0.0005f,
                             0.0062f, 0.0004f, 0.0041f, 0.0003f, 0.0030f, 0.0002f, 0.0022f};
    for (int k = 0; k < 11; ++k)
        r->inputVoltageHarmonics[k] = voltage[k];
    for (int k = 0; k < 15; ++k)
        r->inputCurrentHarmonics[k] = current[k];
    for (int k = 15; k <= 40; k += 2)
        r->inputCurrentHarmonics[k] = 0.0016f * 15.0f / static_cast<float>(k);
    r->Vthd = 0.0127f;
    r->Athd = 0.0961f;
    r->sectionFlags = SectionInput;
    return r;
}

// Every section of a record as the tests make it on the simulated bench: the simulator's frames
// of one ballast through the analyzers with the shipped calibration files. cursorIndex is left
// at the lamp-current peak of the start test, as after a full test.
inline std::unique_ptr<TestRecord> SimulatedBallastRecord(BallastKind kind, int &cursorIndex)
{
    // The shipped calibration files beside the built program.
    g_appDir = QStringLiteral(ORVALT_BIN_DIR "/");
    SimScenario scenario;
    scenario.ballast = kind;
    FrameSynth synth(scenario);
    auto frame = std::make_unique<std::uint8_t[]>(kReceiveBufferSize);
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    int inputStartCursor = 0;
    {
        synth.inputStartFrame(frame.get());
        CInStartchar a;
        a.Analyze(frame.get());
        StoreInputStartResults(a, *r, inputStartCursor);
    }
    {
        synth.startFrame(frame.get());
        StartAnalyzer a;
        a.Analyze(frame.get());
        StoreStartResults(a, *r, cursorIndex);
    }
    {
        synth.outputFrame(frame.get());
        OutputAnalyzer a;
        a.Analyze(frame.get());
        StoreOutputResults(a, *r);
    }
    {
        ResetSmoothing();
        synth.inputFrame(frame.get());
        InputAnalyzer a;
        a.Analyze(frame.get());
        StoreInputResults(a, *r);
    }
    r->sectionFlags = SectionInput | SectionStart | SectionOutput | SectionInputStart;
    return r;
}

// Whether a picture has a pixel of exactly this colour.
inline bool HasColor(const QImage &img, QColor color)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == color)
                return true;
    return false;
}

// A view laid out as in the main window, showing a page of this record with the cursor here.
struct ShownPage {
    ShownPage(int page, const TestRecord &record, int cursorIndex, int wideBand = 0, int showMAW = 0)
    {
        view.state().record = record;
        view.state().cursorIndex = cursorIndex;
        view.state().wideBand = wideBand;
        view.state().showMAW = showMAW;
        view.resize(790, 510);
        view.show();
        view.SwitchToPage(page);
        view.OnDraw();
    }
    // The view as it appears on screen.
    QImage picture() { return view.grab().toImage(); }
    CVelkView view;
};

} // namespace pagesfixture
