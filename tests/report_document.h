#pragma once
#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "link/Protocol.h"
#include "platform/Language.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"
#include "sim/FrameSynth.h"

#include <QString>
#include <memory>

// The document of a simulated bench for the report's tests and benchmarks.
namespace reportfixture {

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
