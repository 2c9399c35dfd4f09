/*
 * Runs the continuous-test commands against a fake host and treats the repetition as a machine of
 * three states: Off, Armed and Held. The state is derived from two fields of the view, the active
 * flag and the timer handle, and the tests enter a state by writing those same fields. A table
 * sends one event per case from a chosen state under scripted failures, then compares the
 * resulting state, link operations and message box. The other tests cover timing within a
 * transfer, printing, stray ticks, the status text, and which commands are enabled or checked.
 */
#include "analysis/InputAnalyzer.h"
#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/ContinuousTesting.h"
#include "control/TestCommands.h"
#include "tests/control_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using controlfixture::CalibrationDir;
using controlfixture::FakeHost;

enum class State { Off, Armed, Held };

// The active flag decides first, so a timer handle left in an inactive repetition still reads as
// Off. An active repetition with no timer reads as Held, which is also how it looks while one of
// its tests is running; only testRunning tells those two apart.
State StateOf(const ContinuousState &s)
{
    if (!s.continuousActive) {
        return State::Off;
    }
    return s.testTimer != 0 ? State::Armed : State::Held;
}

const char *Name(State s)
{
    return s == State::Off ? "Off" : s == State::Armed ? "Armed" : "Held";
}

class ContinuousTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appDir = testsupport::binDir();
        g_english = 0;
        // Smoothing is state outside the fixture, so it is reset here to keep the frames of an
        // earlier test from influencing this one.
        ResetSmoothing();
    }
    // The language is a global, and the transition table ends with it set to English, so it is put
    // back for whatever test runs next.
    void TearDown() override { g_english = 0; }
    // Writes the two fields directly and arms nothing on the host, so the host's call log stays
    // empty until the event under test. Armed uses handle 1; tests that expect a new timer give
    // the host another handle, such as 7 or 9, so that a timer left alone cannot pass for one
    // armed again.
    void enter(State s)
    {
        ContinuousState &c = host.view->continuous;
        c.continuousActive = s == State::Off ? 0 : 1;
        c.testTimer = s == State::Armed ? 1 : 0;
    }
    RecordingMessageSink sink;
    // Holds a pointer to sink, so it must be declared after it: members are destroyed in reverse
    // order, and the redirection then ends while sink still exists.
    ScopedMessageSink scoped{&sink};
    FakeHost host;
};

// The expected link operations of a successful test. The link is checked once per test, not once
// per acquisition, so the combined test has one check followed by two transfers.
const std::vector<std::string> kInput = {"check", "input"};
const std::vector<std::string> kOutput = {"check", "output"};
const std::vector<std::string> kInputOutput = {"check", "input", "output"};

void Tick(TestHost &h)
{
    OnContinuousTick(h);
}
void Start(TestHost &h)
{
    OnStartContinuous(h);
}
void Stop(TestHost &h)
{
    OnStopContinuous(h);
}

