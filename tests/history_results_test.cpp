#include "history/HistoryDatabase.h"
#include "history/HistoryQueue.h"
#include "history/HistorySchema.h"
#include "history/ResultsHistory.h"
#include "platform/Language.h"
#include "platform/PortNames.h"
#include "record/ProductRecord.h"
#include "record/RecordFields.h"
#include "tests/support/FileFaults.h"
#include "tests/support/HistoryBackend.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace {

struct RecordedNotices : HistoryNotices {
    void showHistoryNotice(const QString &text) override { texts << text; }
    void showHistoryAlarm(const QString &text) override { alarms << text; }
    QStringList texts;
    QStringList alarms;
};

// Every scalar the history keeps holds a value of its own, so a value in the wrong column shows.
TestRecord filledRecord()
{
    TestRecord record;
    float value = 1.25f;
    for (const HistoryColumn &c : HistoryColumns()) {
        if (c.isScalar()) {
            record.*c.field = value;
            value += 0.5f;
        }
    }
    return record;
}

ProductRecord product(int number = 4711)
{
    ProductRecord p;
    p.type = QStringLiteral("YZ36-T8");
    p.number = number;
    p.manufacturer = QStringLiteral("Kestrum");
    p.inspector = QStringLiteral("王工");
    return p;
}

QString allColumns()
{
    QStringList names;
    for (const HistoryColumn &c : HistoryColumns())
        names << QLatin1Char('"') + QLatin1String(c.name) + QLatin1Char('"');
    return names.join(QLatin1String(", "));
}

HistoryEntry rowEntry(const QString &kind, int number)
{
    HistoryEntry e;
    e.row = MakeHistoryRow(SectionInput, filledRecord(), product(number), QStringLiteral("COM1"), QString());
    e.row.kind = kind;
    return e;
}

class HistoryResults : public HistoryBackendTest {
protected:
    void SetUp() override
    {
        HistoryBackendTest::SetUp();
        g_appDir = testsupport::binDir();
        g_english = 0;
    }
    ResultsHistory::Options options() const
    {
        ResultsHistory::Options o;
        o.settings = backend.settings;
        o.retryMs = 50;
        return o;
    }
    int count(const QString &where = QString())
    {
        return backend.value(QStringLiteral("SELECT COUNT(*) FROM results ") + where).toInt();
    }
    // No uid is in the table more than once.
    void expectEachRowOnce()
    {
        EXPECT_TRUE(backend.rows("SELECT uid FROM results GROUP BY uid HAVING COUNT(*) > 1").empty());
    }
    QString documentOf(const QString &uid)
    {
        return backend.value(QStringLiteral("SELECT document_path FROM results WHERE uid = '%1'").arg(uid))
            .toString();
    }
};

TEST(HistoryColumns, EveryScalarColumnIsTheRecordScalarOfItsNameAndHoldsItsValue)
{
    const TestRecord record = filledRecord();
    int scalars = 0;
    for (const HistoryColumn &c : HistoryColumns()) {
        SCOPED_TRACE(c.name);
        // A scalar's header is its record field's name, and its column that name in lower case.
        const RecordFieldOf of = FindRecordField(c.english ? c.english : c.name);
        EXPECT_EQ(c.type == HistoryColumnType::Real && QLatin1String(c.name) != QLatin1String("pf"),
                  c.isScalar());
        if (!c.isScalar()) {
            EXPECT_EQ(of.field, nullptr) << "a record field kept as text";
            continue;
        }
        ++scalars;
        ASSERT_NE(of.field, nullptr);
        EXPECT_FALSE(of.field->isArray);
        EXPECT_EQ(QString::fromLatin1(c.name), QString::fromLatin1(of.field->name).toLower());
        EXPECT_EQ(c.section, of.section);
        // The row of its section carries the value the exports read for that field.
        const HistoryRow row =
            MakeHistoryRow(c.section, record, product(), QStringLiteral("COM1"), QString());
        const auto value = std::find_if(row.values.begin(), row.values.end(), [&](const HistoryValue &v) {
            return v.name == QLatin1String(c.name);
        });
        ASSERT_NE(value, row.values.end());
        EXPECT_EQ(value->value, ShortestDouble(of.field->floats(record)[0]));
    }
    EXPECT_GT(scalars, 0);
}

