/*
 * Checks that the catalogue of test kinds agrees with the parts of the program that rely on it:
 * the lookups, the history's names, the record's sections, the analyses and the commands. Every
 * test walks the whole catalogue, so a new kind is covered as soon as it has a row and a simulated
 * frame. The analysis test passes synthesized frames through analyze, carryOver and store, then
 * compares records as JSON text, section by section. The last test runs each kind's command from
 * end to end on a fake host.
 */
#include "control/TestKinds.h"

#include "analysis/InputAnalyzer.h"
#include "control/CommandTable.h"
#include "control/TestCommands.h"
#include "history/HistoryRow.h"
#include "link/Protocol.h"
#include "record/JsonWriter.h"
#include "record/RecordExport.h"
#include "record/RecordFields.h"
#include "tests/control_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace controlfixture;

namespace {

// The frame the simulated mainframe sends for an acquisition.
std::vector<std::uint8_t> simulatedFrame(FrameSynth &synth, LinkOperation acquisition)
{
    // Sized for the largest receive buffer and filled with zeros, so the bytes a shorter frame
    // does not write are the same every time.
    std::vector<std::uint8_t> frame(kReceiveBufferSize);
    switch (acquisition) {
    case LinkOperation::AcquireInput: synth.inputFrame(frame.data()); break;
    case LinkOperation::AcquireOutput: synth.outputFrame(frame.data()); break;
    case LinkOperation::AcquireStart: synth.startFrame(frame.data()); break;
    case LinkOperation::AcquireInputStart: synth.inputStartFrame(frame.data()); break;
    case LinkOperation::CheckLink: ADD_FAILURE() << "a link check delivers no frame"; break;
    }
    return frame;
}

// Each section of a record as its JSON: what a store changed shows as a changed text.
std::vector<std::string> sectionTexts(const TestRecord &record)
{
    std::vector<std::string> texts;
    for (const RecordSection &s : RecordSections()) {
        JsonWriter json;
        WriteSectionJson(json, record, s.flag);
        texts.push_back(json.take());
    }
    return texts;
}

// Analyzes a frame with the analysis and stores it into a new-document record, as a test step does.
std::unique_ptr<TestRecord> analyzed(FrameAnalysis &analysis, const std::vector<std::uint8_t> &frame,
                                     int *cursor = nullptr)
{
    // Without the reset the result would also depend on frames analyzed earlier, and the
    // comparisons between copies would mean nothing.
    ResetSmoothing();
    auto record = std::make_unique<TestRecord>();
    // A store that sets no cursor leaves this at -1, which is how the caller tells the two sorts
    // of analysis apart.
    int cursorIndex = -1;
    EXPECT_TRUE(analysis.analyze(frame.data()));
    analysis.carryOver();
    analysis.store(*record, cursorIndex);
    if (cursor)
        *cursor = cursorIndex;
    return record;
}

} // namespace

TEST(TestKinds, EachRowIsFoundByItsNameSectionAndAcquisitionAndIsTheHistorysKind)
{
    std::set<std::string> names;
    unsigned sections = 0;
    // Taken by reference because the lookups are compared by address: they must return this very
    // row of the catalogue, and a copy would never match.
    for (const TestKind &kind : TestKinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_TRUE(names.insert(kind.name).second) << "two kinds of one name";
        // Each section flag must be a bit not yet seen; a shared bit would make the lookup by
        // section ambiguous.
        EXPECT_EQ(sections & kind.section, 0u) << "two kinds fill one section";
        sections |= kind.section;
        EXPECT_EQ(FindTestKind(std::string_view(kind.name)), &kind);
        EXPECT_EQ(FindTestKind(kind.section), &kind);
        EXPECT_EQ(FindTestKind(kind.acquisition), &kind);
        EXPECT_NE(kind.acquisition, LinkOperation::CheckLink);
        EXPECT_LE(kind.frameBytes, kReceiveBufferSize);
        // The history, below the catalogue, keeps the same names for the rows it makes.
        EXPECT_EQ(HistoryKindName(kind.section).toStdString(), kind.name);
    }
    // Every section a test can fill has its kind.
    for (const RecordSection &s : RecordSections())
        EXPECT_NE(FindTestKind(s.flag), nullptr) << s.name;
    EXPECT_EQ(FindTestKind(std::string_view("io")), nullptr);
    EXPECT_EQ(FindTestKind(LinkOperation::CheckLink), nullptr);
}

