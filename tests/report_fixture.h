#pragma once
#include "analysis/ThdMethod.h"
#include "platform/Language.h"
#include "platform/RecordingSurface.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"
#include "report/PrintJob.h"
#include "report/ReportFrame.h"
#include "tests/report_document.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace reportfixture {

// An A4 sheet at 600 dpi, as the PDF files have it.
constexpr int kPageWidth = 4960;
constexpr int kPageHeight = 7016;

struct Language {
    explicit Language(int english) : saved(g_english) { g_english = english; }
    ~Language() { g_english = saved; }
    int saved;
};

struct Method {
    explicit Method(const char *method) : saved(thdMethod) { thdMethod = QString::fromLatin1(method); }
    ~Method() { thdMethod = saved; }
    QString saved;
};

// The text drawn with exactly this content; fails the test when there is none.
inline RecordingSurface::Text textOf(const RecordingSurface &dc, const QString &content)
{
    const std::optional<RecordingSurface::Text> found = dc.findText(content);
    EXPECT_TRUE(found.has_value()) << content.toStdString();
    return found.value_or(RecordingSurface::Text{-1, -1, {}, {}, {}, BackgroundMode::Opaque, {}});
}

// A text with this content at (x, y); the failure names where the content stands instead.
inline void expectText(const RecordingSurface &dc, const QString &content, int x, int y)
{
    std::string elsewhere;
    for (const RecordingSurface::Text &t : dc.texts()) {
        if (t.text != content)
            continue;
        if (t.x == x && t.y == y)
            return;
        elsewhere += " (" + std::to_string(t.x) + ", " + std::to_string(t.y) + ")";
    }
    ADD_FAILURE() << "\"" << content.toStdString() << "\" is not at (" << x << ", " << y << ")"
                  << (elsewhere.empty() ? std::string(" nor anywhere") : " but at" + elsewhere);
}

// One body drawn on a recording surface of the sheet, in the frame of that sheet.
struct RecordedBody {
    RecordingSurface dc{kPageWidth, kPageHeight};
    ReportFrame frame = MakeReportFrame(kPageWidth, kPageHeight);

    void draw(ReportBodyFunction body, const TestRecord &record, int wideBand = 0, int cursorIndex = 0)
    {
        dc.reset();
        int cursor = cursorIndex;
        body(dc, frame, PageContext{record, wideBand, 0, cursor});
        EXPECT_EQ(cursor, cursorIndex) << "a body changes nothing";
    }
    RecordingSurface::Text text(const QString &content) const { return textOf(dc, content); }
    void expectText(const char *content, int x, int y) const
    {
        reportfixture::expectText(dc, QString::fromUtf8(content), x, y);
    }
    // The rectangles drawn, with the pen they were drawn with.
    std::vector<RecordingSurface::Call> rectangles() const
    {
        std::vector<RecordingSurface::Call> out;
        for (const RecordingSurface::Call &c : dc.calls())
            if (c.op == RecordingSurface::Op::Rectangle)
                out.push_back(c);
        return out;
    }
};

// An input section whose figures the expectations of the input pages are worked out from by hand.
inline std::unique_ptr<TestRecord> InputRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    r->sectionFlags = SectionInput;
    r->Vrms = 220.5f;
    r->Arms = 0.125f;
    r->Armshf = 0.05f;
    r->Power = 26.75f;
    r->Freq = 50.0f;
    r->Vp = 311.8f;
    r->Ap = 0.5f;
    r->startPhase = 12.3f;
    r->peakPhase = 85.0f;
    r->endPhase = 160.4f;
    for (int i = 0; i < 256; ++i)
        r->inputVoltageWave[i] = static_cast<float>(311.8 * std::sin(2 * 3.14159265358979 * i / 256));
    r->inputVoltageWave[64] = 311.8f;
    r->inputCurrentWave[0] = 0.5f;
    r->inputCurrentWave[128] = -0.4f;
    for (int k = 0; k <= 40; ++k)
        r->inputVoltageHarmonics[k] = r->inputCurrentHarmonics[k] = 0.0f;
    // Entry n + 1 is order n: 0.5 V of DC, the fundamental and the 3rd and 5th harmonics.
    r->inputVoltageHarmonics[1] = 0.5f;
    r->inputVoltageHarmonics[2] = 311.8f;
    r->inputVoltageHarmonics[4] = 6.236f;
    r->inputVoltageHarmonics[6] = 3.118f;
    r->inputCurrentHarmonics[2] = 0.3f;
    r->inputCurrentHarmonics[4] = 0.15f;
    r->inputCurrentHarmonics[6] = 0.09f;
    r->inputCurrentHarmonics[8] = 0.03f;
    r->inputCurrentHarmonics[10] = 0.012f;
    return r;
}

// An output section whose figures the expectations of the output page are worked out from by hand.
inline std::unique_ptr<TestRecord> OutputRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    r->sectionFlags = SectionOutput;
    r->Vlrms = 100.0f;
    r->Vlp = 141.4f;
    r->Vlrmshf = 102.5f;
    r->Vlcfhf = 1.42f;
    // No filament current: its crest factor has no rms to divide by.
    r->Afrms = 0.0f;
    r->Afp = 0.2f;
    r->Afrmshf = 0.13f;
    r->Afcfhf = 1.40f;
    r->Alrms = 0.3f;
    r->Alp = 0.45f;
    r->Alrmshf = 0.31f;
    r->Alcfhf = 1.41f;
    r->Akrms = 0.32f;
    r->Akp = 0.48f;
    r->Akrmshf = 0.33f;
    r->Akcfhf = 1.42f;
    r->Pout = 28.9f;
    r->oscFreq = 45.14f;
    r->lampVoltageWaveA[0] = 800;
    r->lampVoltageWaveB[0] = 400;
    // Five counts are below the current scale's floor of 6: the scale becomes 1000.
    r->lampCurrentWaveA[10] = 5;
    r->cathodeCurrentWaveB[299] = 300;
    return r;
}

// The pens of the reports.
inline Pen solid(int width)
{
    return Pen{PenStyle::Solid, width, Rgb{0, 0, 0}};
}
inline const Pen kDash{PenStyle::Dash, 1, Rgb{0, 0, 0}};

} // namespace reportfixture
