// `orvalt --stats` as a script runs it: the program on a results history of its own.
#include "history/HistoryDatabase.h"
#include "history/HistoryStatistics.h"
#include "limits/LimitsFile.h"
#include "tests/app_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Each test runs the program as a child process on a home folder of its own. SetUp writes the
// settings and limits files and points the child's environment at them, but it only chooses the
// database path. A test that needs rows calls writeRows first. inProcess then computes the same
// figures from the same database and limits, as the expected text for the child's output.
class StatsCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This folder has to sit under the XDG_CONFIG_HOME set below, or the child would not find
        // the two files written here.
        const QString config = dir.filePath(".config/Local AppWizard-Generated Applications");
        ASSERT_TRUE(QDir().mkpath(config));
        database = dir.filePath("plant.sqlite");
        ASSERT_TRUE(testsupport::writeFile(
            config + "/Orvalt.ini", "[History]\ndriver=QSQLITE\ndatabase=" + database.toUtf8() + "\n"));
        // Vrms gets both limits and PF only a lower one, so one profile covers a quantity with a
        // cp and a quantity without.
        LimitProfile t8;
        t8.type = QStringLiteral("T8*");
        t8.limit(LimitQuantity::InputVoltage) = {220.0, 240.0};
        t8.limit(LimitQuantity::PowerFactor) = {0.9, std::nullopt};
        profiles.profiles.push_back(t8);
        // The child reads the profiles from this file while inProcess uses the object itself, so
        // both work with the same limits.
        ASSERT_TRUE(testsupport::writeFile(config + "/Orvalt-limits.json", LimitsFileBytes(profiles)));
        env = appprocess::HeadlessEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath(".config"));
        env.insert("XDG_DATA_HOME", dir.filePath(".local/share"));
    }
    void writeRows()
    {
        settings.database = database;
        HistoryDatabase db(settings, QStringLiteral("stats-command-fixture"));
        std::vector<HistoryEntry> entries;
        // For "t8*" the first three rows count: 2 of 3 passed. By serial, S1 failed on its first
        // test and S2 passed, which gives a first pass yield of 1/2. The T5 row must stay out of
        // those figures.
        const struct {
            const char *type, *serial, *verdict;
            std::optional<bool> passed;
            double vrms, pf;
        } rows[] = {
            {"T8-36", "S1", "FAIL: PF 0.60 < 0.90", false, 229.5, 0.60},
            {"T8-36", "S1", "PASS", true, 230.5, 0.95},
            {"T8-18", "S2", "PASS", true, 231.0, 0.97},
            {"T5-14", "S3", "FAIL: Vrms 250.0 V > 240.0 V; PF 0.8 < 0.9", false, 250.0, 0.80},
        };
        int minute = 0;
        for (const auto &r : rows) {
            HistoryEntry e;
            e.row.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // One minute apart from 07:00, so S1's failure is clearly earlier than its pass; first
            // pass yield depends on that order.
            e.row.recordedAt =
                QDateTime(QDate(2026, 3, 2), QTime(7, minute++)).toUTC().toString(Qt::ISODateWithMs);
            e.row.kind = QStringLiteral("input");
            e.row.productType = QLatin1String(r.type);
            e.row.serial = QLatin1String(r.serial);
            e.row.verdict = QLatin1String(r.verdict);
            e.row.passed = r.passed;
            // The second character picks the profile: "T8-36" gives '8' and so "T8*", "T5-14"
            // gives '5' and so "default".
            e.row.limitsProfile = r.type[1] == '8' ? QStringLiteral("T8*") : QStringLiteral("default");
            e.row.pf = r.pf;
            e.row.values = {{"Vrms", r.vrms}};
            entries.push_back(e);
        }
        const HistoryDatabase::WriteResult written = db.write(entries);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
    }
    // The same figures computed in this process, as the History window computes them.
    std::string inProcess(const StatisticsFilter &filter, const QStringList &quantities)
    {
        // Reads through `settings`, whose database path is filled in by writeRows, so that must
        // have run before.
        HistoryDatabase db(settings, QStringLiteral("stats-command-reader"));
        HistoryStatistics s;
        QString error;
        // A fatal ASSERT returns without a value, which a function returning a string cannot do;
        // hence EXPECT here.
        EXPECT_TRUE(ComputeHistoryStatistics(db, filter, quantities, profiles, &s, &error))
            << error.toStdString();
        return StatisticsJson(s);
    }

    QTemporaryDir dir;
    QString database;
    HistorySettings settings;
    LimitProfiles profiles;
    QProcessEnvironment env;
};

