/*
 * Runs the test commands, the option commands and the settings readers and writers against test
 * doubles, then checks what they leave behind. A command works on a FakeHost, which logs its calls
 * as strings and keeps the frames it delivered. Expected feeds those same frames through the
 * analyzers again, so the record can be compared with an independently built one. Message boxes
 * land in a recording sink, where the tests read text, caption, icon and buttons. Language, THD
 * method, smoothing, limits store and settings store are process-wide state, so tests set them up
 * before use and must not leave a pointer to a dead local behind.
 */
#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "analysis/ThdMethod.h"
#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/Options.h"
#include "control/TestCommands.h"
#include "control/ViewState.h"
#include "limits/LimitsStore.h"
#include "limits/Verdict.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"
#include "sim/FrameSynth.h"
#include "tests/control_fixture.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using controlfixture::CalibrationDir;
using controlfixture::FakeHost;
using controlfixture::SameResults;

// Gives each test a fresh host and a sink that catches the message boxes. The sink is declared
// before the scoped registration that points at it, so it is destroyed after it. The state member
// is a reference into the host's view: a test that replaced the host or its view would leave it
// dangling, so tests here that need a new host create a local one.
class TestCommandsTest : public ::testing::Test {
protected:
    // These globals outlive a single test. Smoothing is reset too, so that what an earlier test
    // analyzed cannot influence the values measured here.
    void SetUp() override
    {
        g_appDir = testsupport::binDir();
        g_english = 0;
        thdMethod = QStringLiteral("IEC");
        ResetSmoothing();
    }
    // Tests that loop over both languages finish with English selected, so the flag goes back to 0
    // for whatever runs next.
    void TearDown() override { g_english = 0; }
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    FakeHost host;
    ContinuousState &state = host.view->continuous;
};

TEST_F(TestCommandsTest, InputTestFillsTheRecordAndShowsTheInputPage)
{
    // A bit of another section is set beforehand, to show that the input test adds its own bit and
    // does not overwrite the flags.
    host.view->record.sectionFlags = SectionOutput;
    OnTestInput(host);
    EXPECT_TRUE(sink.boxes.empty());
    // The completed test goes into the results history before the page is shown.
    const std::vector<std::string> expected = {"check",       "wait",     "input", "endwait",
                                               "completed 1", "switch 1", "draw 1"};
    // The whole log is compared, so an additional call fails as well. Continuous testing is off
    // here, hence no "kill" before the check and no "arm" at the end.
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(host.view->record.sectionFlags, SectionOutput | SectionInput);
    EXPECT_TRUE(host.modified);
    // The limits are wide because the values come from simulated frames that went through the real
    // analysis, not from constants.
    EXPECT_NEAR(host.view->record.Vrms, 220.0f, 10.0f);
    EXPECT_NEAR(host.view->record.Freq, 50.0f, 0.5f);
    EXPECT_GT(host.view->record.Power, 0.0f);
    // Measured now, no longer the new-document 1.0.
    EXPECT_EQ(host.view->record.inputVoltageHarmonics[0], 0.0f);
    // Index 2 holds the fundamental, since harmonic h is stored at h + 1. A value above 250 next
    // to a Vrms of about 220 cannot be an rms value; the peak of a 220 V sine is about 311.
    EXPECT_GT(host.view->record.inputVoltageHarmonics[2], 250.0f);
    // Zero means that the "wait" and "endwait" calls were balanced.
    EXPECT_EQ(host.waitDepth, 0);
}

// The six commands: what each runs and where it ends.
struct CommandCase {
    const char *name;
    void (*run)(TestHost &);
    // Used to look the command up in a CommandTable; the direct runs call the function pointer
    // instead.
    int id;
    // The expected link operations in order. The first has to be "check", because the rest of the
    // list is taken as the names of the measured steps.
    std::vector<std::string> operations;
    // The section bits that a completed run has to add to the record's flags.
    std::uint8_t sections;
    int page;
    // True if a Yes/No question comes up before the mainframe is contacted. In this table those
    // are the tests that include a start measurement.
    bool asks;
};

// The order inside each operations list matters: the full test measures start, output, input,
// while the combined test measures input before output. Both end on the same page.
const CommandCase kCommands[] = {
    {"F3", OnTestInput, Cmd::TestInput, {"check", "input"}, SectionInput, PageInput, false},
    {"F5", OnTestOutput, Cmd::TestOutput, {"check", "output"}, SectionOutput, PageOutput, false},
    {"F4", OnTestStart, Cmd::TestStart, {"check", "start"}, SectionStart, PageStart, true},
    {"F6",
     OnTestInputOutput,
     Cmd::TestInputOutput,
     {"check", "input", "output"},
     SectionInput | SectionOutput,
     PageInputOutput,
     false},
    {"F7",
     OnTestFull,
     Cmd::TestFull,
     {"check", "start", "output", "input"},
     SectionStart | SectionOutput | SectionInput,
     PageInputOutput,
     true},
    {"input start",
     OnTestInputStart,
     Cmd::TestInputStart,
     {"check", "instart"},
     SectionInputStart,
     PageInputStart,
     true},
};