TEST_P(HistoryResults, EveryCompletedTestBecomesOneRowWithTheScalarsOfItsSection)
{
    const TestRecord record = filledRecord();
    const QString before = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    std::map<SectionFlags, QString> uids;
    {
        ResultsHistory history(options());
        for (SectionFlags s : {SectionInput, SectionOutput, SectionStart, SectionInputStart})
            uids[s] =
                history.recordTest(s, record, product(), QStringLiteral("COM1"),
                                   s == SectionInput ? QStringLiteral("FAIL: PF 0.60 < 0.90") : QString());
        ASSERT_TRUE(history.waitUntilIdle(20000));
    }
    const QString after = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    ASSERT_EQ(count(), 4);
    // The SQLite file was made on first use, in write-ahead-log mode.
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(backend.value("PRAGMA journal_mode").toString(), "wal");
    }

    const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    const std::map<SectionFlags, QString> kinds = {{SectionInput, "input"},
                                                   {SectionOutput, "output"},
                                                   {SectionStart, "start"},
                                                   {SectionInputStart, "input-start"}};
    for (const auto &[section, uid] : uids) {
        SCOPED_TRACE(kinds.at(section).toStdString());
        const auto rows =
            backend.rows(QStringLiteral("SELECT %1 FROM results WHERE uid = '%2'").arg(allColumns(), uid));
        ASSERT_EQ(rows.size(), 1u);
        const QVariantList &row = rows.front();
        const auto at = [&](const char *name) { return row[HistoryColumnIndex(name)]; };
        EXPECT_EQ(at("kind").toString(), kinds.at(section));
        const QString time = at("recorded_at").toString();
        EXPECT_TRUE(iso.match(time).hasMatch()) << time.toStdString();
        EXPECT_GE(time, before);
        EXPECT_LE(time, after);
        EXPECT_EQ(at("product_type").toString(), "YZ36-T8");
        EXPECT_EQ(at("product_number").toInt(), 4711);
        EXPECT_EQ(at("manufacturer").toString(), "Kestrum");
        EXPECT_EQ(at("inspector").toString(), QStringLiteral("王工"));
        EXPECT_EQ(at("port").toString(), "COM1");
        EXPECT_EQ(at("device").toString(), portDevicePath("COM1"));
        EXPECT_EQ(at("calibration").toString(), CalibrationChecksum(g_appDir));
        EXPECT_TRUE(at("document_path").isNull());
        if (section == SectionInput)
            EXPECT_EQ(at("verdict").toString(), "FAIL: PF 0.60 < 0.90");
        else
            EXPECT_TRUE(at("verdict").isNull());
        for (const HistoryColumn &c : HistoryColumns()) {
            if (!c.isScalar())
                continue;
            const QVariant v = at(c.name);
            if (c.section == section)
                EXPECT_EQ(float(v.toDouble()), record.*c.field) << c.name;
            else
                EXPECT_TRUE(v.isNull()) << c.name;
        }
    }
}

TEST_P(HistoryResults, SavingTheDocumentGivesThePathToTheRowsWhoseResultsItHolds)
{
    ResultsHistory history(options());
    const TestRecord record = filledRecord();
    const QString firstInput = history.recordTest(SectionInput, record, product(), "COM1");
    const QString output = history.recordTest(SectionOutput, record, product(), "COM1");
    const QString input = history.recordTest(SectionInput, record, product(), "COM1");
    const QString inputStart = history.recordTest(SectionInputStart, record, product(), "COM1");
    history.documentSaved(QStringLiteral("/bench/a.vlk"));
    // Save As: the same results are in the new file as well.
    history.documentSaved(QStringLiteral("/bench/b.vlk"));
    // New: the rows of the next product are another document's.
    history.documentReplaced();
    const QString next = history.recordTest(SectionInput, record, product(4712), "COM1");
    history.documentSaved(QStringLiteral("/bench/c.vlk"));
    ASSERT_TRUE(history.waitUntilIdle(20000));

    EXPECT_EQ(documentOf(input), "/bench/b.vlk");
    EXPECT_EQ(documentOf(output), "/bench/b.vlk");
    // The first input test was replaced in the document by the second; the input-start results
    // are never stored in a document.
    EXPECT_EQ(documentOf(firstInput), "");
    EXPECT_EQ(documentOf(inputStart), "");
    EXPECT_EQ(documentOf(next), "/bench/c.vlk");
}

