#pragma once
#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "analysis/ThdMethod.h"
#include "link/Protocol.h"
#include "platform/Language.h"
#include "platform/RecordingSurface.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"
#include "report/PrintJob.h"
#include "report/ReportFrame.h"
#include "sim/FrameSynth.h"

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

// The pens of the reports.
inline Pen solid(int width)
{
    return Pen{PenStyle::Solid, width, Rgb{0, 0, 0}};
}
inline const Pen kDash{PenStyle::Dash, 1, Rgb{0, 0, 0}};

// A full test of the simulated healthy ballast, its frames analyzed with the calibration files
// in `dataDir` as the four tests do: every section present, the cursor where the start test
// leaves it (the lamp current's peak).
struct SimulatedDocument {
    std::unique_ptr<TestRecord> record = std::make_unique<TestRecord>();
    ProductRecord product;
    int cursorIndex = 0;
};

inline SimulatedDocument SimulatedBallastDocument(const QString &dataDir)
{
    const QString savedDir = g_appDir;
    g_appDir = dataDir;
    SimulatedDocument doc;
    TestRecord &r = *doc.record;
    ResetTestRecord(r);
    ResetSmoothing();
    FrameSynth synth;
    auto frame = std::make_unique<std::uint8_t[]>(kReceiveBufferSize);
    synth.startFrame(frame.get());
    StartAnalyzer start;
    start.Analyze(frame.get());
    StoreStartResults(start, r, doc.cursorIndex);
    const int startCursor = doc.cursorIndex;
    synth.outputFrame(frame.get());
    OutputAnalyzer output;
    output.Analyze(frame.get());
    StoreOutputResults(output, r);
    synth.inputFrame(frame.get());
    InputAnalyzer input;
    input.Analyze(frame.get());
    StoreInputResults(input, r);
    synth.inputStartFrame(frame.get());
    CInStartchar inputStart;
    inputStart.Analyze(frame.get());
    StoreInputStartResults(inputStart, r, doc.cursorIndex);
    doc.cursorIndex = startCursor;
    r.sectionFlags = SectionInput | SectionStart | SectionOutput | SectionInputStart;
    ResetSmoothing();
    g_appDir = savedDir;

    ProductRecord &p = doc.product;
    p.type = QStringLiteral("T8-36W");
    p.number = 17;
    p.manufacturer = QStringLiteral("Kestrum");
    p.temperature = QStringLiteral("25");
    p.humidity = QStringLiteral("60");
    p.inspector = QStringLiteral("Li Ming");
    p.checker = QStringLiteral("Wang Fang");
    p.printNames = 1;
    return doc;
}

} // namespace reportfixture