// How often the host heard of a completed step of each kind, in the order of `kinds`.
std::vector<long> Completions(const FakeHost &host, const std::vector<std::string> &kinds)
{
    // The names match those used in the operations lists. An unknown name makes at() throw,
    // whereas Expected would pass over it silently.
    const std::map<std::string, int> sections = {{"input", SectionInput},
                                                 {"output", SectionOutput},
                                                 {"start", SectionStart},
                                                 {"instart", SectionInputStart}};
    std::vector<long> counts;
    // The result has one entry per requested kind, so {"input", "output"} after a complete F6 run
    // gives {1, 1}. A step reported twice shows up as 2.
    for (const std::string &kind : kinds)
        counts.push_back(std::count(host.calls.begin(), host.calls.end(),
                                    "completed " + std::to_string(sections.at(kind))));
    return counts;
}

// The record as the analyzers make it from the frames the host delivered, stored in the order
// of `kinds` over `before`; `cursor` follows the start and input-start results.
std::unique_ptr<TestRecord> Expected(const TestRecord &before, FakeHost &host,
                                     const std::vector<std::string> &kinds, int &cursor)
{
    // Works on a copy, so the caller's baseline stays as it was and fields that no step touches
    // carry over into the comparison.
    auto r = std::make_unique<TestRecord>(before);
    // The analyzers share smoothing state. It must start out here as it did before the command
    // ran, or the same frames could give different numbers; callers therefore reset it right
    // before the command as well.
    ResetSmoothing();
    for (const std::string &kind : kinds) {
        // Each branch needs the frame of its operation, so a kind may be listed only if the host
        // delivered that frame during the run.
        if (kind == "input") {
            auto a = std::make_unique<InputAnalyzer>();
            a->Analyze(host.frames[LinkOperation::AcquireInput].data());
            StoreInputResults(*a, *r);
        } else if (kind == "output") {
            auto a = std::make_unique<OutputAnalyzer>();
            a->Analyze(host.frames[LinkOperation::AcquireOutput].data());
            StoreOutputResults(*a, *r);
        } else if (kind == "start") {
            auto a = std::make_unique<StartAnalyzer>();
            a->Analyze(host.frames[LinkOperation::AcquireStart].data());
            // The store function also moves the cursor that belongs to the new curve, which is why
            // the caller's variable is passed through and compared afterwards.
            StoreStartResults(*a, *r, cursor);
        } else if (kind == "instart") {
            auto a = std::make_unique<CInStartchar>();
            a->Analyze(host.frames[LinkOperation::AcquireInputStart].data());
            StoreInputStartResults(*a, *r, cursor);
        }
    }
    return r;
}

TEST_F(TestCommandsTest, EveryTestRunsItsStepsAndShowsItsPage)
{
    // Every row gets its own host, so flags, log and verdicts of one command cannot satisfy the
    // checks of the next.
    for (const CommandCase &c : kCommands) {
        SCOPED_TRACE(c.name);
        FakeHost h;
        // With the sink attached, the host can note how many boxes had appeared when the link
        // check came; boxesAtCheck is read below.
        h.sink = &sink;
        sink.boxes.clear();
        // The bits of the other sections stay.
        h.view->record.sectionFlags = 0x0F & ~c.sections;
        // A marker value that shows whether a test has set the cursor. Tests without a start
        // measurement must leave it alone.
        h.view->cursorIndex = -7;
        bool runningDuringTransfer = false;
        // Sampled while the host delivers a frame, because the flag is already cleared again when
        // the command returns. With several acquisitions the last sample counts.
        h.onAcquired = [&](LinkOperation) { runningDuringTransfer = h.view->testRunning; };
        const auto before = std::make_unique<TestRecord>(h.view->record);
        // Gives the command the same smoothing start that Expected creates for its own analysis.
        ResetSmoothing();
        // No answer is scripted, so for the commands that ask, the sink's own reply has to let the
        // test go ahead.
        c.run(h);

        EXPECT_EQ(h.operations(), c.operations);
        EXPECT_EQ(sink.boxes.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(h.boxesAtCheck, c.asks ? 1 : 0) << "the question comes before the mainframe is asked";
        // The next line subtracts 2 from an unsigned size, which would wrap around on a shorter
        // log. ASSERT stops the test before that.
        ASSERT_GE(h.calls.size(), 2u);
        EXPECT_EQ(h.calls[h.calls.size() - 2], "switch " + std::to_string(c.page));
        EXPECT_EQ(h.calls.back(), "draw " + std::to_string(c.page));
        // For F3 the flags start as 0x0F without bit 1, that is 0x0E, and have to end as 0x0F: the
        // own bit added, the others kept.
        EXPECT_EQ(h.view->record.sectionFlags, 0x0F);
        EXPECT_TRUE(h.modified);
        EXPECT_EQ(h.waitDepth, 0);
        EXPECT_TRUE(runningDuringTransfer);
        // Judged once, by the limits of the sections it measured, with its page on the screen.
        ASSERT_EQ(h.verdicts.size(), 1u);
        // The host keeps a copy of the log as it stood when the verdict arrived. Its last entry
        // being the draw proves that the page was painted first.
        EXPECT_EQ(h.callsBeforeVerdict.back(), "draw " + std::to_string(c.page));
        EXPECT_FALSE(h.view->testRunning);
        EXPECT_EQ(h.testsEnded, 1);

        // Drops the leading "check", which delivers no results. For F7 this leaves start, output,
        // input, the order in which the results are stored.
        std::vector<std::string> kinds(c.operations.begin() + 1, c.operations.end());
        EXPECT_EQ(Completions(h, kinds), std::vector<long>(kinds.size(), 1))
            << "every step goes to the history";
        int cursor = -7;
        const auto expected = Expected(*before, h, kinds, cursor);
        // SameResults does not take sectionFlags into account: the expected record still carries
        // the flags from before the run, so they are checked separately above.
        EXPECT_TRUE(SameResults(h.view->record, *expected)) << "each step stores what its analyzer measured";
        EXPECT_EQ(h.view->cursorIndex, cursor);
        // Without this, the comparison above would also pass if neither the command nor Expected
        // had moved the cursor from its marker.
        if (c.sections & (SectionStart | SectionInputStart)) {
            EXPECT_NE(cursor, -7);
        }
    }
}

TEST_F(TestCommandsTest, QuestionAnsweredNoDoesNothingAtAll)
{
    // The texts are compared character by character. The English questions of F4 and F7 differ
    // only in whether the space stands before or after the line break.
    const struct {
        void (*run)(TestHost &);
        const char *english;
        const char *chinese;
    } cases[] = {
        {OnTestStart, "Are you sure of beginning \nthe test of output start characteristics?",
         "确信要测试输出启动特性吗?"},
        {OnTestFull, "Are you sure of beginning\n the test of output start characteristics?",
         "确信要测试输出启动特性吗?"},
        {OnTestInputStart, "Are you sure of beginning\n the test of input start characteristics?",
         "确信要测试输入启动特性吗?"},
    };
    // No analyzer is made before the answer, so no missing file is reported either.
    CalibrationDir noFiles({"dat1.dat", "dat2.dat", "dat3.dat"});
    for (const auto &c : cases) {
        for (int english : {0, 1}) {
            SCOPED_TRACE(c.english);
            g_english = english;
            FakeHost h;
            // The two values are continuousActive and testTimer: repetition switched on, but no
            // timer armed. A refused question must not end it.
            h.view->continuous = {1, 0};
            sink.boxes.clear();
            // Scripted anew for each run, so that every pass through the loop gets its No.
            sink.answers = {MsgResult::No};
            const auto before = std::make_unique<TestRecord>(h.view->record);
            c.run(h);
            ASSERT_EQ(sink.boxes.size(), 1u);
            EXPECT_EQ(sink.boxes[0].text, QString::fromUtf8(english ? c.english : c.chinese));
            EXPECT_EQ(sink.boxes[0].caption, QString::fromUtf8(english ? "MAKE SURE" : "动作确定"));
            EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Question);
            EXPECT_EQ(sink.boxes[0].buttons, MsgButtons::YesNo);
            // An empty log means that not even the link check was made and no timer was touched.
            EXPECT_TRUE(h.calls.empty());
            EXPECT_TRUE(SameResults(h.view->record, *before));
            // Compared on its own because SameResults leaves the flags out.
            EXPECT_EQ(h.view->record.sectionFlags, before->sectionFlags);
            EXPECT_FALSE(h.modified);
            EXPECT_EQ(h.view->continuous.continuousActive, 1);
        }
    }
}