// The schema as the programs of versions 1 to 3 made it, with their quoted record field names.
QStringList legacySchema(int version)
{
    QStringList input, later;
    for (const char *n : {"Vrms", "Arms", "Vp", "Ap", "Power", "Freq", "Vthd", "Athd", "Armshf"})
        input << QStringLiteral("\"%1\" DOUBLE PRECISION").arg(n);
    for (const char *n : {"Vlrms",
                          "Alrms",
                          "Afrms",
                          "Akrms",
                          "Vlp",
                          "Alp",
                          "Pout",
                          "oscFreq",
                          "Vlcfhf",
                          "Alcfhf",
                          "startVlPeak",
                          "startAfPeak",
                          "startAlPeak",
                          "startAkPeak",
                          "startVlPeakTime",
                          "startAfPeakTime",
                          "startAlPeakTime",
                          "startAkPeakTime",
                          "inStartVp",
                          "inStartAp",
                          "inStartVpTime",
                          "inStartApTime"})
        later << QStringLiteral("ALTER TABLE results ADD COLUMN \"%1\" DOUBLE PRECISION").arg(n);
    QStringList s = {
        QStringLiteral(
            "CREATE TABLE results (\"recorded_at\" TEXT NOT NULL, \"kind\" TEXT NOT NULL CHECK (kind IN "
            "('input', 'output', 'start', 'input-start')), \"product_type\" TEXT, \"product_number\" "
            "INTEGER, \"manufacturer\" TEXT, \"inspector\" TEXT, \"port\" TEXT, \"device\" TEXT, "
            "\"bench\" TEXT, \"document_path\" TEXT, %1, \"calibration\" TEXT, \"uid\" TEXT PRIMARY KEY)")
            .arg(input.join(", ")),
        "CREATE INDEX results_recorded_at ON results (recorded_at, uid)",
        "CREATE INDEX results_product ON results (product_type, product_number)",
        "CREATE TABLE history_schema (version INTEGER NOT NULL)",
        QStringLiteral("INSERT INTO history_schema (version) VALUES (%1)").arg(version)};
    if (version >= 2)
        s << later;
    if (version >= 3)
        s << "ALTER TABLE results ADD COLUMN \"verdict\" TEXT";
    return s;
}

