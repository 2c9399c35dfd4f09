/*
 * Checks the queue file that holds history entries one per line, then the making of rows, the
 * calibration checksum and the reading of the settings. The queue tests append entries or raw
 * lines to a file in a temporary folder and read it back, so they cover what is on disk. Full-disk
 * failures come from a replacement for the file write calls that is in place for one scope. The
 * password test changes the process environment and unsets the variable at its end.
 */
#include "history/HistoryQueue.h"
#include "history/HistoryRow.h"
#include "history/HistorySettings.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "record/ProductRecord.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace {

HistoryEntry entry(int number)
{
    TestRecord record;
    // 220.25 and 0.5 are exact in binary, so the values can be compared for equality after their
    // trip through the file.
    record.Vrms = 220.25f;
    record.Arms = 0.5f;
    ProductRecord product;
    product.number = number;
    // A comma, quotes, a line break and non-ASCII letters in one text: a raw line break would
    // split the entry over two lines of the queue.
    product.type = QStringLiteral("型号,\"A\"\n2");
    HistoryEntry e;
    e.row = MakeHistoryRow(SectionInput, record, product, QStringLiteral("COM2"), QStringLiteral("abc"));
    e.row.verdict = QStringLiteral("FAIL: H3 34.1 % > 29.4 %");
    return e;
}

TEST(HistoryQueue, KeepsEveryWholeLineAndSkipsATornOneWithoutSpoilingTheNext)
{
    QTemporaryDir dir;
    HistoryQueue queue(dir.path() + "/q.jsonl");
    QString error;
    HistoryEntry path;
    path.type = HistoryEntry::Type::DocumentPath;
    path.path = QStringLiteral("/bench/文档.vlk");
    path.uids = {QStringLiteral("u1"), QStringLiteral("u2")};
    ASSERT_TRUE(queue.append({entry(1), path}, &error)) << error.toStdString();
    // A program killed half-way through a line.
    QFile file(queue.path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The fragment has no line end, so the next append has to start a new line; otherwise entry 3
    // would be glued to it and lost with it.
    file.write(R"({"entry":"row","uid":"torn","kind":"inp)");
    file.close();
    ASSERT_TRUE(queue.append({entry(3)}, &error));

    const std::vector<HistoryEntry> read = queue.read();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].row.productNumber, 1);
    EXPECT_EQ(read[0].row.productType, QStringLiteral("型号,\"A\"\n2"));
    EXPECT_EQ(read[0].row.port, "COM2");
    EXPECT_EQ(read[0].row.calibration, "abc");
    EXPECT_EQ(read[0].row.verdict, "FAIL: H3 34.1 % > 29.4 %");
    // The count follows the values MakeHistoryRow gives an input row; a new value there has to be
    // counted here too.
    ASSERT_EQ(read[0].row.values.size(), 9u);
    std::map<QString, float> values;
    for (const HistoryValue &v : read[0].row.values)
        values[v.name] = float(v.value);
    EXPECT_EQ(values["vrms"], 220.25f);
    EXPECT_EQ(values["arms"], 0.5f);
    EXPECT_EQ(read[1].type, HistoryEntry::Type::DocumentPath);
    EXPECT_EQ(read[1].path, path.path);
    EXPECT_EQ(read[1].uids, path.uids);
    EXPECT_EQ(read[2].row.productNumber, 3);

    EXPECT_TRUE(queue.clear(&error));
    EXPECT_FALSE(queue.exists());
    EXPECT_TRUE(queue.read().empty());
}

TEST(HistoryQueue, ALineFromElsewhereBecomesNoEntryAndNamesOutsideTheColumnsAreDropped)
{
    const struct {
        const char *line;
        bool entry;
    } cases[] = {
        {R"({"entry":"row","uid":"a","kind":"input","values":{"Vrms":1.5}})", true},
        {R"({"entry":"row","kind":"input"})", false}, // no uid
        {R"({"entry":"delete","uid":"a"})", false},   // not an entry of ours
        {R"(["entry","row"])", false},                // not an object
        {R"({"entry":"row","uid":"b","values":{"Vrms\"; DROP TABLE results; --":1,"Arms":null}})", true},
    };
    QTemporaryDir dir;
    QByteArray lines;
    int expected = 0;
    for (const auto &c : cases) {
        lines += QByteArray(c.line) + '\n';
        // Only the first and last lines count, so two entries are expected and read[1] is the last
        // line.
        expected += c.entry ? 1 : 0;
    }
    ASSERT_TRUE(testsupport::writeFile(dir.path() + "/q.jsonl", lines));
    const std::vector<HistoryEntry> read = HistoryQueue(dir.path() + "/q.jsonl").read();
    ASSERT_EQ(int(read.size()), expected);
    ASSERT_EQ(read[1].row.values.size(), 1u);
    // Under the column's own name, whatever case the line gave.
    EXPECT_EQ(read[1].row.values[0].name, "arms");
    // A JSON null stays in the row as NaN; it is neither dropped nor turned into 0.
    EXPECT_TRUE(std::isnan(read[1].row.values[0].value));
}