TEST_F(TestCommandsTest, LinkFailureBoxOfEveryTest)
{
    // The English link texts of the commands are nearly alike, differing in words such as "power"
    // and "power supply" or in a space before a semicolon. They are spelled out per command
    // because the comparison is exact.
    const char *powerSupply =
        "Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt "
        "mainframe;\n2.The linking of communication cable.";
    const char *power = "Can't get touch with Orvalt mainframe! Please Check:\n1.The power of Orvalt "
                        "mainframe;\n2.The linking of communication cable.";
    const char *portCableAndPower = "主机未连通!请检查通讯口、通讯线和主机电源.";
    const struct {
        void (*run)(TestHost &);
        const char *english;
        const char *englishCaption;
        const char *chinese;
        // F3 and F5 switch the repetition off when the link check fails; the other four commands
        // leave it on.
        int continuousAfter; // from the Held state
    } cases[] = {
        {OnTestInput,
         "Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt mainframe ;\n2.The "
         "linking of communication cable.",
         "Test Input Characteristics", portCableAndPower, 0},
        {OnTestOutput,
         "Communication Failure! Please check:\n1.the communication cable;\n2.the mainframe;\n3.the "
         "communication port.",
         "", portCableAndPower, 0},
        {OnTestStart, power, "Test Input Characteristics", portCableAndPower, 1},
        {OnTestInputOutput, powerSupply, "Test Input Characteristics", "主机未连通!请检查通讯线和主机电源.",
         1},
        {OnTestFull, power, "Test Input Characteristics", portCableAndPower, 1},
        {OnTestInputStart,
         "Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt mainframe;\n2.The "
         "linking of communication line.",
         "Test Input Characteristics", portCableAndPower, 1},
    };
    for (const auto &c : cases) {
        for (int english : {0, 1}) {
            SCOPED_TRACE(c.english);
            g_english = english;
            FakeHost h;
            // Makes the link check fail, which every command has to reach before it acquires
            // anything.
            h.linkAnswers = false;
            h.view->continuous = {1, 0};
            // A page that none of the commands shows, so an unwanted page switch would be noticed
            // at the end.
            h.view->displayPage = PageHarmonics;
            sink.boxes.clear();
            const auto before = std::make_unique<TestRecord>(h.view->record);
            c.run(h);
            ASSERT_FALSE(sink.boxes.empty());
            // The last box is the one to examine: commands that ask first have already put their
            // question into the list.
            const RecordingMessageSink::Box &box = sink.boxes.back();
            EXPECT_EQ(box.text, QString::fromUtf8(english ? c.english : c.chinese));
            // The Chinese caption is the same for all six commands and ends in a space, which
            // belongs to the expected text.
            EXPECT_EQ(box.caption, QString::fromUtf8(english ? c.englishCaption : "连接主机 "));
            EXPECT_EQ(box.icon, MsgIcon::Error);
            EXPECT_EQ(box.buttons, MsgButtons::Ok);
            // The check is the last operation. Nothing is acquired from a mainframe that did not
            // answer.
            EXPECT_EQ(h.operations(), std::vector<std::string>{"check"});
            EXPECT_EQ(h.view->continuous.continuousActive, c.continuousAfter);
            EXPECT_EQ(h.view->continuous.testTimer, 0);
            EXPECT_TRUE(SameResults(h.view->record, *before));
            EXPECT_EQ(h.view->record.sectionFlags, 0);
            EXPECT_EQ(h.view->displayPage, PageHarmonics);
            EXPECT_FALSE(h.modified);
        }
    }
}