TEST_P(HistoryResults, AnOlderSchemaIsUpgradedInPlaceWithEveryRowAndANewerOneIsLeftAsItIs)
{
    const QString oldUid = QStringLiteral("6f1c2a9e-0b7d-4c1e-9a53-2d8e6b4f0c11");
    for (int start : {0, 1, 2, 3, 99}) {
        SCOPED_TRACE(start);
        {
            // The database as an older program (or none, or a newer one) left it.
            HistoryDatabase db(backend.settings, QStringLiteral("old"));
            QString error;
            ASSERT_TRUE(db.open(&error, HistorySchemaUse::AsItIs)) << error.toStdString();
            QSqlQuery q(db.connection());
            for (const char *view : {"results_daily", "results_failures"})
                q.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(view));
            q.exec("DROP TABLE results");
            q.exec("DROP TABLE history_schema");
            // A newer program's schema has this one's columns at least.
            const QStringList schema =
                start == 99 ? HistorySchema::create(GetParam() == Backend::Postgres) : legacySchema(start);
            for (const QString &statement : schema)
                ASSERT_TRUE(start == 0 || q.exec(statement)) << statement.toStdString();
            if (start > 0 && start < 99) {
                ASSERT_TRUE(q.exec(
                    QStringLiteral("INSERT INTO results (uid, recorded_at, kind, product_number, bench, "
                                   "\"Vrms\", \"Arms\", \"Power\") VALUES ('%1', "
                                   "'2024-01-02T03:04:05.120Z', 'input', 7, 'bench3', %2, 0.25, 50)")
                        .arg(oldUid)
                        .arg(double(211.06427f), 0, 'g', 17)));
                if (start >= 3) {
                    ASSERT_TRUE(q.exec("UPDATE results SET verdict = 'FAIL: PF 0.82 < 0.90'"));
                }
            }
            if (start == 99) {
                ASSERT_TRUE(q.exec("UPDATE history_schema SET version = 99"));
            }
        }
        if (GetParam() == Backend::Postgres && start < kHistorySchemaVersion) {
            // A bench does not alter the plant's server: its rows wait in the queue.
            ResultsHistory history(options());
            RecordedNotices notices;
            history.setNotices(&notices);
            history.recordTest(SectionOutput, filledRecord(), product(), "COM1");
            ASSERT_TRUE(history.waitUntilIdle(20000));
            EXPECT_TRUE(history.failing());
            ASSERT_TRUE(testsupport::processEventsUntil([&] { return !notices.texts.isEmpty(); }));
            EXPECT_TRUE(notices.texts[0].contains("orvalt --history-upgrade"))
                << notices.texts[0].toStdString();
            const ResultsHistory::Outcome outcome = history.finish();
            EXPECT_EQ(outcome.unkeptRows, 0);
            EXPECT_EQ(HistoryQueue(backend.settings.queuePath()).read().size(), 1u);
            QString error;
            int from = 0;
            HistoryDatabase admin(backend.settings, QStringLiteral("admin"));
            ASSERT_TRUE(admin.upgradeSchema(&error, &from)) << error.toStdString();
            EXPECT_EQ(from, start);
        }
        {
            ResultsHistory history(options());
            history.recordTest(SectionOutput, filledRecord(), product(), "COM1");
            ASSERT_TRUE(history.waitUntilIdle(20000));
            EXPECT_FALSE(history.failing());
        }
        EXPECT_FALSE(QFile::exists(backend.settings.queuePath()));
        EXPECT_EQ(backend.value("SELECT MAX(version) FROM history_schema").toInt(),
                  start == 99 ? 99 : kHistorySchemaVersion);
        EXPECT_EQ(backend.value("SELECT COUNT(*) FROM history_schema").toInt(), 1);
        if (start == 99)
            continue;
        EXPECT_EQ(count(QStringLiteral("WHERE kind = 'output' AND vlrms IS NOT NULL")),
                  GetParam() == Backend::Postgres ? 2 : 1);
        if (start > 0) {
            const auto old =
                backend.rows(QStringLiteral("SELECT recorded_at, product_number, vrms, vlrms, station, "
                                            "passed, pf, simulated, CAST(vrms AS TEXT) FROM results "
                                            "WHERE uid = '%1'")
                                 .arg(oldUid));
            ASSERT_EQ(old.size(), 1u);
            EXPECT_EQ(StoredHistoryValue(old[0][0]).toString(), "2024-01-02T03:04:05.120Z");
            EXPECT_EQ(old[0][1].toInt(), 7);
            // The shortest decimal of the float, no longer its long double expansion.
            EXPECT_EQ(old[0][2].toDouble(), 211.06427);
            EXPECT_EQ(old[0][8].toString(), "211.06427");
            EXPECT_TRUE(old[0][3].isNull());
            EXPECT_EQ(old[0][4].toString(), "bench3");
            if (start >= 3) {
                EXPECT_EQ(old[0][5].toBool(), false);
            } else {
                EXPECT_TRUE(old[0][5].isNull());
            }
            EXPECT_EQ(old[0][6].toDouble(), ShortestDouble(50.0f / (211.06427f * 0.25f)));
            EXPECT_EQ(old[0][7].toInt(), 0);
        }
    }
}

TEST_P(HistoryResults, AFailedDatabaseKeepsTheRowsAndWritesEachOnceWhenItIsBack)
{
    QString error;
    {
        HistoryDatabase db(backend.settings, QStringLiteral("make"));
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
    }
    // SQLite: another program holds the file locked. PostgreSQL: the server is down.
    std::unique_ptr<HistoryDatabase> locker;
    if (GetParam() == Backend::Sqlite) {
        locker = std::make_unique<HistoryDatabase>(backend.settings, QStringLiteral("locker"));
        ASSERT_TRUE(locker->open(&error));
        ASSERT_TRUE(QSqlQuery(locker->connection()).exec("BEGIN EXCLUSIVE"));
    } else {
        ASSERT_TRUE(backend.server->stop()) << backend.server->why().toStdString();
    }

    RecordedNotices notices;
    ResultsHistory history(options());
    history.setNotices(&notices);
    QStringList uids;
    for (int i = 0; i < 3; ++i)
        uids << history.recordTest(SectionInput, filledRecord(), product(100 + i), "COM1");
    history.documentSaved(QStringLiteral("/bench/kept.vlk"));
    ASSERT_TRUE(history.waitUntilIdle(20000));
    EXPECT_TRUE(history.failing());
    const HistoryQueue queue(backend.settings.queuePath());
    EXPECT_EQ(queue.read().size(), 4u);
    // More tests while it is down: still said only once.
    uids << history.recordTest(SectionInput, filledRecord(), product(103), "COM1");
    ASSERT_TRUE(history.waitUntilIdle(20000));
    testsupport::processEventsUntil([] { return false; }, 300);
    ASSERT_EQ(notices.texts.size(), 1) << notices.texts.join('\n').toStdString();
    EXPECT_TRUE(notices.texts[0].startsWith(QStringLiteral("无法写入测试结果历史记录")))
        << notices.texts[0].toStdString();

    if (locker) {
        ASSERT_TRUE(QSqlQuery(locker->connection()).exec("COMMIT"));
        locker.reset();
    } else {
        ASSERT_TRUE(backend.server->restart()) << backend.server->why().toStdString();
    }
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !history.failing() && !queue.exists(); }));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return notices.texts.size() == 2; }));
    EXPECT_EQ(notices.texts[1], QStringLiteral("测试结果历史记录已恢复，已补写 4 条保存在本机的结果。"));
    EXPECT_EQ(count(), 4);
    expectEachRowOnce();
    for (const QString &uid : uids)
        EXPECT_EQ(count(QStringLiteral("WHERE uid = '%1'").arg(uid)), 1);
    EXPECT_EQ(documentOf(uids[2]), "/bench/kept.vlk");
}