TEST(TestKinds, EachAnalysisReadsItsCalibrationAndStoresItsOwnSectionOnly)
{
    FrameSynth synth;
    for (const TestKind &kind : TestKinds()) {
        SCOPED_TRACE(kind.name);
        const std::vector<std::uint8_t> frame = simulatedFrame(synth, kind.acquisition);
        {
            RecordingMessageSink sink;
            ScopedMessageSink boxes(&sink);
            // All the files are missing, so each kind misses the one it needs whichever that is.
            // The inner block ends this directory and its sink before the shipped calibration is
            // set up.
            CalibrationDir none({"dat1.dat", "dat2.dat", "dat3.dat"});
            EXPECT_FALSE(kind.makeAnalysis()->calibrated());
            EXPECT_EQ(sink.boxes.size(), 1u) << "the missing file is named once";
        }
        CalibrationDir shipped;
        const std::unique_ptr<FrameAnalysis> fresh = kind.makeAnalysis();
        ASSERT_TRUE(fresh->calibrated());
        // Must be cloned before the first analysis: it serves below as the untouched state, both
        // for a direct run and as the source for renew.
        const std::unique_ptr<FrameAnalysis> copy = fresh->clone();

        int cursor = -1;
        const auto record = analyzed(*fresh, frame, &cursor);
        // A new record is the baseline, since analyzed() also stores into a new one; a difference
        // can then come only from the store.
        const std::vector<std::string> before = sectionTexts(TestRecord());
        const std::vector<std::string> after = sectionTexts(*record);
        for (std::size_t i = 0; i < RecordSections().size(); ++i) {
            const RecordSection &s = RecordSections()[i];
            if (s.flag == kind.section)
                EXPECT_NE(after[i], before[i]) << "the store left its own section as it was";
            else
                EXPECT_EQ(after[i], before[i]) << "the store changed section " << s.name;
        }
        EXPECT_EQ(record->sectionFlags, TestRecord().sectionFlags)
            << "a store leaves the flags to the command";
        EXPECT_EQ(cursor != -1, kind.setsCursor);

        // A copy made before the analysis, and an analysis renewed from it after another frame,
        // give what the first gave: a new frame starts as fresh as a new test run.
        const auto fromCopy = analyzed(*copy, frame);
        EXPECT_EQ(sectionTexts(*fromCopy), after);
        // The result is dropped; the call is only there to leave traces of a different frame in
        // the analysis before it is renewed.
        analyzed(*fresh, simulatedFrame(synth, kind.acquisition));
        fresh->renew(*copy);
        EXPECT_EQ(sectionTexts(*analyzed(*fresh, frame)), after);
    }
}

TEST(TestKinds, EachKindsCommandAcquiresItFillsItsSectionAndEndsOnItsPage)
{
    CalibrationDir shipped;
    for (const TestKind &kind : TestKinds()) {
        SCOPED_TRACE(kind.name);
        RecordingMessageSink sink; // the start tests' questions are answered yes
        ScopedMessageSink boxes(&sink);
        FakeHost host;
        CommandTable commands;
        DefineTestCommands(commands, host);
        ASSERT_TRUE(commands.execute(kind.command));

        const std::vector<std::string> operations = host.operations();
        // One link check and one acquisition, in that order; a kind that acquired twice or skipped
        // the check would fail here.
        EXPECT_EQ(operations, (std::vector<std::string>{"check", OperationName(kind.acquisition)}));
        EXPECT_EQ(host.view->record.sectionFlags & kind.section, kind.section);
        EXPECT_EQ(host.view->displayPage, kind.page);
        // The completion is reported with the section's flag and must appear once, since a second
        // report would count the same test twice.
        EXPECT_EQ(
            std::count(host.calls.begin(), host.calls.end(), "completed " + std::to_string(kind.section)), 1);
        EXPECT_EQ(host.verdicts.size(), 1u);
    }
}