TEST_F(TestCommandsTest, FailureInAStepOfACombinedTestKeepsTheStepsBefore)
{
    const struct {
        const char *name;
        void (*run)(TestHost &);
        // Link operations the host is told to fail. The failing operation still appears in the
        // log, as it was attempted.
        std::set<LinkOperation> failing;
        // Calibration files left out of the directory, which makes creating the analyzer that
        // needs them fail.
        std::set<std::string> missing;
        std::vector<std::string> operations;
        // Steps whose results must be in the record afterwards. In F6 the input results are copied
        // once the output analyzer exists but before the output is acquired: without dat2.dat
        // nothing is copied, while a failed output acquisition still leaves the input results.
        std::vector<std::string> copied;
    } cases[] = {
        {"F6 input acquisition",
         OnTestInputOutput,
         {LinkOperation::AcquireInput},
         {},
         {"check", "input"},
         {}},
        {"F6 output acquisition",
         OnTestInputOutput,
         {LinkOperation::AcquireOutput},
         {},
         {"check", "input", "output"},
         {"input"}},
        {"F6 without dat1.dat", OnTestInputOutput, {}, {"dat1.dat"}, {}, {}},
        // The output analyzer comes between the input analysis and the copy of its results.
        {"F6 without dat2.dat", OnTestInputOutput, {}, {"dat2.dat"}, {"check", "input"}, {}},
        {"F7 start acquisition", OnTestFull, {LinkOperation::AcquireStart}, {}, {"check", "start"}, {}},
        {"F7 output acquisition",
         OnTestFull,
         {LinkOperation::AcquireOutput},
         {},
         {"check", "start", "output"},
         {"start"}},
        {"F7 input acquisition",
         OnTestFull,
         {LinkOperation::AcquireInput},
         {},
         {"check", "start", "output", "input"},
         {"start", "output"}},
        {"F7 without dat3.dat", OnTestFull, {}, {"dat3.dat"}, {}, {}},
        {"F7 without dat2.dat", OnTestFull, {}, {"dat2.dat"}, {"check", "start"}, {"start"}},
        {"F7 without dat1.dat",
         OnTestFull,
         {},
         {"dat1.dat"},
         {"check", "start", "output"},
         {"start", "output"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to live until the command has returned, since the analyzers of later steps are
        // created in the middle of the run.
        CalibrationDir dat(c.missing);
        FakeHost h;
        h.sink = &sink;
        h.failing = c.failing;
        h.view->continuous = {1, 0};
        // A section that neither F6 nor F7 measures, so any bit these tests add or remove changes
        // the value.
        h.view->record.sectionFlags = SectionInputStart;
        h.view->displayPage = PageHarmonics;
        h.view->cursorIndex = -7;
        sink.boxes.clear();
        const auto before = std::make_unique<TestRecord>(h.view->record);
        ResetSmoothing();
        c.run(h);
        // Of the two commands in this table only the full test opens with a question, which
        // accounts for one box.
        const bool asked = c.run == OnTestFull;
        EXPECT_EQ(h.operations(), c.operations);
        // One box for the question, if asked, and one per missing file. A failed acquisition adds
        // none here. F7 without dat2.dat therefore gives two, F6 with a failed acquisition gives
        // none.
        ASSERT_EQ(sink.boxes.size(), (asked ? 1u : 0u) + c.missing.size());
        if (!c.missing.empty()) {
            EXPECT_TRUE(
                sink.boxes.back().text.contains(QString::fromStdString(*c.missing.begin()).toUpper()));
            // The box comes up when the step's analyzer is made: after the operations before it.
            if (!c.operations.empty()) {
                // The host noted the number of boxes at the last operation. For F7 without
                // dat2.dat that is 1 at "start", only the question, and 2 at the end: the file box
                // came after that operation.
                EXPECT_EQ(h.boxesAt[c.operations.back()], static_cast<int>(sink.boxes.size()) - 1);
            }
        }
        const std::vector<std::string> allKinds = {"input", "output", "start"};
        std::vector<long> completions;
        // Translates the list of copied steps into counts in the order of allKinds; {"start",
        // "output"} becomes {0, 1, 1}.
        for (const std::string &kind : allKinds)
            completions.push_back(std::count(c.copied.begin(), c.copied.end(), kind));
        EXPECT_EQ(Completions(h, allKinds), completions) << "only completed steps go to the history";
        int cursor = -7;
        // Replays just the copied steps on the old record, so a partial result from the failed
        // step would show as a difference.
        const auto expected = Expected(*before, h, c.copied, cursor);
        EXPECT_TRUE(SameResults(h.view->record, *expected));
        EXPECT_EQ(h.view->cursorIndex, cursor) << "set with the start results it belongs to";
        // The flags stay as they were even when an earlier step was copied: the section bits are
        // added only after the whole test has succeeded.
        EXPECT_EQ(h.view->record.sectionFlags, SectionInputStart);
        EXPECT_EQ(h.view->displayPage, PageHarmonics);
        // The record has changed as soon as one step was copied, even though the test as a whole
        // failed.
        EXPECT_EQ(h.modified, !c.copied.empty()) << "results of an earlier step are worth a save question";
        EXPECT_TRUE(h.verdicts.empty()) << "a test that did not complete is not judged";
        // The input-and-output test stays on whatever fails; the full test never touches it.
        EXPECT_EQ(h.view->continuous.continuousActive, 1);
        EXPECT_EQ(h.waitDepth, 0);
    }
}

TEST_F(TestCommandsTest, MissingCalibrationFileEndsTheTestAsAFailedAnalysis)
{
    // The input test and the input start test depend on the same calibration file, dat1.dat, but
    // treat a running repetition differently: the first ends it, the second leaves it on.
    const struct {
        void (*run)(TestHost &);
        const char *file;
        const char *english;
        const char *chinese;
        int continuousAfter; // from the Held state
    } cases[] = {
        {OnTestInput, "dat1.dat", "File\"DAT1.DAT\"can't be found！", "文件\"DAT1.DAT\"未找到！", 0},
        {OnTestOutput, "dat2.dat", "File\"DAT2.DAT\"can't be found！", "文件\"DAT2.DAT\"未找到！", 0},
        {OnTestStart, "dat3.dat", "File\"DAT3.DAT\"can't be found！", "文件\"DAT3.DAT\"未找到！", 1},
        {OnTestInputStart, "dat1.dat", "File\"DAT1.DAT\"can't be found！", "文件\"DAT1.DAT\"未找到！", 1},
    };
    for (const auto &c : cases) {
        for (int english : {0, 1}) {
            SCOPED_TRACE(c.english);
            g_english = english;
            CalibrationDir dat({c.file});
            FakeHost h;
            h.view->continuous = {1, 0};
            // Existing sections are marked valid beforehand. If the failed test cleared or
            // replaced them, the comparison with the earlier flags would fail.
            h.view->record.sectionFlags = SectionInput | SectionOutput | SectionStart;
            h.view->displayPage = PageHarmonics;
            sink.boxes.clear();
            const auto before = std::make_unique<TestRecord>(h.view->record);
            c.run(h);
            ASSERT_FALSE(sink.boxes.empty());
            // The file box is the last one; for the start tests the question comes before it.
            EXPECT_EQ(sink.boxes.back().text, QString::fromUtf8(english ? c.english : c.chinese));
            // No zeros over the valid section: the mainframe is not even asked.
            EXPECT_TRUE(h.calls.empty());
            EXPECT_TRUE(SameResults(h.view->record, *before));
            EXPECT_EQ(h.view->record.sectionFlags, before->sectionFlags);
            EXPECT_EQ(h.view->displayPage, PageHarmonics);
            EXPECT_FALSE(h.modified);
            EXPECT_EQ(h.view->continuous.continuousActive, c.continuousAfter);
        }
    }
}

TEST_F(TestCommandsTest, CancelledLinkCheckEndsWithoutABox)
{
    // Both are needed: the check reports failure, and the cancelled flag tells the command that
    // the user wanted it. Without the flag, the same failure shows the link box and ends the
    // repetition.
    host.linkAnswers = false;
    host.cancelled = true;
    state = {1, 1};
    OnTestInput(host);
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(host.operations(), std::vector<std::string>{"check"});
    // As after a cancelled transfer: the repetition waits for F9 or the next test.
    EXPECT_EQ(state.continuousActive, 1);
    EXPECT_EQ(state.testTimer, 0);
    EXPECT_FALSE(host.modified);
}
TEST_F(TestCommandsTest, ContinuousInputTestStopsAndRearmsTheTimer)
{
    // The repetition is set up as if a timer with handle 1 were running.
    state.continuousActive = 1;
    state.testTimer = 1;
    OnTestInput(host);
    // The timer has to be stopped before anything else, so that it cannot fire during the test,
    // and is armed again only when everything is finished. Checking the first and last log entries
    // covers both ends.
    EXPECT_EQ(host.calls.front(), "kill 1");
    EXPECT_EQ(host.calls.back(), "arm 1 50");
    EXPECT_EQ(state.testTimer, 1);
    EXPECT_EQ(state.continuousActive, 1);
}

TEST_F(TestCommandsTest, TimerThatCannotBeArmedEndsContinuousTestingButKeepsTheResults)
{
    for (int english : {0, 1}) {
        g_english = english;
        sink.boxes.clear();
        // The failed arming below clears continuousActive, so the second language needs it set
        // again. No timer is running at the start, which means the only timer call is the one
        // after the test.
        state = {1, 0};
        host.timerWorks = false;
        OnTestInput(host);
        // The refusal comes up once, after the test has been measured and stored.
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text, english ? QString("Sorry! Can't test continue!")
                                              : QString::fromUtf8("对不起！不能连续测试！"));
        EXPECT_EQ(sink.boxes[0].caption, QString());
        EXPECT_EQ(sink.boxes[0].icon, MsgIcon::None);
        EXPECT_EQ(state.continuousActive, 0);
        EXPECT_EQ(state.testTimer, 0);
        // Masks out the one bit of interest: the input results count as valid although the
        // repetition has ended.
        EXPECT_TRUE(host.view->record.sectionFlags & SectionInput);
    }
}

TEST_F(TestCommandsTest, SilentMainframeShowsTheLinkBoxAndChangesNothing)
{
    const char *english =
        "Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt "
        "mainframe ;\n2.The linking of communication cable.";
    for (int lang : {0, 1}) {
        g_english = lang;
        sink.boxes.clear();
        // The host is shared by both languages and the log is compared as a whole below, so
        // entries of the first pass have to go.
        host.calls.clear();
        host.linkAnswers = false;
        // Armed again for each language, because the failed check leaves both values at 0.
        state = {1, 1};
        const float vrmsBefore = host.view->record.Vrms;
        OnTestInput(host);
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text,
                  lang ? QString(english) : QString::fromUtf8("主机未连通!请检查通讯口、通讯线和主机电源."));
        EXPECT_EQ(sink.boxes[0].caption,
                  lang ? QString("Test Input Characteristics") : QString::fromUtf8("连接主机 "));
        EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error);
        EXPECT_EQ(sink.boxes[0].buttons, MsgButtons::Ok);
        // The timer is stopped before the link is checked, so even a failed check leaves none
        // running. No "wait" appears: the wait state begins only once the mainframe has answered.
        const std::vector<std::string> expected = {"kill 1", "check"};
        EXPECT_EQ(host.calls, expected);
        EXPECT_EQ(state.continuousActive, 0);
        EXPECT_EQ(state.testTimer, 0);
        EXPECT_EQ(host.view->record.sectionFlags, 0);
        EXPECT_EQ(host.view->record.Vrms, vrmsBefore);
        EXPECT_FALSE(host.modified);
    }
}