TEST_F(ContinuousTest, EveryTransitionOfTheStateTable)
{
    // Failures do not all end alike. In a test of one kind, a dead link or a missing calibration
    // file ends the repetition, while a failed acquisition only holds it. In the combined test
    // each of the failures tried here holds it. A case pressed from Held shows the same split:
    // success arms again, a link or analysis failure goes to Off.
    const struct {
        const char *name;
        State from;
        std::uint8_t mode;
        // What is sent to the host: a command handler or a timer tick, called directly without a
        // command table, so enable rules play no part in these cases.
        std::function<void(TestHost &)> event;
        // The script of the mainframe and the platform.
        bool linkAnswers;
        // Operations that fail although the link check succeeds. They still appear in the expected
        // operations, because the attempt is recorded.
        std::set<LinkOperation> failing;
        // Calibration files left out of the directory. In a single test a missing file leaves the
        // operations empty, so it is noticed before the link is touched. With dat2.dat missing,
        // the combined test still checks the link and acquires the input before it stops.
        std::set<std::string> missing;
        // False makes the host refuse to arm. A start or a mode command then runs no test at all,
        // since it needs the timer first; a tick has already run its test when the refusal comes,
        // so its operations are listed.
        bool timerWorks;
        State to;
        std::vector<std::string> operations;
        bool sorry; // the box that the timer could not be armed
    } cases[] = {
        {"start from Off", State::Off, ModeInput, Start, true, {}, {}, true, State::Armed, kInput, false},
        {"start from Held", State::Held, ModeOutput, Start, true, {}, {}, true, State::Armed, kOutput, false},
        {"start, timer refused", State::Off, ModeInput, Start, true, {}, {}, false, State::Off, {}, true},
        {"input mode from Off",
         State::Off,
         ModeOutput,
         [](TestHost &h) { OnContinuousMode(h, ModeInput); },
         true,
         {},
         {},
         true,
         State::Armed,
         kInput,
         false},
        {"output mode from Held",
         State::Held,
         ModeInput,
         [](TestHost &h) { OnContinuousMode(h, ModeOutput); },
         true,
         {},
         {},
         true,
         State::Armed,
         kOutput,
         false},
        {"input and output mode",
         State::Off,
         ModeInput,
         [](TestHost &h) { OnContinuousMode(h, ModeInputOutput); },
         true,
         {},
         {},
         true,
         State::Armed,
         kInputOutput,
         false},
        {"mode, timer refused",
         State::Held,
         ModeInput,
         [](TestHost &h) { OnContinuousMode(h, ModeOutput); },
         true,
         {},
         {},
         false,
         State::Off,
         {},
         true},
        {"tick runs the input test",
         State::Armed,
         ModeInput,
         Tick,
         true,
         {},
         {},
         true,
         State::Armed,
         kInput,
         false},
        {"tick runs both tests",
         State::Armed,
         ModeInputOutput,
         Tick,
         true,
         {},
         {},
         true,
         State::Armed,
         kInputOutput,
         false},
        {"F9 between two tests", State::Armed, ModeInput, Stop, true, {}, {}, true, State::Off, {}, false},
        {"F9 while held", State::Held, ModeInput, Stop, true, {}, {}, true, State::Off, {}, false},
        {"test done, timer refused",
         State::Armed,
         ModeOutput,
         Tick,
         true,
         {},
         {},
         false,
         State::Off,
         kOutput,
         true},
        {"F3 link check fails",
         State::Armed,
         ModeInput,
         Tick,
         false,
         {},
         {},
         true,
         State::Off,
         {"check"},
         false},
        {"F5 link check fails",
         State::Armed,
         ModeOutput,
         Tick,
         false,
         {},
         {},
         true,
         State::Off,
         {"check"},
         false},
        {"F3 analysis fails",
         State::Armed,
         ModeInput,
         Tick,
         true,
         {},
         {"dat1.dat"},
         true,
         State::Off,
         {},
         false},
        {"F5 analysis fails",
         State::Armed,
         ModeOutput,
         Tick,
         true,
         {},
         {"dat2.dat"},
         true,
         State::Off,
         {},
         false},
        {"F3 acquisition fails",
         State::Armed,
         ModeInput,
         Tick,
         true,
         {LinkOperation::AcquireInput},
         {},
         true,
         State::Held,
         kInput,
         false},
        {"F5 acquisition fails",
         State::Armed,
         ModeOutput,
         Tick,
         true,
         {LinkOperation::AcquireOutput},
         {},
         true,
         State::Held,
         kOutput,
         false},
        {"F6 link check fails",
         State::Armed,
         ModeInputOutput,
         Tick,
         false,
         {},
         {},
         true,
         State::Held,
         {"check"},
         false},
        {"F6 output acquisition fails",
         State::Armed,
         ModeInputOutput,
         Tick,
         true,
         {LinkOperation::AcquireOutput},
         {},
         true,
         State::Held,
         kInputOutput,
         false},
        {"F6 analysis fails",
         State::Armed,
         ModeInputOutput,
         Tick,
         true,
         {},
         {"dat2.dat"},
         true,
         State::Held,
         {"check", "input"},
         false},
        {"F3 pressed while held",
         State::Held,
         ModeInputOutput,
         OnTestInput,
         true,
         {},
         {},
         true,
         State::Armed,
         kInput,
         false},
        {"F5 pressed while held",
         State::Held,
         ModeInput,
         OnTestOutput,
         true,
         {},
         {},
         true,
         State::Armed,
         kOutput,
         false},
        {"F6 pressed while held",
         State::Held,
         ModeInput,
         OnTestInputOutput,
         true,
         {},
         {},
         true,
         State::Armed,
         kInputOutput,
         false},
        {"F3 pressed while held, link fails",
         State::Held,
         ModeInput,
         OnTestInput,
         false,
         {},
         {},
         true,
         State::Off,
         {"check"},
         false},
        {"F5 pressed while held, analysis fails",
         State::Held,
         ModeInput,
         OnTestOutput,
         true,
         {},
         {"dat2.dat"},
         true,
         State::Off,
         {},
         false},
    };
    for (const auto &c : cases) {
        // Both languages run the whole case, because the expected text of the refusal box depends
        // on g_english.
        for (int english : {0, 1}) {
            SCOPED_TRACE(c.name);
            g_english = english;
            CalibrationDir dat(c.missing);
            // A new host clears the call log, the record and the script of the previous pass. It
            // has to come before the lines below, which write into this host and its view.
            host = FakeHost();
            host.linkAnswers = c.linkAnswers;
            host.failing = c.failing;
            host.timerWorks = c.timerWorks;
            // Differs from the handle 1 that enter() writes, so finding 7 afterwards proves that
            // the event armed a new timer.
            host.nextHandle = 7;
            enter(c.from);
            host.view->continuous.continuousMode = c.mode;
            // The sink outlives the passes, and a refusal box left from an earlier case would
            // otherwise be taken for one of this case.
            sink.boxes.clear();
            c.event(host);
            EXPECT_EQ(StateOf(host.view->continuous), c.to) << Name(StateOf(host.view->continuous));
            if (c.to == State::Armed) {
                EXPECT_EQ(host.view->continuous.testTimer, 7);
                // Arming must be the last thing the event does: a call recorded after it would
                // mean that the timer was already running while the test was still at work.
                EXPECT_EQ(host.calls.back(), "arm 1 50");
            }
            EXPECT_EQ(host.operations(), c.operations);
            // Compares the text of the last box instead of counting boxes, so a case may show
            // other messages about its failure and still expect no refusal.
            const bool sorryShown =
                !sink.boxes.empty() &&
                sink.boxes.back().text ==
                    QString::fromUtf8(english ? "Sorry! Can't test continue!" : "对不起！不能连续测试！");
            EXPECT_EQ(sorryShown, c.sorry);
            if (c.sorry) {
                EXPECT_EQ(sink.boxes.back().caption, QString());
                EXPECT_EQ(sink.boxes.back().icon, MsgIcon::None);
                EXPECT_EQ(sink.boxes.back().buttons, MsgButtons::Ok);
            }
            // A timer refused after a test leaves that test's results; refused before, no test ran.
            if (c.sorry) {
                EXPECT_EQ(host.modified, !c.operations.empty());
                EXPECT_EQ(host.view->record.sectionFlags != 0, !c.operations.empty());
            }
        }
    }
}