// Writes fail after `limit` bytes with the error of a full disk.
class FullDisk : public FileWriteCalls {
public:
    explicit FullDisk(qint64 limit) : left(limit) {}
    ssize_t write(int fd, const char *data, size_t size) override
    {
        if (left <= 0) {
            errno = ENOSPC;
            return -1;
        }
        // A write that crosses the limit is cut short: with 10 bytes left, a request for 500
        // passes on 10, and the next call fails. The caller therefore has to handle both a short
        // count and an error.
        const size_t n = std::min<size_t>(size, size_t(left));
        left -= qint64(n);
        return systemFileWriteCalls().write(fd, data, n);
    }
    int sync(int fd) override { return systemFileWriteCalls().sync(fd); }
    int close(int fd) override { return systemFileWriteCalls().close(fd); }

private:
    qint64 left;
};

TEST(HistoryQueue, AnAppendThatFailsLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    HistoryQueue queue(dir.path() + "/q.jsonl");
    QString error;
    ASSERT_TRUE(queue.append({entry(1)}, &error));
    const QByteArray before = testsupport::readFile(queue.path());
    // 0 fails at once, 10 after a few bytes and 300 further on; what the append writes must exceed
    // 300 bytes, or it would succeed.
    for (qint64 limit : {0, 10, 300}) {
        SCOPED_TRACE(limit);
        FullDisk full(limit);
        // Declared after full, so it is destroyed first at the end of each pass, while the
        // FullDisk it points to still exists.
        ScopedFileWriteCalls scoped(&full);
        EXPECT_FALSE(queue.append({entry(2), entry(3)}, &error));
        EXPECT_EQ(error.toStdString(), "No space left on device");
        EXPECT_EQ(testsupport::readFile(queue.path()), before);
    }
    ASSERT_EQ(queue.read().size(), 1u);
}

TEST(HistoryRow, RowsCarryANewUidAndTextsADatabaseTakes)
{
    TestRecord record;
    ProductRecord product;
    // The length 4 keeps the zero byte, where a plain literal would end at T8. PostgreSQL text
    // cannot hold that byte, so the row has to drop it and keep T8X.
    product.type = QString::fromUtf8("T8\0X", 4);
    const HistoryRow a = MakeHistoryRow(SectionOutput, record, product, "COM1", "");
    const HistoryRow b = MakeHistoryRow(SectionOutput, record, product, "COM1", "");
    EXPECT_NE(a.uid, b.uid);
    EXPECT_EQ(a.kind, "output");
    EXPECT_EQ(a.productType, "T8X");
    for (const HistoryValue &v : a.values)
        EXPECT_EQ(FindHistoryColumn(v.name)->section, SectionOutput) << v.name.toStdString();
}

TEST(HistoryRow, CalibrationChecksumFollowsEveryByteOfTheThreeFiles)
{
    QTemporaryDir dir;
    const QString d = dir.path() + '/';
    const auto write = [&](const char *name, const QByteArray &bytes) {
        ASSERT_TRUE(testsupport::writeFile(d + name, bytes));
    };
    write("dat1.dat", "0.25 0.001");
    write("dat2.dat", "0.2");
    write("dat3.dat", "0.5");
    const QString original = CalibrationChecksum(d);
    EXPECT_EQ(original.size(), 64);
    EXPECT_EQ(CalibrationChecksum(d), original);
    write("dat3.dat", "0.6");
    const QString changed = CalibrationChecksum(d);
    EXPECT_NE(changed, original);
    write("dat3.dat", "");
    const QString empty = CalibrationChecksum(d);
    ASSERT_TRUE(QFile::remove(d + "dat3.dat"));
    const QString missing = CalibrationChecksum(d);
    EXPECT_NE(empty, missing);
    EXPECT_NE(empty, changed);
    // The same bytes moved from one file to the next are another calibration.
    write("dat1.dat", "0.25");
    // Joined end to end, the first two files still read 0.25 0.0010.2 as before, so a checksum
    // over the joined bytes alone would not change. The third file is still absent, which is why
    // the result is compared with missing.
    write("dat2.dat", " 0.0010.2");
    EXPECT_NE(CalibrationChecksum(d), missing);
}

TEST(HistorySettings, TheHistorySectionChoosesTheDatabaseAndHoldsNoPassword)
{
    MemorySettingsStore store;
    HistorySettings none = ReadHistorySettings(store);
    EXPECT_TRUE(none.isSqlite());
    EXPECT_TRUE(none.sqlitePath().endsWith("/history.sqlite"));
    EXPECT_TRUE(none.queuePath().startsWith(none.dataFolder + '/'));

    store.writeText("History", "driver", "qpsql");
    store.writeText("History", "host", "db.plant");
    store.writeInt("History", "port", 6543);
    store.writeText("History", "user", "bench7");
    // This stored password must have no effect: HistoryPassword below stays empty until the
    // environment variable is set.
    store.writeText("History", "password", "from-the-file");
    const HistorySettings plant = ReadHistorySettings(store);
    EXPECT_TRUE(plant.isPostgres());
    EXPECT_EQ(plant.host, "db.plant");
    EXPECT_EQ(plant.port, 6543);
    EXPECT_EQ(plant.databaseName(), "orvalt");
    EXPECT_EQ(plant.user, "bench7");

    // The password comes from the environment only, and is blanked in every text shown.
    qunsetenv(kHistoryPasswordVariable);
    EXPECT_EQ(HistoryPassword(), "");
    qputenv(kHistoryPasswordVariable, "s3cret");
    EXPECT_EQ(HistoryPassword(), "s3cret");
    EXPECT_EQ(WithoutHistoryPassword("auth for s3cret failed"), "auth for **** failed");
    qunsetenv(kHistoryPasswordVariable);
}

} // namespace