TEST_F(TestCommandsTest, FailedAcquisitionKeepsContinuousTestingWithTheTimerStopped)
{
    // The link check still passes; only the transfer fails. Unlike a failed link check, this
    // leaves the input test's repetition switched on.
    host.acquisitionSucceeds = false;
    state = {1, 1};
    OnTestInput(host);
    EXPECT_TRUE(sink.boxes.empty()); // the acquisition reports its own failure
    EXPECT_EQ(state.continuousActive, 1);
    EXPECT_EQ(state.testTimer, 0);
    EXPECT_EQ(host.view->record.sectionFlags, 0);
    EXPECT_FALSE(host.modified);
    // The wait state was entered before the transfer, so the failure path has to leave it as well.
    EXPECT_EQ(host.waitDepth, 0);
    // A test that did not complete leaves no row in the results history.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "completed 1"), 0);
}

TEST_F(TestCommandsTest, TestStepCopiesNothingWhenTheAnalysisFails)
{
    bool stored = false;
    // RunTestStep takes the analysis and the storing as two callables. The second may run only if
    // the first returned true, which is tested here without a real analyzer.
    EXPECT_EQ(RunTestStep(
                  host, LinkOperation::AcquireInput, [](const std::uint8_t *) { return false; },
                  [&] { stored = true; }),
              StepFailure::Analysis);
    EXPECT_FALSE(stored);
    EXPECT_EQ(host.waitDepth, 0);
    // The same host and operation with a successful analysis. This shows that the missing store
    // call above was due to the analysis and not to the acquisition.
    EXPECT_EQ(RunTestStep(
                  host, LinkOperation::AcquireInput, [](const std::uint8_t *) { return true; },
                  [&] { stored = true; }),
              StepFailure::None);
    EXPECT_TRUE(stored);
}

