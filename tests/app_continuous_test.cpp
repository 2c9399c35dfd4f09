#include "control/CommandIds.h"
#include "limits/ui/VerdictStrip.h"
#include "pages/ui/PreviousUnitMark.h"
#include "tests/app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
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

TEST(ContinuousTesting, HeldAfterAFailedTransferSaysSoAndMarksTheUnitBeforesResults)
{
    const struct {
        int english;
        const char *held;
        const char *previous;
        const char *mark;
        const char *ready;
    } languages[] = {
        {0, "暂停：上次测试未通过；F3 继续，F9 停止", "上一件：", "上一件", "就绪"},
        {1, "Held: the last test failed; F3 to go on, F9 to stop", "Previous unit: ", "PREVIOUS UNIT",
         "Ready"},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.english);
        SimulatedBench bench(appfixture::FastSim(), l.english);
        ASSERT_TRUE(bench.ok);
        // The line of the next unit stops part-way through every frame.
        SimOptions stops = appfixture::FastSim(SimFault::DataStops);
        stops.stopAfter = 100;
        PtyServer broken(stops);
        ASSERT_TRUE(broken.start());
        CMainFrame &frame = bench.frame();
        frame.show();
        CommandTable &commands = frame.commands();
        VerdictStrip &strip = *frame.verdictStrip();

        // The unit before passes.
        ASSERT_TRUE(commands.execute(Cmd::TestInput));
        const float before = bench.state().record.Vrms;
        ASSERT_TRUE(strip.isVisible());
        EXPECT_FALSE(strip.showsPrevious());
        EXPECT_FALSE(frame.previousUnitMark()->isVisible());

        // Continuous testing of the next unit: its transfer fails, and the repetition is held.
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(broken.slavePath()));
        setSerialPortFactory([] { return std::make_unique<TermiosSerialPort>(0.05); });
        ASSERT_TRUE(commands.execute(Cmd::StartContinuous));
        ASSERT_EQ(bench.state().continuous.continuousActive, 1);
        ASSERT_EQ(bench.state().continuous.testTimer, 0);
        ASSERT_FALSE(bench.sink.boxes.empty());
        EXPECT_EQ(frame.messagePaneText(), QString::fromUtf8(l.held));
        // The results on the screen are the unit before's, and say so.
        EXPECT_EQ(bench.state().record.Vrms, before);
        EXPECT_TRUE(strip.showsPrevious());
        EXPECT_TRUE(strip.details()->text().startsWith(QString::fromUtf8(l.previous)))
            << strip.details()->text().toStdString();
        EXPECT_TRUE(strip.badge()->styleSheet().contains("dashed"));
        ASSERT_TRUE(frame.previousUnitMark()->isVisible());
        EXPECT_EQ(frame.previousUnitMark()->text(), QString::fromUtf8(l.mark));
        EXPECT_TRUE(frame.previousUnitMark()->geometry().bottom() < strip.geometry().top());
        EXPECT_TRUE(frame.grab().save(testsupport::outputDir() +
                                      QStringLiteral("continuous_held_%1.png").arg(l.english ? "en" : "zh")));
        // A menu's fly-by prompt ends with the held text, not with the idle one.
        QStatusTipEvent tip{QString()};
        QCoreApplication::sendEvent(&frame, &tip);
        EXPECT_EQ(frame.messagePaneText(), QString::fromUtf8(l.held));
        // F9 is what the text says: it ends the repetition; the page stays the unit before's.
        EXPECT_TRUE(commands.isEnabled(Cmd::StopContinuous));
        ASSERT_TRUE(commands.execute(Cmd::StopContinuous));
        EXPECT_EQ(frame.messagePaneText(), QString::fromUtf8(l.ready));
        EXPECT_TRUE(strip.showsPrevious());

        // Held again, F3 on a mended line goes on: a test completes, and its results are the unit's.
        ASSERT_TRUE(commands.execute(Cmd::StartContinuous));
        EXPECT_EQ(frame.messagePaneText(), QString::fromUtf8(l.held));
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(bench.server->slavePath()));
        setSerialPortFactory([] { return std::make_unique<TermiosSerialPort>(1.0); });
        ASSERT_TRUE(commands.execute(Cmd::TestInput));
        EXPECT_NE(bench.state().continuous.testTimer, 0) << "the repetition goes on";
        EXPECT_FALSE(strip.showsPrevious());
        EXPECT_FALSE(strip.badge()->styleSheet().contains("dashed"));
        EXPECT_FALSE(frame.previousUnitMark()->isVisible());
        // The status bar has the verdict of the test that went on.
        EXPECT_EQ(frame.messagePaneText(),
                  QString::fromUtf8(l.english ? "PASS (default limits)" : "合格（默认限值）"));
        ASSERT_TRUE(commands.execute(Cmd::StopContinuous));
    }
}

} // namespace