TEST_F(StatsCommand, WritesTheFiguresTheWindowComputesWithTheNamedKeys)
{
    writeRows();
    const QString out = dir.filePath("stats.json");
    // The pattern is in lower case although the stored types begin with "T8": matching must ignore
    // case.
    const appprocess::Outcome r = appprocess::RunOrvalt(
        {"--stats", "--type", "t8*", "--kind", "input", "--since", "2026-03-01", "--json", out}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    StatisticsFilter filter;
    filter.typePattern = QStringLiteral("t8*");
    filter.kind = QStringLiteral("input");
    filter.since = QDate(2026, 3, 1).startOfDay();
    // Compared as whole text, so a difference in number format, key order or line end fails too.
    EXPECT_EQ(text.toStdString(), inProcess(filter, {}));

    const QJsonObject o = QJsonDocument::fromJson(text).object();
    // QJsonObject gives its keys sorted, so the expected lists have to be in alphabetical order.
    EXPECT_EQ(o.keys(), QStringList({"failed", "failures", "firstPassYield", "notJudged", "passed",
                                     "quantities", "tested", "yield"}));
    EXPECT_EQ(o["tested"].toInt(), 3);
    EXPECT_DOUBLE_EQ(o["yield"].toDouble(), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(o["firstPassYield"].toDouble(), 0.5) << "S1 failed first, S2 passed";
    // The T5 row also failed on PF; a count of 2 here would mean the type filter was not applied
    // to the failures.
    EXPECT_EQ(o["failures"].toArray(), QJsonArray({QJsonObject{{"item", "PF"}, {"count", 1}}}));
    const QJsonObject q = o["quantities"].toObject();
    EXPECT_EQ(q.keys(), QStringList({"PF", "Vrms"})) << "the profile's limited quantities";
    EXPECT_EQ(q["PF"].toObject().keys(),
              QStringList({"cp", "cpk", "lsl", "max", "mean", "min", "n", "sd", "usl"}));
    EXPECT_TRUE(q["PF"].toObject()["cp"].isNull()) << "one limit";
    EXPECT_TRUE(q["PF"].toObject()["usl"].isNull());
    // The failed test's 229.5 V belongs to the mean as well: 691.0 / 3, about 230.33.
    EXPECT_DOUBLE_EQ(q["Vrms"].toObject()["mean"].toDouble(), (229.5 + 230.5 + 231.0) / 3);

    // Without filters all four rows count, and the named quantities replace those of the profile.
    // "-" sends the JSON to standard output.
    const appprocess::Outcome piped =
        appprocess::RunOrvalt({"--stats", "--quantity", "VRMS", "--quantity", "athd", "--json", "-"}, env);
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    EXPECT_EQ(piped.out.toStdString(), inProcess({}, {"VRMS", "athd"}));
}

TEST_F(StatsCommand, BadArgumentsSayWhatIsWrongAndEndWithTwo)
{
    // With a readable history in place, the 2 can only come from the arguments; an unreadable
    // history ends with 1.
    writeRows();
    // `said` is the part of the message that names the culprit: the option when it is missing,
    // repeated or lacks its value, otherwise mostly the value as typed.
    const struct {
        QStringList args;
        const char *said;
    } cases[] = {
        {{"--stats"}, "--json"},
        {{"--stats", "--json"}, "--json"},
        {{"--stats", "--kind", "inputs", "--json", "-"}, "inputs"},
        {{"--stats", "--since", "yesterday", "--json", "-"}, "yesterday"},
        {{"--stats", "--since", "2026-03-02", "--until", "2026-03-01", "--json", "-"}, "time range"},
        {{"--stats", "--quantity", "preheatTime", "--json", "-"}, "preheatTime"},
        {{"--stats", "--quantity", "vrms) FROM results; --", "--json", "-"}, "vrms)"},
        {{"--stats", "--type"}, "--type"},
        {{"--stats", "--station", "A", "--station", "B", "--json", "-"}, "--station"},
        {{"--stats", "--json", "-", "--batch", "input"}, "--batch"},
    };
    for (const auto &c : cases) {
        const appprocess::Outcome r = appprocess::RunOrvalt(c.args, env);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << r.err.toStdString();
        // Holds for the cases with "--json -" too: a script reading the pipe gets no partial JSON.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(StatsCommand, AHistoryThatCannotBeReadEndsWithOne)
{
    // No database yet: nothing is made by reading.
    appprocess::Outcome r = appprocess::RunOrvalt({"--stats", "--json", "-"}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("cannot be read")) << r.err.toStdString();
    // SQLite by default creates a missing file on opening, so this would catch a reader that opens
    // the database that way.
    EXPECT_FALSE(QFile::exists(database));
    // Now the file exists but does not start with SQLite's header, so the failure comes from its
    // content and not from its absence.
    ASSERT_TRUE(testsupport::writeFile(database, QByteArray(4096, 'x')));
    r = appprocess::RunOrvalt({"--stats", "--json", "-"}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("cannot be read")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

} // namespace
