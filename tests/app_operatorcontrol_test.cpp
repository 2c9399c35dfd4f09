/*
 * Runs test commands in the main window against a simulated bench and interrupts them part-way
 * with Escape, with the stop command or with a request to close. A single-shot timer is armed
 * before execute(), which returns only when the transfer has ended but handles events meanwhile,
 * so the timer's lambda plays the operator. The served commands, the record and the recorded boxes
 * then show the effect. Escape abandons the transfer, whereas stop and close let the running test
 * finish and keep another from following.
 */
#include "control/CommandIds.h"
#include "link/ui/PromptWindow.h"
#include "tests/app_fixture.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

using appfixture::FastSim;
using appfixture::SimulatedBench;

// The real line rate, so that a transfer lasts long enough to be interrupted.
SimOptions PacedSim()
{
    SimOptions options = FastSim();
    options.paced = true;
    return options;
}

TEST(OperatorControl, EscEndsATransferAsACancelledAttempt)
{
    SimOptions stalled = FastSim(SimFault::DataStops);
    // The simulator falls silent after 500 data bytes, which leaves the program waiting inside a
    // frame when the key arrives.
    stalled.stopAfter = 500;
    SimOptions waitingLamp = FastSim();
    waitingLamp.manualMarkers = true;
    const struct {
        const char *name;
        SimOptions options;
        int id;
        // Whether the run records a message box of its own; only the start test does.
        bool asks;
    } cases[] = {
        {"the output frame on its way", PacedSim(), Cmd::TestOutput, false},
        {"a frame that stopped half-way", stalled, Cmd::TestInput, false},
        {"an acknowledge that never comes", FastSim(SimFault::NoAcknowledge), Cmd::TestOutput, false},
        {"the lamp prompt of the start test", waitingLamp, Cmd::TestStart, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBench bench(c.options);
        ASSERT_TRUE(bench.ok);
        bench.frame().show();
        // Copied before the command starts, as the comparison below needs the record as it was.
        const auto before = std::make_unique<TestRecord>(bench.state().record);
        // The frame is the timer's context object, so the lambda is dropped if the window is
        // destroyed first.
        QTimer::singleShot(300, &bench.frame(), [&] { QTest::keyClick(&bench.frame(), Qt::Key_Escape); });
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(bench.frame().commands().execute(c.id));
        // With the key at 300 ms, about 1200 ms remain for the transfer to unwind.
        EXPECT_LT(clock.elapsed(), 1500) << "ended at the key, not by the line";
        // No retry and no failure box: the link check and one attempt.
        EXPECT_EQ(bench.server->commandsServed(), 2);
        EXPECT_EQ(bench.sink.boxes.size(), c.asks ? 1u : 0u) << bench.sink.boxes.back().text.toStdString();
        // Compares raw bytes from Vrms to the end of the record; the length is the full size less
        // the offset of Vrms, so fields laid out before it are not covered.
        EXPECT_EQ(std::memcmp(&bench.state().record.Vrms, &before->Vrms,
                              sizeof(TestRecord) - offsetof(TestRecord, Vrms)),
                  0);
        EXPECT_EQ(bench.state().record.sectionFlags, 0);
        EXPECT_EQ(bench.state().displayPage, PageNone);
        EXPECT_FALSE(bench.frame().document().isModified());
        EXPECT_EQ(bench.frame().messagePaneText(), QString::fromUtf8("就绪"));
        EXPECT_FALSE(bench.frame().progressWindow()->isVisible());
        // findChild also finds hidden windows, so null means the prompt is no longer a child of
        // the frame, not merely out of sight.
        EXPECT_EQ(bench.frame().findChild<PromptWindow *>(), nullptr);
        // The next test runs normally.
        bench.server->operatorSwitched();
        bench.server->operatorSwitched();
    }
}

TEST(OperatorControl, StopDuringATransferEndsTheRepetitionWhenTheTestEnds)
{
    for (bool button : {false, true}) {
        SCOPED_TRACE(button ? "the stop button" : "F9");
        // At the paced rate the transfer is still under way at 250 ms, when the stop arrives.
        SimulatedBench bench(PacedSim());
        ASSERT_TRUE(bench.ok);
        bench.frame().show();
        bool enabled = false;
        QTimer::singleShot(250, &bench.frame(), [&] {
            QAction *stop = bench.frame().toolBarAction(Cmd::StopContinuous);
            // Read while the test runs, because that is when the operator needs the action.
            enabled = stop->isEnabled();
            if (button)
                QTest::mouseClick(bench.frame().findChild<QToolBar *>()->widgetForAction(stop),
                                  Qt::LeftButton);
            else
                QTest::keyClick(&bench.frame(), Qt::Key_F9);
        });
        ASSERT_TRUE(bench.frame().commands().execute(Cmd::ContinuousInput));
        EXPECT_TRUE(enabled);
        // The test that was running completed; no other follows.
        EXPECT_EQ(bench.state().record.sectionFlags, SectionInput);
        EXPECT_EQ(bench.state().continuous.continuousActive, 0);
        EXPECT_EQ(bench.state().continuous.testTimer, 0);
        // Gives a repetition that was still scheduled time to start; it would raise the count
        // above 2, the link check and the one test.
        QTest::qWait(300);
        EXPECT_EQ(bench.server->commandsServed(), 2);
        EXPECT_TRUE(bench.sink.boxes.empty());
    }
}

TEST(OperatorControl, CloseAskedDuringATestIsCarriedOutWhenItEnds)
{
    const struct {
        const char *name;
        int id;
        MsgResult answer;
        bool closes;
    } cases[] = {
        {"a single test, changes dropped", Cmd::TestInput, MsgResult::No, true},
        {"continuous testing, close cancelled", Cmd::ContinuousInput, MsgResult::Cancel, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBench bench(PacedSim());
        ASSERT_TRUE(bench.ok);
        bench.frame().show();
        // Queued before the command, ready for the question that the close will ask.
        bench.sink.answers = {c.answer};
        // Starts as true, so a timer that never fired fails the check below.
        bool closedAtOnce = true;
        QTimer::singleShot(250, &bench.frame(), [&] { closedAtOnce = bench.frame().close(); });
        ASSERT_TRUE(bench.frame().commands().execute(c.id));
        EXPECT_FALSE(closedAtOnce);
        EXPECT_EQ(bench.state().record.sectionFlags, SectionInput) << "the test ran to its end";
        // The close follows, with the question about the measured document.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bench.sink.boxes.empty(); }, 2000));
        // An assertion, since boxes[0] is read next.
        ASSERT_EQ(bench.sink.boxes.size(), 1u);
        EXPECT_EQ(bench.sink.boxes[0].buttons, MsgButtons::YesNoCancel);
        // No drops the changes and lets the window go; Cancel keeps it open.
        EXPECT_EQ(bench.frame().isVisible(), !c.closes);
        // Whether the window went or stayed, no test follows.
        EXPECT_EQ(bench.state().continuous.continuousActive, 0);
        QTest::qWait(200);
        EXPECT_EQ(bench.server->commandsServed(), 2);
    }
}

} // namespace