TEST_F(ContinuousTest, ArmedTimerIsStoppedForTheTestAndArmedAgainAfterIt)
{
    enter(State::Armed);
    host.nextHandle = 9;
    std::vector<int> timerDuringTransfer;
    // Runs inside the acquisition, the one moment when the handle can be seen in the middle of a
    // test. The list must come out as exactly one 0: one transfer, with the timer already cleared.
    host.onAcquired = [&](LinkOperation) { timerDuringTransfer.push_back(host.view->continuous.testTimer); };
    OnContinuousTick(host);
    EXPECT_EQ(host.calls.front(), "kill 1");
    EXPECT_EQ(timerDuringTransfer, std::vector<int>{0});
    EXPECT_EQ(host.calls.back(), "arm 1 50");
    EXPECT_EQ(host.view->continuous.testTimer, 9);
}

TEST_F(ContinuousTest, HeldRepetitionResumesWithTheTestOfTheMode)
{
    enter(State::Held);
    host.view->continuous.continuousMode = ModeInputOutput;
    // The key pressed is deliberately not the test of the mode. It runs the output test alone and
    // arms the timer, but it must leave the mode as it was, so the next tick runs input and
    // output.
    OnTestOutput(host);
    ASSERT_EQ(StateOf(host.view->continuous), State::Armed);
    host.calls.clear();
    OnContinuousTick(host);
    EXPECT_EQ(host.operations(), kInputOutput);
}

TEST_F(ContinuousTest, HeldSaysWhichKeyGoesOnForEachMode)
{
    // Held comes last on purpose: the checks after the loop start from that state, so testRunning
    // is the only thing that changes between them and the last pass.
    for (State s : {State::Off, State::Armed, State::Held}) {
        enter(s);
        EXPECT_EQ(ContinuousHeld(*host.view), s == State::Held) << Name(s);
    }
    // A test under way is no hold: the timer is only stopped while it runs.
    host.view->testRunning = true;
    EXPECT_FALSE(ContinuousHeld(*host.view));
    host.view->testRunning = false;

    const struct {
        std::uint8_t mode;
        const char *english;
        const char *chinese;
    } modes[] = {
        {ModeInput, "Held: the last test failed; F3 to go on, F9 to stop",
         "暂停：上次测试未通过；F3 继续，F9 停止"},
        {ModeOutput, "Held: the last test failed; F5 to go on, F9 to stop",
         "暂停：上次测试未通过；F5 继续，F9 停止"},
        {ModeInputOutput, "Held: the last test failed; F6 to go on, F9 to stop",
         "暂停：上次测试未通过；F6 继续，F9 停止"},
    };
    // The text names the key that repeats the test of the mode: F3 for input, F5 for output, F6
    // for both.
    for (const auto &m : modes) {
        host.view->continuous.continuousMode = m.mode;
        g_english = 1;
        EXPECT_EQ(HeldStatusText(host.view->continuous), QString::fromUtf8(m.english));
        g_english = 0;
        EXPECT_EQ(HeldStatusText(host.view->continuous), QString::fromUtf8(m.chinese));
    }
}

