#include "control/CommandIds.h"
#include "tests/app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using appfixture::SimulatedBench;

// Lets the event loop run, and so the repeat timer tick, until the mainframe has served `count`
// more commands; the condition is looked at between two tests.
bool ServeMore(SimulatedBench &bench, int count, int timeoutMs = 20000)
{
    const int until = bench.server->commandsServed() + count;
    return QTest::qWaitFor([&] { return bench.server->commandsServed() >= until; }, timeoutMs);
}

TEST(ContinuousTesting, TenInputCyclesFromTheStartButtonThenF9)
{
    SimulatedBench bench;
    ASSERT_TRUE(bench.ok);
    bench.frame().show();
    CommandTable &commands = bench.frame().commands();
    EXPECT_FALSE(commands.isEnabled(Cmd::StopContinuous));
    // A fresh program repeats the input test.
    ASSERT_TRUE(commands.execute(Cmd::StartContinuous));
    EXPECT_TRUE(commands.isChecked(Cmd::ContinuousInput));
    // One link check and one input acquisition per cycle; the first ran at once.
    ASSERT_TRUE(ServeMore(bench, 2 * 9));
    EXPECT_TRUE(bench.sink.boxes.empty()) << bench.sink.boxes.front().text.toStdString();
    EXPECT_TRUE(commands.isEnabled(Cmd::StopContinuous));
    EXPECT_FALSE(commands.isEnabled(Cmd::TestInput));
    EXPECT_FALSE(bench.frame().toolBarAction(Cmd::TestInput)->isEnabled());
    EXPECT_EQ(bench.state().record.sectionFlags, SectionInput);
    EXPECT_EQ(bench.state().displayPage, PageInput);
    EXPECT_NEAR(bench.state().record.Vrms, 220.0f, 5.0f);

    ASSERT_TRUE(commands.execute(Cmd::StopContinuous));
    EXPECT_EQ(bench.state().continuous.continuousActive, 0);
    EXPECT_EQ(bench.state().continuous.testTimer, 0);
    EXPECT_FALSE(commands.isEnabled(Cmd::StopContinuous));
    EXPECT_FALSE(bench.frame().toolBarAction(Cmd::StopContinuous)->isEnabled());
    const int served = bench.server->commandsServed();
    QTest::qWait(300);
    EXPECT_EQ(bench.server->commandsServed(), served) << "no test after F9";
    EXPECT_TRUE(commands.isEnabled(Cmd::TestInput));
}

TEST(ContinuousTesting, OutputModeRunsAtOnceAndAfterEveryCompletion)
{
    SimulatedBench bench;
    ASSERT_TRUE(bench.ok);
    bench.frame().show();
    CommandTable &commands = bench.frame().commands();
    const int before = bench.server->commandsServed();
    ASSERT_TRUE(commands.execute(Cmd::ContinuousOutput));
    EXPECT_EQ(bench.server->commandsServed() - before, 2) << "the first output test ran at once";
    EXPECT_EQ(bench.state().displayPage, PageOutput);
    // The submenu marks the output mode, and its items wait while the timer is armed.
    QAction *output = bench.frame().menuAction(Cmd::ContinuousOutput);
    emit qobject_cast<QMenu *>(output->parent())->aboutToShow();
    EXPECT_TRUE(output->isChecked());
    EXPECT_FALSE(bench.frame().menuAction(Cmd::ContinuousInput)->isChecked());
    for (int id : {Cmd::ContinuousInput, Cmd::ContinuousOutput, Cmd::ContinuousInputOutput})
        EXPECT_FALSE(bench.frame().menuAction(id)->isEnabled()) << id;
    ASSERT_TRUE(ServeMore(bench, 4));
    EXPECT_TRUE(bench.sink.boxes.empty());
    EXPECT_EQ(bench.state().record.sectionFlags, SectionOutput);
    ASSERT_TRUE(commands.execute(Cmd::StopContinuous));
}

TEST(ContinuousTesting, NewAndOpenSwitchItOff)
{
    SimulatedBench bench;
    ASSERT_TRUE(bench.ok);
    bench.frame().show();
    CommandTable &commands = bench.frame().commands();
    for (int id : {Cmd::FileNew, Cmd::FileOpen}) {
        ASSERT_TRUE(commands.execute(Cmd::ContinuousInput));
        ASSERT_TRUE(ServeMore(bench, 2));
        bench.frame().document().setModifiedFlag(false);
        // Open asks for a file: the operator cancels the dialog, and the repetition stays off.
        if (id == Cmd::FileOpen)
            QTimer::singleShot(200, [] {
                if (QWidget *dialog = QApplication::activeModalWidget())
                    dialog->close();
            });
        ASSERT_TRUE(commands.execute(id));
        EXPECT_EQ(bench.state().continuous.continuousActive, 0) << id;
        EXPECT_EQ(bench.state().continuous.testTimer, 0) << id;
        const int served = bench.server->commandsServed();
        QTest::qWait(200);
        EXPECT_EQ(bench.server->commandsServed(), served) << id;
    }
}

} // namespace