TEST_F(TestCommandsTest, EveryCompletedStepReportsItsSectionAndOnlyThen)
{
    // The section is not handed to RunTestStep, so the completed section it reports has to follow
    // from the acquire operation.
    const struct {
        LinkOperation acquire;
        SectionFlags section;
    } cases[] = {
        {LinkOperation::AcquireInput, SectionInput},
        {LinkOperation::AcquireOutput, SectionOutput},
        {LinkOperation::AcquireStart, SectionStart},
        {LinkOperation::AcquireInputStart, SectionInputStart},
    };
    for (const auto &c : cases) {
        for (bool valid : {false, true}) {
            SCOPED_TRACE(std::to_string(c.section) + (valid ? " valid" : " invalid"));
            // Host and log are shared by all combinations; without clearing, an earlier report of
            // the same section would be counted again.
            host.calls.clear();
            RunTestStep(
                host, c.acquire, [valid](const std::uint8_t *) { return valid; }, [] {});
            const std::string completed = "completed " + std::to_string(c.section);
            EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), completed), valid ? 1 : 0);
        }
    }
}

TEST_F(TestCommandsTest, TestCommandIsDisabledWhileTheRepeatTimerIsArmed)
{
    CommandTable table;
    // The table calls back into this host, so it reflects changes made to the state afterwards.
    DefineTestCommands(table, host);
    // Any value other than 0 counts as an armed timer; the exact handle does not matter.
    state.testTimer = 3;
    for (const CommandCase &c : kCommands) {
        EXPECT_FALSE(table.isEnabled(c.id)) << c.name;
        // execute has to refuse a disabled command by itself, since a caller may not have asked
        // isEnabled first.
        EXPECT_FALSE(table.execute(c.id)) << c.name;
    }
    EXPECT_TRUE(host.calls.empty());
    state.testTimer = 0;
    // The same table without an armed timer lets the command through, and the flag shows that the
    // test really ran.
    EXPECT_TRUE(table.execute(Cmd::TestInput));
    EXPECT_EQ(host.view->record.sectionFlags, SectionInput);
}

