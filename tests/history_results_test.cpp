/*
 * Runs the results history against real databases and checks the table it leaves; the
 * parameterised tests run once with SQLite and once with PostgreSQL. A recorded test ends as one
 * row in results. While the database fails, entries stay in a queue file and are retried, and when
 * that file cannot be written either, they wait in memory. Rows may reach the table after
 * recordTest returns, so the tests wait before they count. Notices are waited for by running the
 * event loop. The language and the program folder are globals that are set before the history is
 * used.
 */
#include "history/HistoryDatabase.h"
#include "history/HistoryQueue.h"
#include "history/ResultsHistory.h"
#include "platform/Language.h"
#include "platform/PortNames.h"
#include "record/ProductRecord.h"
#include "record/RecordFields.h"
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

namespace {

// Keeps the notices in the order they are shown. Tests declare it before the ResultsHistory that
// points to it, so it outlives that object.
struct RecordedNotices : HistoryNotices {
    void showHistoryNotice(const QString &text) override { texts << text; }
    QStringList texts;
};

// Every scalar the history keeps holds a value of its own, so a value in the wrong column shows.
TestRecord filledRecord()
{
    TestRecord record;
    float value = 1.25f;
    for (const HistoryColumn &c : HistoryColumns()) {
        if (c.isScalar()) {
            record.*c.field = value;
            // Steps of 0.5 from 1.25 give 1.25, 1.75, 2.25 and so on, which a float holds exactly;
            // the tests can compare for equality after the value has been through a database.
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

// The names come in the order of HistoryColumns, so a result can be indexed with
// HistoryColumnIndex. They are quoted because PostgreSQL folds unquoted names to lower case, and
// columns such as Vrms have capitals.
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
    // Only the kind changes; the values stay those of an input row. This allows a kind the
    // database refuses, such as bogus.
    e.row.kind = kind;
    return e;
}

class HistoryResults : public HistoryBackendTest {
protected:
    void SetUp() override
    {
        HistoryBackendTest::SetUp();
        g_appDir = testsupport::binDir();
        // 0 selects the Chinese notices, which tests of this fixture compare with fixed texts.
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
    // A NULL path comes back as empty text, so a comparison with "" checks that the row has no
    // document.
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
        const RecordFieldOf of = FindRecordField(c.name);
        EXPECT_EQ(c.type == HistoryColumnType::Real, c.isScalar());
        if (!c.isScalar()) {
            EXPECT_EQ(of.field, nullptr) << "a record field kept as text";
            continue;
        }
        ++scalars;
        ASSERT_NE(of.field, nullptr);
        EXPECT_FALSE(of.field->isArray);
        EXPECT_EQ(c.section, of.section);
        // The row of its section carries the value the exports read for that field.
        const HistoryRow row =
            MakeHistoryRow(c.section, record, product(), QStringLiteral("COM1"), QString());
        const auto value = std::find_if(row.values.begin(), row.values.end(), [&](const HistoryValue &v) {
            return v.name == QLatin1String(c.name);
        });
        ASSERT_NE(value, row.values.end());
        EXPECT_EQ(value->value, double(of.field->floats(record)[0]));
    }
    EXPECT_GT(scalars, 0);
}

TEST_P(HistoryResults, EveryCompletedTestBecomesOneRowWithTheScalarsOfItsSection)
{
    const TestRecord record = filledRecord();
    // ISO text in UTC has a fixed width here, so comparing strings compares times; recorded_at
    // must lie between before and after.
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
        // The empty verdict handed in for the other sections is stored as NULL, not as empty text.
        if (section == SectionInput)
            EXPECT_EQ(at("verdict").toString(), "FAIL: PF 0.60 < 0.90");
        else
            EXPECT_TRUE(at("verdict").isNull());
        // Each row fills only the scalar columns of its own section: an input row has the input
        // values and NULL in every other scalar column.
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
    // The history follows what the open document holds: the newest input result takes the place of
    // the one before, and a save gives its path to the rows held then. Here those are output and
    // input, first with a.vlk and then with b.vlk.
    history.documentSaved(QStringLiteral("/bench/a.vlk"));
    // Save As: the same results are in the new file as well.
    history.documentSaved(QStringLiteral("/bench/b.vlk"));
    // New: the rows of the next product are another document's.
    history.documentReplaced();
    // After the replacement only this row belongs to the document, so saving c.vlk leaves the
    // b.vlk rows as they are.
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

TEST_P(HistoryResults, AnOlderSchemaIsUpgradedInPlaceAndANewerOneIsLeftAsItIs)
{
    const struct {
        int start;
        int after;
    } cases[] = {
        {0, kHistorySchemaVersion}, {1, kHistorySchemaVersion}, {2, kHistorySchemaVersion}, {99, 99}};
    // 0 stands for a database with no tables, 1 and 2 for older schemas and 99 for one newer than
    // the program, whose version number has to stay.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        {
            // The database as an older program (or none, or a newer one) left it.
            HistoryDatabase db(backend.settings, QStringLiteral("old"));
            QString error;
            ASSERT_TRUE(db.open(&error, 0)) << error.toStdString();
            QSqlQuery q(db.connection());
            q.exec("DROP TABLE results");
            q.exec("DROP TABLE history_schema");
            if (c.start > 0) {
                // The tables are built only up to the version asked for. For 99 that is the
                // current version, and the number alone is raised to 99 afterwards.
                ASSERT_TRUE(db.open(&error, std::min(c.start, kHistorySchemaVersion))) << error.toStdString();
                ASSERT_TRUE(q.exec("INSERT INTO results (uid, recorded_at, kind, product_number, \"Vrms\") "
                                   "VALUES ('old-row', '2024-01-02T03:04:05.000Z', 'input', 7, 219.5)"));
                if (c.start > kHistorySchemaVersion) {
                    ASSERT_TRUE(
                        q.exec(QStringLiteral("UPDATE history_schema SET version = %1").arg(c.start)));
                }
            }
        }
        {
            ResultsHistory history(options());
            history.recordTest(SectionOutput, filledRecord(), product(), "COM1");
            ASSERT_TRUE(history.waitUntilIdle(20000));
            EXPECT_FALSE(history.failing());
        }
        EXPECT_EQ(backend.value("SELECT MAX(version) FROM history_schema").toInt(), c.after);
        EXPECT_EQ(backend.value("SELECT COUNT(*) FROM history_schema").toInt(), 1);
        // The new row must be able to use Vlrms even when the table began at version 1; the old
        // row has NULL there.
        EXPECT_EQ(count(QStringLiteral("WHERE kind = 'output' AND \"Vlrms\" IS NOT NULL")), 1);
        if (c.start > 0) {
            const auto old = backend.rows(
                "SELECT recorded_at, product_number, \"Vrms\", \"Vlrms\" FROM results WHERE uid = 'old-row'");
            ASSERT_EQ(old.size(), 1u);
            EXPECT_EQ(old[0][0].toString(), "2024-01-02T03:04:05.000Z");
            EXPECT_EQ(old[0][1].toInt(), 7);
            EXPECT_EQ(old[0][2].toDouble(), 219.5);
            EXPECT_TRUE(old[0][3].isNull());
        }
    }
}

TEST_P(HistoryResults, AFailedDatabaseKeepsTheRowsAndWritesEachOnceWhenItIsBack)
{
    QString error;
    {
        // The tables are made while the database still works, so what fails later is the writing
        // of rows and not the first setup.
        HistoryDatabase db(backend.settings, QStringLiteral("make"));
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
    }
    // SQLite: another program holds the file locked. PostgreSQL: the server is down.
    std::unique_ptr<HistoryDatabase> locker;
    if (GetParam() == Backend::Sqlite) {
        locker = std::make_unique<HistoryDatabase>(backend.settings, QStringLiteral("locker"));
        ASSERT_TRUE(locker->open(&error));
        // The transaction stays open until the COMMIT further down, so the history's writes meet a
        // locked database for as long as the test wants.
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
    // Idle does not mean written to the database: the wait also succeeds when the entries are in
    // the queue and only a retry is left.
    ASSERT_TRUE(history.waitUntilIdle(20000));
    EXPECT_TRUE(history.failing());
    const HistoryQueue queue(backend.settings.queuePath());
    EXPECT_EQ(queue.read().size(), 4u);
    // More tests while it is down: still said only once.
    uids << history.recordTest(SectionInput, filledRecord(), product(103), "COM1");
    ASSERT_TRUE(history.waitUntilIdle(20000));
    // The condition is never true, so this runs the event loop for the full 300 ms. With retries
    // set to 50 ms there is time for several failed attempts, and a repeated notice would show.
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
    // The 4 counts results: three rows before the first wait and one after it. The document path
    // is written too but not counted.
    EXPECT_EQ(notices.texts[1], QStringLiteral("测试结果历史记录已恢复，已补写 4 条保存在本机的结果。"));
    EXPECT_EQ(count(), 4);
    expectEachRowOnce();
    for (const QString &uid : uids)
        EXPECT_EQ(count(QStringLiteral("WHERE uid = '%1'").arg(uid)), 1);
    // Only the third test was the document's input result at the time of the save, so it carries
    // the path.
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
    // Filling the queue before any history exists makes the history start with leftovers, as after
    // a restart.
    ASSERT_TRUE(queue.append({a, b, path}, &error));

    ResultsHistory::Options killed = options();
    // _Exit ends the process without destructors or exit handlers, so nothing gets a chance to
    // tidy the queue on the way out.
    killed.afterQueueWritten = [] { std::_Exit(7); };
    // The statement runs in a child process. Code 7 proves that the hook was reached; a history
    // that became idle without calling it would end with 0 and fail the test.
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
        // The second run finds the same three entries. Their rows are already in the table, so it
        // must not add them again, yet it still has to empty the queue.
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
    // The refused row stands between two good ones, so the test covers rows before and after it: a
    // batch that failed as a whole would hold back both.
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
    // The refused row moves to a file of its own in the queue's format, so HistoryQueue can read
    // it, and it is gone from the queue.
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
    // The total runs across the cases, as the table is kept between them: 1 while held and 3 after
    // the first case, 4 and 6 for the second, 7 and 9 for the third.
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
            // EndOfHistory has no branch here: the history is destroyed at the end of the block,
            // and that must write the held rows.
            if (c.how == LetGo::Release) {
                history.releaseWriter();
                ASSERT_TRUE(testsupport::processEventsUntil([&] { return count() == expected; }));
            } else if (c.how == LetGo::WaitUntilIdle) {
                // Waiting for idle has to let a held writer go, or the two rows would still be
                // missing from the count below.
                ASSERT_TRUE(history.waitUntilIdle(20000));
            }
        }
        EXPECT_EQ(count(), expected);
    }
    expectEachRowOnce();
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryResults, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

TEST(HistoryKeeping, RowsThatNothingCanKeepWaitInMemoryUntilTheFolderIsBack)
{
    g_appDir = testsupport::binDir();
    // This test has no fixture, so it sets the globals itself; 1 selects the English notices.
    g_english = 1;
    QTemporaryDir tmp;
    // A file where the data folder should be: neither the database nor the queue can be made.
    const QString blocker = tmp.path() + "/data";
    ASSERT_TRUE(testsupport::writeFile(blocker, "not a folder"));
    ResultsHistory::Options o;
    // A folder cannot be made below a plain file, so opening the database and writing the queue
    // both fail until the file is removed.
    o.settings.dataFolder = blocker + "/Orvalt";
    o.retryMs = 50;
    RecordedNotices notices;
    ResultsHistory history(o);
    history.setNotices(&notices);
    history.recordTest(SectionInput, filledRecord(), product(1), "COM1");
    history.recordTest(SectionInput, filledRecord(), product(2), "COM1");
    ASSERT_TRUE(history.waitUntilIdle(20000));
    // Two notices are due, one for the database and one for the queue file; from then on the rows
    // exist only in memory.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return notices.texts.size() >= 2; }));
    EXPECT_TRUE(history.failing());
    EXPECT_TRUE(notices.texts[0].startsWith("The results history cannot be written ("))
        << notices.texts[0].toStdString();
    EXPECT_TRUE(notices.texts[1].contains("cannot be kept on this computer either"))
        << notices.texts[1].toStdString();

    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !history.failing(); }));
    ASSERT_TRUE(history.waitUntilIdle(20000));
    HistoryBackend probe;
    probe.settings = o.settings;
    EXPECT_EQ(probe.value("SELECT COUNT(*) FROM results").toInt(), 2);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return notices.texts.size() == 3; }));
    EXPECT_EQ(notices.texts[2], "The results history can be written again; 2 kept results were added.");
    g_english = 0;
}

} // namespace