TEST_P(HistoryResults, AProgramKilledBetweenTheDatabaseWriteAndTheQueueUpdateWritesNoRowTwice)
{
    QString error;
    {
        // The schema and the driver are there before the program is forked.
        HistoryDatabase db(backend.settings, QStringLiteral("make"));
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
    }
    const HistoryEntry a = rowEntry("input", 1), b = rowEntry("output", 2);
    HistoryEntry path;
    path.type = HistoryEntry::Type::DocumentPath;
    path.path = QStringLiteral("/bench/x.vlk");
    path.uids = {a.row.uid};
    HistoryQueue queue(backend.settings.queuePath());
    ASSERT_TRUE(queue.append({a, b, path}, &error));

    ResultsHistory::Options killed = options();
    killed.afterQueueWritten = [] { std::_Exit(7); };
    EXPECT_EXIT(
        {
            ResultsHistory history(killed);
            history.waitUntilIdle(30000);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(7), "");
    // The rows were committed, and the queue still holds them.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(queue.read().size(), 3u);

    {
        ResultsHistory history(options());
        ASSERT_TRUE(history.waitUntilIdle(20000));
        history.recordTest(SectionStart, filledRecord(), product(), "COM1");
        ASSERT_TRUE(history.waitUntilIdle(20000));
    }
    EXPECT_FALSE(queue.exists());
    EXPECT_EQ(count(), 3);
    expectEachRowOnce();
    EXPECT_EQ(documentOf(a.row.uid), "/bench/x.vlk");
}

TEST_P(HistoryResults, ARowTheDatabaseRefusesIsSetAsideAndTheOthersAreWritten)
{
    QString error;
    HistoryQueue queue(backend.settings.queuePath());
    const HistoryEntry good1 = rowEntry("input", 1), bad = rowEntry("bogus", 2), good2 = rowEntry("start", 3);
    ASSERT_TRUE(queue.append({good1, bad, good2}, &error));
    RecordedNotices notices;
    {
        ResultsHistory history(options());
        history.setNotices(&notices);
        ASSERT_TRUE(history.waitUntilIdle(20000));
        testsupport::processEventsUntil([&] { return notices.texts.size() >= 2; }, 2000);
    }
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(count(QStringLiteral("WHERE uid = '%1'").arg(bad.row.uid)), 0);
    EXPECT_FALSE(queue.exists());
    const std::vector<HistoryEntry> refused = HistoryQueue(backend.settings.rejectedPath()).read();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].row.uid, bad.row.uid);
    ASSERT_FALSE(notices.texts.isEmpty());
    EXPECT_TRUE(notices.texts.join('\n').contains(backend.settings.rejectedPath()));
}

TEST_P(HistoryResults, RowsHandedToAHeldWriterAreWrittenOnceItIsLetGo)
{
    enum class LetGo { Release, WaitUntilIdle, EndOfHistory };
    const struct {
        const char *name;
        LetGo how;
    } cases[] = {
        {"released", LetGo::Release},
        {"waited for", LetGo::WaitUntilIdle},
        {"history ends", LetGo::EndOfHistory},
    };
    int expected = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            ResultsHistory history(options());
            // A row written the usual way first (which makes the table).
            history.recordTest(SectionStart, filledRecord(), product(), "COM1");
            ASSERT_TRUE(history.waitUntilIdle(20000));
            expected += 1;
            history.holdWriter();
            history.recordTest(SectionInput, filledRecord(), product(), "COM1");
            history.recordTest(SectionOutput, filledRecord(), product(), "COM1");
            // However long the window keeps it, a held writer leaves the rows alone.
            QThread::msleep(300);
            EXPECT_EQ(count(), expected);
            expected += 2;
            if (c.how == LetGo::Release) {
                history.releaseWriter();
                ASSERT_TRUE(testsupport::processEventsUntil([&] { return count() == expected; }));
            } else if (c.how == LetGo::WaitUntilIdle) {
                ASSERT_TRUE(history.waitUntilIdle(20000));
            }
        }
        EXPECT_EQ(count(), expected);
    }
    expectEachRowOnce();
}

