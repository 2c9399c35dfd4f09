// orvalt-sim's command line: what each option sets, and how a refusal is worded and ended.
#include "sim/SimCommandLine.h"

#include <gtest/gtest.h>

namespace {

// The rows cover no arguments at all, every option with its value as a separate argument, and the
// `--option=value` form. Options left out in the last row keep the first row's defaults, such as
// 1000 for `stopAfter` and 1500 for `markerDelayMs`.
TEST(SimCommandLine, AcceptedForms)
{
    struct Case {
        QStringList args;
        BallastKind ballast;
        bool paced;
        SimFault fault;
        int stopAfter, markerDelayMs;
        bool manual;
        // The last row passes 4294967295, the largest 32-bit unsigned value, which a parser going
        // through a signed int would refuse or change.
        unsigned noiseStart;
        const char *link;
    } cases[] = {
        {{}, BallastKind::Healthy, true, SimFault::None, 1000, 1500, false, 20261222, ""},
        {{"--scenario", "poor", "--fast", "--fault", "data-stops", "--stop-after", "12", "--marker-delay",
          "0", "--manual", "--variation", "5", "--link", "/tmp/mainframe"},
         BallastKind::Poor,
         false,
         SimFault::DataStops,
         12,
         0,
         true,
         5,
         "/tmp/mainframe"},
        {{"--scenario=healthy", "--fault=noise", "--variation=4294967295"},
         BallastKind::Healthy,
         true,
         SimFault::NoiseBeforeMarkers,
         1000,
         1500,
         false,
         4294967295u,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        SimCommandLine line;
        QString error;
        int status = -1;
        // ASSERT ends the whole test on a refusal, since the fields below would then say nothing
        // about the row; the parser's own text is printed.
        ASSERT_TRUE(ParseSimCommandLine(c.args, &line, &error, &status)) << error.toStdString();
        EXPECT_FALSE(line.help);
        EXPECT_EQ(line.options.scenario.ballast, c.ballast);
        EXPECT_EQ(line.options.paced, c.paced);
        EXPECT_EQ(line.options.fault, c.fault);
        EXPECT_EQ(line.options.stopAfter, c.stopAfter);
        EXPECT_EQ(line.options.markerDelayMs, c.markerDelayMs);
        EXPECT_EQ(line.options.manualMarkers, c.manual);
        EXPECT_EQ(line.options.scenario.noiseStart, c.noiseStart);
        EXPECT_EQ(line.linkPath, QString::fromUtf8(c.link));
    }
}

TEST(SimCommandLine, HelpAsksForTheUsageOnly)
{
    for (const char *help : {"--help", "-h"}) {
        SimCommandLine line;
        QString error;
        int status = -1;
        // `broken` is refused with status 2 further down, but here it follows the help option and
        // the call still succeeds: asking for help outranks a bad value.
        ASSERT_TRUE(ParseSimCommandLine({help, "--scenario", "broken"}, &line, &error, &status));
        EXPECT_TRUE(line.help) << help;
    }
    EXPECT_TRUE(SimUsage().contains(QStringLiteral("--marker-delay MS")));
    SimCommandLine line;
    QString error;
    int status = -1;
    // The same holds for the version: the unknown fault `fire` does not turn the call into a
    // refusal, and `help` stays false.
    ASSERT_TRUE(ParseSimCommandLine({"--version", "--fault", "fire"}, &line, &error, &status));
    EXPECT_TRUE(line.version);
    EXPECT_FALSE(line.help);
}

TEST(SimCommandLine, RefusalsSayWhyAndEndWithTheirStatus)
{
    struct Case {
        QStringList args;
        int status;
        const char *error;
    } cases[] = {
        {{"--loud"}, 2, "Unknown option 'loud'."},
        {{"--scenario"}, 2, "Missing value after '--scenario'."},
        {{"healthy"}, 2, "unexpected argument 'healthy'"},
        {{"--scenario", "broken"}, 2, "unknown scenario 'broken'"},
        {{"--fault", "fire"}, 2, "unknown fault 'fire'"},
        {{"--stop-after", "-3"}, 2, "numbers must be whole and not negative"},
        {{"--marker-delay", "soon"}, 2, "numbers must be whole and not negative"},
        {{"--variation", "-1"}, 2, "numbers must be whole and not negative"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        SimCommandLine line;
        // A marker value: a refused command line must leave the caller's `line` as it was, which
        // the last check of the loop relies on.
        line.linkPath = QStringLiteral("untouched");
        QString error;
        // -1 is no status that a row expects, so a match shows that the parser set it.
        int status = -1;
        EXPECT_FALSE(ParseSimCommandLine(c.args, &line, &error, &status));
        EXPECT_EQ(status, c.status);
        // The whole text is compared, not a part of it, so any change of wording has to be made in
        // the table too.
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_EQ(line.linkPath, QStringLiteral("untouched"));
    }
}

} // namespace
