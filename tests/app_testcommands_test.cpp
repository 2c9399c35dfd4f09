/*
 * Runs the test commands of the real main frame against a simulated bench and checks what each
 * leaves behind: record flags, page, status text, message boxes and the number of commands the
 * server handled. One bench serves a whole pass through the command table, so the record
 * accumulates from row to row, and a second pass repeats it in the other language. A separate test
 * covers an output test run while the start page is showing.
 */
#include "control/CommandIds.h"
#include "limits/Verdict.h"
#include "link/ui/PromptWindow.h"
#include "tests/app_fixture.h"

#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

using appfixture::FastSim;
using appfixture::SimulatedBench;

TEST(TestCommandsEndToEnd, EveryTestAgainstTheSimulatedMainframe)
{
    // Row order matters: the cursor check after the loop needs "input start" to be last. The rows
    // that ask are those with a start or input start section.
    const struct {
        const char *name;
        int id;
        std::uint8_t sections;
        int page;
        bool asks;
    } commands[] = {
        {"input", Cmd::TestInput, SectionInput, PageInput, false},
        {"output", Cmd::TestOutput, SectionOutput, PageOutput, false},
        {"start", Cmd::TestStart, SectionStart, PageStart, true},
        {"input and output", Cmd::TestInputOutput, SectionInput | SectionOutput, PageInputOutput, false},
        {"full", Cmd::TestFull, SectionStart | SectionOutput | SectionInput, PageInputOutput, true},
        {"input start", Cmd::TestInputStart, SectionInputStart, PageInputStart, true},
    };
    for (int english : {0, 1}) {
        SimulatedBench bench(FastSim(), english);
        ASSERT_TRUE(bench.started);
        ASSERT_TRUE(bench.ok);
        bench.frame().show();
        // Sections collected so far. It starts at zero with each new bench and grows with the
        // record: after "input" and then "output" both bits are expected.
        std::uint8_t flags = 0;
        for (const auto &c : commands) {
            SCOPED_TRACE(c.name);
            // Boxes and the modified flag are cleared for each row, so the checks below can only
            // be met by this command.
            bench.sink.boxes.clear();
            bench.frame().document().setModifiedFlag(false);
            const int served = bench.server->commandsServed();
            ASSERT_TRUE(bench.frame().commands().execute(c.id));
            // Only the question, answered Yes; the simulated operator switched the lamp or the load.
            ASSERT_EQ(bench.sink.boxes.size(), c.asks ? 1u : 0u)
                << bench.sink.boxes.back().text.toStdString();
            flags |= c.sections;
            EXPECT_EQ(bench.state().record.sectionFlags, flags);
            EXPECT_EQ(bench.state().displayPage, c.page);
            EXPECT_TRUE(bench.frame().document().isModified());
            // The link's "Ready" gives way to the test's verdict.
            EXPECT_EQ(
                bench.frame().messagePaneText(),
                VerdictStatusText(JudgeTest(bench.state().record, bench.state().product.type, c.sections)));
            // findChild also finds hidden children, so the prompt must be gone, not merely closed
            // from view.
            EXPECT_EQ(bench.frame().findChild<PromptWindow *>(), nullptr);
            EXPECT_FALSE(bench.frame().progressWindow()->isVisible());
            // One link check and one acquisition per step.
            const int steps = __builtin_popcount(c.sections);
            // Counts one bit per section: "input" takes 1 + 1 = 2 commands, "full" takes 1 + 3 =
            // 4.
            EXPECT_EQ(bench.server->commandsServed() - served, 1 + steps);
            const QImage shot = bench.frame().grab().toImage();
            EXPECT_TRUE(shot.save(
                testsupport::outputDir() +
                QString("test_%1_%2.png").arg(QString(c.name).replace(' ', '_')).arg(english ? "en" : "zh")));
        }
        // What the simulated healthy ballast measures.
        const TestRecord &r = bench.state().record;
        EXPECT_NEAR(r.Vrms, 220.0f, 5.0f);
        EXPECT_NEAR(r.Vlrms, 100.0f, 3.0f);
        EXPECT_NEAR(r.Alrms, 0.3f, 0.03f);
        EXPECT_NEAR(r.oscFreq, 45.0f, 1.0f);
        EXPECT_GT(r.Pout, 20.0f);
        EXPECT_GT(r.startAlPeak, 0.1f);
        EXPECT_GT(r.startAlPeakTime, 0.0f);
        EXPECT_NEAR(r.inStartVp, 311.0f, 15.0f);
        EXPECT_GT(r.inStartAp, r.Ap);
        // The last test was the input start: the cursor is on its current peak.
        EXPECT_FLOAT_EQ(r.inStartApTime, static_cast<float>(bench.state().cursorIndex * 0.08532423208191126));
    }
}

TEST(TestCommandsEndToEnd, OutputTestOnTheStartPageOnlyChangesThePage)
{
    SimulatedBench bench;
    ASSERT_TRUE(bench.ok);
    bench.frame().show();
    ASSERT_TRUE(bench.frame().commands().execute(Cmd::TestStart));
    ASSERT_EQ(bench.state().displayPage, PageStart);
    // Visibility of each control by id before the output test. isHidden() reads the widget's own
    // hide state, so it does not depend on whether its parents are visible.
    std::map<int, bool> shown;
    for (const ViewControl &c : bench.view().controls())
        shown[c.id] = !c.widget->isHidden();
    ASSERT_TRUE(bench.frame().commands().execute(Cmd::TestOutput));
    EXPECT_EQ(bench.state().displayPage, PageOutput);
    for (const ViewControl &c : bench.view().controls())
        EXPECT_EQ(!c.widget->isHidden(), shown[c.id]) << c.id;
}

} // namespace