TEST_P(HistoryResults, TheDashboardViewsCountYieldAndFailingItemsPerDay)
{
    std::vector<HistoryEntry> entries;
    const struct {
        const char *station;
        const char *type;
        const char *verdict;
        std::optional<bool> passed;
    } rows[] = {
        {"s1", "T8", "PASS", true},
        {"s1", "T8", "FAIL: PF 0.82 < 0.90; H3 34.1 % > 29.4 %", false},
        {"s1", "T8", "FAIL: PF 0.80 < 0.90", false},
        {"s1", "T8", "PASS", true},
        {"s2", "T8", "", std::nullopt},
        {"s2", "T5", "FAIL: Vlrms 95.2 V < 98.0 V", false},
    };
    for (const auto &r : rows) {
        HistoryEntry e = rowEntry("input", 1);
        e.row.recordedAt = QDateTime(QDate(2025, 6, 3), QTime(12, 0)).toUTC().toString(Qt::ISODateWithMs);
        e.row.station = r.station;
        e.row.productType = r.type;
        e.row.verdict = r.verdict;
        e.row.passed = r.passed;
        entries.push_back(e);
    }
    HistoryDatabase db(backend.settings, QStringLiteral("fill"));
    ASSERT_TRUE(db.write(entries).ok);
    const auto daily =
        backend.rows("SELECT CAST(day AS TEXT), station, product_type, kind, tested, passed, yield "
                     "FROM results_daily ORDER BY station, product_type");
    ASSERT_EQ(daily.size(), 3u);
    EXPECT_EQ(daily[0][0].toString(), "2025-06-03");
    EXPECT_EQ(daily[0][1].toString(), "s1");
    EXPECT_EQ(daily[0][3].toString(), "input");
    EXPECT_EQ(daily[0][4].toInt(), 4);
    EXPECT_EQ(daily[0][5].toInt(), 2);
    EXPECT_DOUBLE_EQ(daily[0][6].toDouble(), 0.5);
    EXPECT_EQ(daily[1][2].toString(), "T5");
    EXPECT_DOUBLE_EQ(daily[1][6].toDouble(), 0.0);
    // A unit no limit judged is tested, not passed.
    EXPECT_EQ(daily[2][4].toInt(), 1);
    EXPECT_EQ(daily[2][5].toInt(), 0);
    const auto failures = backend.rows(
        "SELECT CAST(day AS TEXT), product_type, item, count FROM results_failures ORDER BY product_type, item");
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0][1].toString(), "T5");
    EXPECT_EQ(failures[0][2].toString(), "Vlrms");
    EXPECT_EQ(failures[1][2].toString(), "H3");
    EXPECT_EQ(failures[1][3].toInt(), 1);
    EXPECT_EQ(failures[2][2].toString(), "PF");
    EXPECT_EQ(failures[2][3].toInt(), 2);
    EXPECT_EQ(failures[2][0].toString(), "2025-06-03");
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryResults, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