TEST_F(TestCommandsTest, ACompletedTestIsJudgedOnceByItsProductTypesLimits)
{
    // The limits file lives in a temporary directory that is removed with this object, so real
    // limits are neither read nor overwritten.
    const QTemporaryDir dir;
    LimitsStore limits(dir.filePath("Orvalt-limits.json"));
    // The global pointer now refers to a local object and has to be withdrawn before that object
    // goes out of scope.
    setLimitsStore(&limits);
    LimitProfiles set;
    LimitProfile t8;
    t8.type = QStringLiteral("T8-36W");
    // Only this one limit is set. The measured 0.98 lies just below it, which keeps the summary to
    // a single entry.
    t8.limit(LimitQuantity::PowerFactor).min = 0.99;
    set.profiles.push_back(t8);
    QString reason;
    ASSERT_TRUE(limits.save(set, &reason)) << reason.toStdString();

    // The simulated ballast's power factor of 0.98 fails the type's limit; any other type is judged
    // by the default profile, whose harmonic check it passes.
    host.view->product.type = QStringLiteral("T8-36W");
    OnTestInput(host);
    ASSERT_EQ(host.verdicts.size(), 1u);
    EXPECT_TRUE(host.verdicts[0].failed());
    EXPECT_EQ(host.verdicts[0].profileType, QStringLiteral("T8-36W"));
    EXPECT_EQ(host.verdicts[0].summary(), QStringLiteral("FAIL: PF 0.98 < 0.99"));
    // Judged once the page shows the results.
    EXPECT_EQ(host.callsBeforeVerdict.back(), "draw 1");

    host.view->product.type = QStringLiteral("T5-28W");
    OnTestInput(host);
    // Two tests have completed on the same host, so the list holds two verdicts; the empty profile
    // type of the second stands for the default profile.
    ASSERT_EQ(host.verdicts.size(), 2u);
    EXPECT_TRUE(host.verdicts[1].passed());
    EXPECT_TRUE(host.verdicts[1].profileType.isEmpty());

    // A test that did not complete has no verdict.
    host.linkAnswers = false;
    OnTestInput(host);
    host.linkAnswers = true;
    // The link works again, so this run gets past the check and fails in the transfer. Neither
    // kind of failure may add a third verdict.
    host.acquisitionSucceeds = false;
    OnTestInput(host);
    EXPECT_EQ(host.verdicts.size(), 2u);
    setLimitsStore(nullptr);
}

// Sets up the option commands on a view of their own, without a mainframe host. Status texts and
// repaint requests are collected through callbacks that capture this fixture. The table is
// declared after the view and the callbacks it works on, so it is destroyed before them.
struct OptionsFixture : ::testing::Test {
    void SetUp() override
    {
        g_english = 0;
        thdMethod = QStringLiteral("IEC");
        optionsHost.setStatusText = [this](const QString &t) { status.push_back(t); };
        optionsHost.invalidate = [this] { ++invalidations; };
        // Comes last, after the callbacks have been assigned, so that the commands are defined
        // with a complete host.
        DefineOptionCommands(table, *view, optionsHost);
    }
    // The method is global and these tests change it; later tests expect IEC.
    void TearDown() override
    {
        g_english = 0;
        thdMethod = QStringLiteral("IEC");
    }
    std::unique_ptr<ViewState> view = std::make_unique<ViewState>();
    OptionsHost optionsHost;
    CommandTable table;
    std::vector<QString> status;
    int invalidations = 0;
};

TEST_F(OptionsFixture, MethodsRecomputeTheStoredThdAndRestoreIt)
{
    // A square wave's odd harmonics 1/3, 1/5, ... on a fundamental of 1.
    for (int k = 0; k < 41; ++k)
        view->record.inputVoltageHarmonics[k] = view->record.inputCurrentHarmonics[k] = 0.0f;
    // Harmonic h sits at index h + 1, so the fundamental is at 2.
    view->record.inputVoltageHarmonics[2] = view->record.inputCurrentHarmonics[2] = 1.0f;
    // The last pass writes h = 39 to index 40, the end of the 41 entries cleared above. Even
    // harmonics stay 0.
    for (int h = 3; h <= 39; h += 2)
        view->record.inputVoltageHarmonics[h + 1] = view->record.inputCurrentHarmonics[h + 1] =
            1.0f / float(h);

    ASSERT_TRUE(table.execute(Cmd::ThdCsa));
    EXPECT_EQ(thdMethod, "CSA");
    EXPECT_NEAR(view->record.Vthd, 0.425600, 1e-5); // sqrt(S / (1 + S)), S = sum of 1/h² for odd h to 39
    EXPECT_TRUE(table.isChecked(Cmd::ThdCsa));
    EXPECT_FALSE(table.isChecked(Cmd::ThdIec));
    // Kept to show later that switching methods back and forth brings back exactly the same
    // number.
    const float csa = view->record.Athd;

    // The language changes between the two commands, so one status text is expected in each
    // language.
    g_english = 1;
    ASSERT_TRUE(table.execute(Cmd::ThdIec));
    // S is about 0.221203. IEC relates the harmonics to the fundamental alone, giving 0.470322;
    // CSA relates them to the total, sqrt(0.221203 / 1.221203) = 0.425600. IEC is therefore the
    // larger value whenever there are harmonics.
    EXPECT_NEAR(view->record.Vthd, 0.470322, 1e-5); // sqrt(S)
    EXPECT_GT(view->record.Athd, csa);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0], QString::fromUtf8("CSA方法测试总谐波。"));
    EXPECT_EQ(status[1], "Using ICE method to test total harmonious.");
    EXPECT_EQ(invalidations, 2);

    ASSERT_TRUE(table.execute(Cmd::ThdCsa));
    // Exact equality is intended: the value is computed from the stored harmonics each time, not
    // converted from the previous THD, so no rounding error builds up.
    EXPECT_EQ(view->record.Athd, csa);
}