TEST_F(ContinuousTest, F9DuringATestTakesEffectWhenItEnds)
{
    for (std::uint8_t mode : {ModeInput, ModeOutput, ModeInputOutput}) {
        SCOPED_TRACE(int(mode));
        host = FakeHost();
        enter(State::Armed);
        host.view->continuous.continuousMode = mode;
        CommandTable table;
        DefineContinuousCommands(table, host);
        bool enabledDuringTest = false;
        // Presses F9 from within the transfer, through the command table so that the enable rule
        // is tested too. The combined mode acquires twice; the guard keeps the answer of the first
        // press, since the repetition is already stopped by the second transfer and a later query
        // would overwrite it.
        host.onAcquired = [&](LinkOperation) {
            if (!enabledDuringTest) {
                enabledDuringTest = table.isEnabled(Cmd::StopContinuous);
                table.execute(Cmd::StopContinuous);
            }
        };
        OnContinuousTick(host);
        EXPECT_TRUE(enabledDuringTest);
        EXPECT_EQ(StateOf(host.view->continuous), State::Off);
        EXPECT_NE(host.calls.back(), "arm 1 50") << "the test does not arm again";
        // The test itself ran to its end.
        EXPECT_TRUE(host.modified);
        // The mode values coincide with the section flags, so equality shows that the combined
        // test filled both sections although F9 came during its first transfer.
        EXPECT_EQ(host.view->record.sectionFlags, mode);
    }
}

TEST_F(ContinuousTest, TickWhilePrintingLeavesTheRecordAndTheTimerAlone)
{
    enter(State::Armed);
    host.view->printing = true;
    OnContinuousTick(host);
    EXPECT_TRUE(host.calls.empty()) << "no test, no kill: the armed timer brings the next tick";
    EXPECT_EQ(StateOf(host.view->continuous), State::Armed);
    EXPECT_FALSE(host.modified);
    host.view->printing = false;
    OnContinuousTick(host);
    // No mode was set in this test, so the expected input test relies on the mode a new FakeHost
    // starts with.
    EXPECT_EQ(host.operations(), kInput);
}

TEST_F(ContinuousTest, StrayTickStartsNothing)
{
    // After F9, and inside a test that is already running.
    for (bool running : {false, true}) {
        host = FakeHost();
        // The running case is entered as Armed so that only testRunning can stop the tick; in the
        // other case the inactive repetition must stop it.
        enter(running ? State::Armed : State::Off);
        host.view->testRunning = running;
        OnContinuousTick(host);
        EXPECT_TRUE(host.calls.empty());
    }
}

TEST_F(ContinuousTest, EnableAndCheckRules)
{
    CommandTable table;
    DefineTestCommands(table, host);
    DefineContinuousCommands(table, host);
    // Commands that would start a test or a repetition. They share one rule: enabled when Off or
    // Held, disabled while the timer is armed or a test is running.
    const int idleCommands[] = {
        Cmd::StartContinuous, Cmd::ContinuousInput, Cmd::ContinuousOutput, Cmd::ContinuousInputOutput,
        Cmd::TestInput,       Cmd::TestStart,       Cmd::TestOutput,       Cmd::TestInputOutput,
        Cmd::TestFull,        Cmd::TestInputStart};
    const struct {
        State state;
        bool testRunning;
        bool idleEnabled;
        bool stopEnabled;
    } cases[] = {
        {State::Off, false, true, false},
        {State::Armed, false, false, true},
        {State::Held, false, true, true},
        // A test under way: nothing else can start, F9 can stop the repetition.
        {State::Held, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Name(c.state));
        enter(c.state);
        host.view->testRunning = c.testRunning;
        for (int id : idleCommands)
            EXPECT_EQ(table.isEnabled(id), c.idleEnabled) << id;
        EXPECT_EQ(table.isEnabled(Cmd::StopContinuous), c.stopEnabled);
    }
    const struct {
        std::uint8_t mode;
        int checked;
    } marks[] = {{ModeInput, Cmd::ContinuousInput},
                 {ModeOutput, Cmd::ContinuousOutput},
                 {ModeInputOutput, Cmd::ContinuousInputOutput}};
    // The loop above leaves a test running and the commands disabled, so these checks also show
    // that the mark follows the mode alone. Exactly one of the three mode commands is checked at a
    // time.
    for (const auto &m : marks) {
        host.view->continuous.continuousMode = m.mode;
        for (int id : {Cmd::ContinuousInput, Cmd::ContinuousOutput, Cmd::ContinuousInputOutput})
            EXPECT_EQ(table.isChecked(id), id == m.checked) << int(m.mode) << " " << id;
        EXPECT_FALSE(table.isChecked(Cmd::StartContinuous));
        EXPECT_FALSE(table.isChecked(Cmd::StopContinuous));
    }
}

} // namespace