TEST(HistoryKeeping, RowsThatNothingCanKeepWaitInMemoryUntilTheFolderIsBack)
{
    g_appDir = testsupport::binDir();
    g_english = 1;
    QTemporaryDir tmp;
    // A file where the data folder should be: neither the database nor the queue can be made.
    const QString blocker = tmp.path() + "/data";
    ASSERT_TRUE(testsupport::writeFile(blocker, "not a folder"));
    ResultsHistory::Options o;
    o.settings.dataFolder = blocker + "/Orvalt";
    o.retryMs = 50;
    RecordedNotices notices;
    ResultsHistory history(o);
    history.setNotices(&notices);
    history.recordTest(SectionInput, filledRecord(), product(1), "COM1");
    history.recordTest(SectionInput, filledRecord(), product(2), "COM1");
    ASSERT_TRUE(history.waitUntilIdle(20000));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return notices.alarms.size() >= 1; }));
    EXPECT_TRUE(history.failing());
    ASSERT_FALSE(notices.texts.isEmpty());
    EXPECT_TRUE(notices.texts[0].startsWith("The results history cannot be written ("))
        << notices.texts[0].toStdString();
    // The alarm is given once, however many rows follow, and stays until they are kept.
    history.recordTest(SectionInput, filledRecord(), product(3), "COM1");
    ASSERT_TRUE(history.waitUntilIdle(20000));
    testsupport::processEventsUntil([] { return false; }, 200);
    ASSERT_EQ(notices.alarms.size(), 1);
    EXPECT_TRUE(notices.alarms[0].contains("cannot be kept on this computer either"))
        << notices.alarms[0].toStdString();

    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !history.failing(); }));
    ASSERT_TRUE(history.waitUntilIdle(20000));
    HistoryBackend probe;
    probe.settings = o.settings;
    EXPECT_EQ(probe.value("SELECT COUNT(*) FROM results").toInt(), 3);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return notices.texts.size() == 2; }));
    EXPECT_EQ(notices.texts[1], "The results history can be written again; 3 kept results were added.");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return notices.alarms.size() == 2; }));
    EXPECT_EQ(notices.alarms[1], QString());
    EXPECT_EQ(history.finish().unkeptRows, 0);
    g_english = 0;
}

TEST(HistoryKeeping, TheEndOfTheWriterCountsTheRowsKeptNowhereAndSaysWhyAtOnce)
{
    // A batch run has no event loop after its tests: what the writer says is delivered by finish().
    g_appDir = testsupport::binDir();
    g_english = 1;
    QTemporaryDir tmp;
    const QString blocker = tmp.path() + "/data";
    ASSERT_TRUE(testsupport::writeFile(blocker, "not a folder"));
    ResultsHistory::Options o;
    o.settings.dataFolder = blocker + "/Orvalt";
    RecordedNotices notices;
    ResultsHistory history(o);
    history.setNotices(&notices);
    history.recordTest(SectionInput, filledRecord(), product(1), "COM1");
    history.recordTest(SectionOutput, filledRecord(), product(1), "COM1");
    history.documentSaved(QStringLiteral("/bench/unit.vlk"));
    const ResultsHistory::Outcome outcome = history.finish();
    EXPECT_EQ(outcome.unkeptRows, 2);
    EXPECT_FALSE(outcome.reason.isEmpty());
    ASSERT_EQ(notices.texts.size(), 1) << notices.texts.join('\n').toStdString();
    EXPECT_TRUE(notices.texts[0].startsWith("The results history cannot be written ("));
    ASSERT_EQ(notices.alarms.size(), 1);
    g_english = 0;
}

TEST(HistoryKeeping, TheDatabaseAndTheQueueAreTheUsersAlone)
{
    g_appDir = testsupport::binDir();
    QTemporaryDir tmp;
    ResultsHistory::Options o;
    o.settings.dataFolder = tmp.path() + "/Orvalt";
    {
        ResultsHistory history(o);
        history.recordTest(SectionInput, filledRecord(), product(1), "COM1");
        ASSERT_TRUE(history.waitUntilIdle(20000));
    }
    QString error;
    ASSERT_TRUE(HistoryQueue(o.settings.queuePath()).append({rowEntry("input", 2)}, &error));
    for (const QString &path : {o.settings.sqlitePath(), o.settings.queuePath()}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path.toStdString();
    }
}

TEST(HistoryKeeping, ADatabaseThatWasReadOnlyForAWhileIsWrittenOnceItIsWritable)
{
    // As an ordinary user, since permissions do not hold for root.
    g_appDir = testsupport::binDir();
    QTemporaryDir tmp;
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0777), 0);
    const int result = testsupport::runAsOrdinaryUser([&] {
        ResultsHistory::Options o;
        o.settings.dataFolder = tmp.path() + "/Orvalt";
        o.retryMs = 20;
        const QByteArray file = QFile::encodeName(o.settings.sqlitePath());
        {
            ResultsHistory history(o);
            history.recordTest(SectionInput, filledRecord(), product(1), "COM1");
            if (!history.waitUntilIdle(20000) || history.failing())
                return 1;
        }
        if (::chmod(file.constData(), 0400) != 0)
            return 2;
        ResultsHistory history(o);
        history.recordTest(SectionInput, filledRecord(), product(2), "COM1");
        if (!history.waitUntilIdle(20000) || !history.failing())
            return 3;
        // Tried again while it is still read-only, with the files beside it made then.
        QThread::msleep(50);
        history.recordTest(SectionInput, filledRecord(), product(3), "COM1");
        if (!history.waitUntilIdle(20000) || !history.failing())
            return 4;
        if (::chmod(file.constData(), 0600) != 0)
            return 5;
        if (!testsupport::processEventsUntil([&] { return !history.failing(); }, 5000))
            return 6;
        history.recordTest(SectionInput, filledRecord(), product(4), "COM1");
        if (!history.waitUntilIdle(20000) || history.failing())
            return 7;
        HistoryBackend probe;
        probe.settings = o.settings;
        return probe.value("SELECT COUNT(*) FROM results").toInt() == 4 ? 0 : 8;
    });
    EXPECT_EQ(result, 0);
}