TEST_F(OptionsFixture, ZeroSpectraGiveZeroWithBothMethods)
{
    for (int k = 0; k < 41; ++k)
        view->record.inputVoltageHarmonics[k] = view->record.inputCurrentHarmonics[k] = 0.0f;
    // Index 3 is the second harmonic; the fundamental at index 2 stays 0, so the IEC ratio would
    // divide by zero.
    view->record.inputCurrentHarmonics[3] = 0.5f; // harmonics without a fundamental
    for (int cmd : {Cmd::ThdIec, Cmd::ThdCsa}) {
        table.execute(cmd);
        EXPECT_EQ(view->record.Vthd, 0.0f);
        // The current is checked for IEC only. The CSA denominator contains the harmonics as well
        // and is not 0 here, so its ratio need not be 0.
        if (cmd == Cmd::ThdIec) {
            EXPECT_EQ(view->record.Athd, 0.0f);
        }
    }
}

TEST_F(OptionsFixture, TogglesAndTheirCheckMarks)
{
    EXPECT_FALSE(table.isChecked(Cmd::WideBand));
    table.execute(Cmd::WideBand);
    EXPECT_EQ(view->wideBand, 1);
    EXPECT_TRUE(table.isChecked(Cmd::WideBand));
    table.execute(Cmd::WideBand);
    EXPECT_EQ(view->wideBand, 0);
    table.execute(Cmd::ShowMAW);
    EXPECT_TRUE(table.isChecked(Cmd::ShowMAW));
    // Two switches of the wide band and one of the other option: each execution asks for one
    // repaint.
    EXPECT_EQ(invalidations, 3);
    // A method text from outside the program marks neither item.
    thdMethod = QStringLiteral("iec");
    // The comparison with the method names is case-sensitive, so "iec" does not count as IEC.
    EXPECT_FALSE(table.isChecked(Cmd::ThdIec));
    EXPECT_FALSE(table.isChecked(Cmd::ThdCsa));
}

TEST(StoredSettings, DefaultsAndRoundTrip)
{
    // Starts out empty, so the first reads have to fall back on the defaults.
    MemorySettingsStore store;
    setSettingsStore(&store);
    auto state = std::make_unique<ViewState>();
    // Values other than the defaults, so that the zeros below prove that reading really assigned
    // them.
    state->showMAW = 5;
    state->wideBand = 1;
    ReadSaveSettings(*state);
    EXPECT_EQ(thdMethod, "IEC");
    EXPECT_EQ(state->showMAW, 0);
    EXPECT_EQ(state->wideBand, 0);
    state->commPort = "x";
    ProductRecord &product = state->product;
    product.manufacturer = "none";
    ReadIniSettings(*state);
    EXPECT_EQ(state->commPort, "COM1");
    EXPECT_EQ(product.manufacturer, "Kestrum");
    EXPECT_EQ(product.number, 1);
    EXPECT_EQ(product.temperature, "25");
    EXPECT_EQ(product.humidity, "75");
    EXPECT_TRUE(product.type.isEmpty());
    EXPECT_TRUE(product.inspector.isEmpty());

    // An unknown method stays in effect and goes back unchanged.
    store.writeText("Save", "CalHarm", "XYZ");
    // The stored text is taken over as it is, without being checked against the known methods.
    ReadSaveSettings(*state);
    EXPECT_EQ(thdMethod, "XYZ");
    EXPECT_FALSE(ThdMethodIsIec());
    state->showMAW = 1;
    WriteSaveSettings(*state);
    // The section was written as "Save" but is found under "save", while the key keeps its
    // spelling. Lookups in the values map have to follow that.
    EXPECT_EQ(store.values["save"]["CalHarm"], "XYZ");
    EXPECT_EQ(store.values["save"]["ShowMAW"], "1");

    product.number = 42;
    // Contains Chinese characters and spaces, so the round trip also covers text beyond ASCII.
    product.type = QString::fromUtf8("T8 36W 镇流器");
    state->commPort = "COM2";
    WriteIniSettings(*state);
    // Reading into a new object makes sure that the values come from the store and are not left
    // over from the object that wrote them.
    auto again = std::make_unique<ViewState>();
    again->commPort.clear();
    ReadIniSettings(*again);
    EXPECT_EQ(again->commPort, "COM2");
    EXPECT_EQ(again->product.number, 42);
    EXPECT_EQ(again->product.type, product.type);
    // The store is a local object, so the global pointer must not survive this test.
    setSettingsStore(nullptr);
    thdMethod = QStringLiteral("IEC");
}

} // namespace