TEST(HistoryKeeping, ADeletedOrReplacedDatabaseFileIsMadeAnewAndTheRowsGoThere)
{
    g_appDir = testsupport::binDir();
    QTemporaryDir tmp;
    ResultsHistory::Options o;
    o.settings.dataFolder = tmp.path() + "/Orvalt";
    o.retryMs = 20;
    const QString file = o.settings.sqlitePath();
    const auto count = [&] {
        HistoryBackend probe;
        probe.settings = o.settings;
        return probe.value("SELECT COUNT(*) FROM results").toInt();
    };
    ResultsHistory history(o);
    history.recordTest(SectionInput, filledRecord(), product(1), "COM1");
    ASSERT_TRUE(history.waitUntilIdle(20000));
    ASSERT_EQ(count(), 1);
    // Replaced: another history file (with a row of its own) is moved over it.
    ResultsHistory::Options other = o;
    other.settings.dataFolder = tmp.path() + "/other";
    {
        ResultsHistory elsewhere(other);
        elsewhere.recordTest(SectionOutput, filledRecord(), product(9), "COM1");
        ASSERT_TRUE(elsewhere.waitUntilIdle(20000));
    }
    ASSERT_EQ(::rename(QFile::encodeName(other.settings.sqlitePath()).constData(),
                       QFile::encodeName(file).constData()),
              0);
    history.recordTest(SectionInput, filledRecord(), product(2), "COM1");
    ASSERT_TRUE(history.waitUntilIdle(20000));
    EXPECT_EQ(count(), 2);
    // Deleted: made anew, with the next row in it.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    history.recordTest(SectionInput, filledRecord(), product(3), "COM1");
    ASSERT_TRUE(history.waitUntilIdle(20000));
    EXPECT_FALSE(history.failing());
    EXPECT_EQ(count(), 1);
}

TEST(HistoryKeeping, QueueLinesThatCannotBeReadAreKeptAsTheyWereAndTheNoticeCountsDistinctRows)
{
    g_appDir = testsupport::binDir();
    g_english = 1;
    QTemporaryDir tmp;
    ResultsHistory::Options o;
    o.settings.dataFolder = tmp.path() + "/Orvalt";
    const HistoryEntry a = rowEntry("input", 1), b = rowEntry("output", 2);
    QString error;
    HistoryQueue queue(o.settings.queuePath());
    // The same row twice (a crash between the write and the queue's removal, then a retry), a
    // torn line and a foreign one.
    ASSERT_TRUE(queue.append({a, b, a}, &error));
    const QByteArray torn = R"({"entry": "row", "uid": "7f0c)";
    const QByteArray foreign = "[1, 2, 3]";
    ASSERT_TRUE(queue.appendLines({torn, foreign}, &error));
    RecordedNotices notices;
    {
        ResultsHistory history(o);
        history.setNotices(&notices);
        ASSERT_TRUE(history.waitUntilIdle(20000));
        testsupport::processEventsUntil([&] { return notices.texts.size() >= 2; }, 5000);
    }
    EXPECT_FALSE(queue.exists());
    std::vector<QByteArray> kept;
    EXPECT_TRUE(HistoryQueue(o.settings.rejectedPath()).read(&kept).empty());
    EXPECT_EQ(kept, (std::vector<QByteArray>{torn, foreign}));
    EXPECT_TRUE(
        notices.texts.contains("The results history can be written again; 2 kept results were added."))
        << notices.texts.join('\n').toStdString();
    EXPECT_TRUE(notices.texts.join('\n').contains("2 results could not be added"))
        << notices.texts.join('\n').toStdString();
    g_english = 0;
}

} // namespace
