/*
 * Tests the history table and its CSV export against real databases, most of them once on SQLite
 * and once on PostgreSQL. Entries are built from short rows, written through HistoryDatabase, and
 * read back through HistoryTableModel, which searches and reads pages asynchronously. The helpers
 * therefore wait for a search or a page before they look at a cell. The fixture fills five rows;
 * tests that need more add them under a product type of their own and filter by it.
 */
#include "history/HistoryCsv.h"
#include "history/HistoryTableModel.h"
#include "platform/Language.h"
#include "tests/support/HistoryBackend.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace {

// A short form of an entry. The sample rows are chosen for their edges: r2 and r3 lie forty
// minutes apart across local midnight, r2 has no voltage, and the type of r5 holds a comma, quotes
// and a line break to try the CSV quoting.
struct Row {
    const char *uid;
    const char *localTime; // the bench's own clock
    const char *kind;
    const char *type;
    int number;
    double vrms; // NAN: no value
    const char *document;
};

// clang-format off
const Row kRows[] = {
    {"r1", "2025-03-01 08:00:00", "input", "A", 1, 220.5, "/bench/1.vlk"},
    {"r2", "2025-03-01 23:30:00", "output", "A", 2, NAN, ""},
    {"r3", "2025-03-02 00:10:00", "input", "B", 1, 219.0, ""},
    {"r4", "2025-03-03 12:00:00", "input", "A", 1, 221.0, ""},
    {"r5", "2025-03-05 09:00:00", "input", "B,\"x\"\n", 3, 218.0, ""},
};
// clang-format on

// The uid of a row of the table: PostgreSQL keeps uids as uuids. Names of the same length keep
// their order, so that rows of equal values keep theirs.
QString uidOf(const QString &name)
{
    return QStringLiteral("00000000-0000-4000-8000-%1")
        .arg(QString::fromLatin1(name.toLatin1().toHex()), 12, QLatin1Char('0'));
}

// Reads the text in the machine's own time zone. Stored and expected times both pass through here,
// so the tests hold in whatever zone they run.
QString utc(const char *local)
{
    return QDateTime::fromString(QString::fromLatin1(local), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toUTC()
        .toString(Qt::ISODateWithMs);
}

// A search, waited for.
bool search(HistoryTableModel &model, const HistoryFilter &filter, QString *error)
{
    // select() only starts the search, so the rows may be looked at only after the wait below.
    model.select(filter);
    const bool ok = model.waitUntilSearched();
    *error = model.lastError();
    return ok;
}

// A cell's text once its page is read, the view scrolled down to it.
QString cell(HistoryTableModel &model, int row, int column)
{
    // Only makes the view's rows grow; the values of the pages passed over are not read. The loop
    // also ends when there is nothing more to fetch.
    while (row >= model.rowCount() && model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    // The result is ignored on purpose: if the page cannot be read the cell is simply empty, and
    // the test of the stopped server relies on that.
    model.waitForRows(row, 1);
    return model.index(row, column).data().toString();
}

HistoryEntry entryOf(const Row &r)
{
    HistoryEntry e;
    e.row.uid = uidOf(QString::fromLatin1(r.uid));
    e.row.recordedAt = utc(r.localTime);
    e.row.kind = r.kind;
    e.row.productType = QString::fromUtf8(r.type);
    e.row.productNumber = r.number;
    e.row.manufacturer = "Kestrum";
    e.row.inspector = QStringLiteral("王工");
    e.row.port = "COM1";
    e.row.device = "/dev/ttyS0";
    e.row.bench = "bench1";
    e.row.calibration = "abc";
    e.row.documentPath = r.document;
    // Covers the forms a verdict can take: passed, failed with reasons, not judged, and, for the
    // other rows, none at all.
    e.row.verdict = QLatin1String(r.uid) == QLatin1String("r1") ? QStringLiteral("PASS")
                    : QLatin1String(r.uid) == QLatin1String("r2")
                        ? QStringLiteral("FAIL: PF 0.60 < 0.90; H3 90.4 % > 18.1 %")
                    : QLatin1String(r.uid) == QLatin1String("r4")
                        ? QStringLiteral("NOT JUDGED: the limits file cannot be used")
                        : QString();
    // An output row gets no vrms entry at all, while an input row may carry NAN. Both must show as
    // an empty cell.
    if (QLatin1String(r.kind) == QLatin1String("input"))
        e.row.values.push_back({"vrms", r.vrms});
    return e;
}

class HistoryModel : public HistoryBackendTest {
protected:
    void SetUp() override
    {
        HistoryBackendTest::SetUp();
        // A skip in the base class returns only from its own SetUp, so without this check the code
        // below would go on with no database.
        if (IsSkipped())
            return;
        g_english = 0;
        std::vector<HistoryEntry> entries;
        for (const Row &r : kRows)
            entries.push_back(entryOf(r));
        HistoryDatabase db(backend.settings, "fill");
        const HistoryDatabase::WriteResult written = db.write(entries);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
    }
    std::vector<std::string> uids(HistoryTableModel &model)
    {
        std::vector<std::string> out;
        const int column = HistoryColumnIndex("uid");
        std::map<QString, std::string> names;
        for (const Row &r : kRows)
            names[uidOf(QString::fromLatin1(r.uid))] = r.uid;
        // Covers only the rows the model has handed out so far, which is enough for the five
        // sample rows. A uid that is not among them is returned as it is, so a mismatch shows
        // which row it was.
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString uid = cell(model, row, column);
            out.push_back(names.count(uid) ? names[uid] : uid.toStdString());
        }
        return out;
    }
};

using Uids = std::vector<std::string>;

TEST_P(HistoryModel, TheFilterFindsUnitsByTypeNumberAndDay)
{
    const auto day = [](int d) { return QDate(2025, 3, d); };
    const struct {
        const char *type;
        int number; // 0: any
        // A null date leaves that end open. Both days are included and counted in local time: up
        // to 1 March finds r2 at 23:30, and from 2 March finds r3 at 00:10.
        QDate from, to;
        // The order is checked as well: without a sort, the newest row comes first.
        Uids expected;
    } cases[] = {
        {"", 0, {}, {}, {"r5", "r4", "r3", "r2", "r1"}},
        {"A", 0, {}, {}, {"r4", "r2", "r1"}},
        {"A", 1, {}, {}, {"r4", "r1"}},
        {"", 1, {}, {}, {"r4", "r3", "r1"}},
        {"", 0, day(2), {}, {"r5", "r4", "r3"}},
        {"", 0, {}, day(1), {"r2", "r1"}},
        {"", 0, day(2), day(3), {"r4", "r3"}},
        {"B,\"x\"\n", 0, {}, {}, {"r5"}},
        {"C", 0, {}, {}, {}},
    };
    HistoryTableModel model(backend.settings);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.number));
        HistoryFilter f;
        f.productType = QString::fromUtf8(c.type);
        f.hasNumber = c.number != 0;
        f.productNumber = c.number;
        f.from = c.from;
        f.to = c.to;
        QString error;
        ASSERT_TRUE(search(model, f, &error)) << error.toStdString();
        EXPECT_EQ(uids(model), c.expected);
    }
}

TEST_P(HistoryModel, AnyColumnSortsBothWaysWithEmptyValuesLast)
{
    HistoryTableModel model(backend.settings);
    QString error;
    ASSERT_TRUE(search(model, {}, &error)) << error.toStdString();
    const int vrms = HistoryColumnIndex("vrms");
    const int number = HistoryColumnIndex("product_number");
    const struct {
        int column;
        Qt::SortOrder order;
        // Rows without a value stay last in both directions, so r2 ends both vrms orders. Equal
        // values fall back to the uid: r1, r3 and r4 all have number 1 and keep that order before
        // r2 with number 2.
        Uids expected;
    } cases[] = {
        {vrms, Qt::AscendingOrder, {"r5", "r3", "r1", "r4", "r2"}},
        {vrms, Qt::DescendingOrder, {"r4", "r1", "r3", "r5", "r2"}},
        {number, Qt::AscendingOrder, {"r1", "r3", "r4", "r2", "r5"}},
        {HistoryColumnIndex("document_path"), Qt::AscendingOrder, {"r1", "r2", "r3", "r4", "r5"}},
        {HistoryColumnIndex("recorded_at"), Qt::AscendingOrder, {"r1", "r2", "r3", "r4", "r5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(HistoryColumns()[std::size_t(c.column)].name);
        model.sort(c.column, c.order);
        ASSERT_TRUE(model.waitUntilSearched());
        EXPECT_EQ(uids(model), c.expected);
    }
    // What the window shows: the local time, the kind in words, a number as the record held it.
    model.sort(HistoryColumnIndex("recorded_at"), Qt::AscendingOrder);
    // data() does not wait for a page, so the rows read directly below must have arrived first.
    ASSERT_TRUE(model.waitForRows(0, 2));
    EXPECT_EQ(model.index(0, HistoryColumnIndex("recorded_at")).data().toString(), "2025-03-01 08:00:00");
    EXPECT_EQ(model.index(0, HistoryColumnIndex("recorded_at")).data(Qt::ToolTipRole).toString(),
              utc("2025-03-01 08:00:00"));
    EXPECT_EQ(model.index(1, HistoryColumnIndex("kind")).data().toString(), QStringLiteral("输出特性"));
    // The verdict in the window's language; the tip and the export keep the stored words.
    const int verdict = HistoryColumnIndex("verdict");
    EXPECT_EQ(model.index(0, verdict).data().toString(), QStringLiteral("合格"));
    // Only the leading word and the punctuation change with the language; the measured values and
    // limits stay as stored.
    EXPECT_EQ(model.index(1, verdict).data().toString(),
              QStringLiteral("不合格：PF 0.60 < 0.90；H3 90.4 % > 18.1 %"));
    EXPECT_EQ(model.index(1, verdict).data(Qt::ToolTipRole).toString(),
              QStringLiteral("FAIL: PF 0.60 < 0.90; H3 90.4 % > 18.1 %"));
    EXPECT_EQ(model.index(2, verdict).data().toString(), QString());
    EXPECT_EQ(model.index(3, verdict).data().toString(),
              QStringLiteral("未判定：the limits file cannot be used"));
    EXPECT_EQ(cell(model, 0, vrms), "220.5");
    EXPECT_EQ(cell(model, 1, vrms), "");
    EXPECT_EQ(model.documentPath(0), "/bench/1.vlk");
    EXPECT_EQ(model.documentPath(1), "");
    EXPECT_EQ(model.headerData(vrms, Qt::Horizontal).toString(), "Vrms");
    EXPECT_EQ(model.headerData(number, Qt::Horizontal).toString(), QStringLiteral("产品编号"));
}

TEST_P(HistoryModel, RowsAreReadAPageAtATimeWhenTheyAreShown)
{
    std::vector<HistoryEntry> many;
    for (int i = 0; i < 1000; ++i) {
        Row r{"", "2025-04-01 10:00:00", "input", "M", i, 200.0 + i, ""};
        HistoryEntry e = entryOf(r);
        // Four digits with leading zeros keep the names equally long, so the order of the uids is
        // the order of the numbers.
        e.row.uid = uidOf(QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')));
        many.push_back(e);
    }
    {
        HistoryDatabase db(backend.settings, "fill-more");
        ASSERT_TRUE(db.write(many).ok);
    }
    HistoryTableModel model(backend.settings);
    HistoryFilter f;
    f.productType = "M";
    QString error;
    ASSERT_TRUE(search(model, f, &error)) << error.toStdString();
    model.sort(HistoryColumnIndex("product_number"), Qt::AscendingOrder);
    ASSERT_TRUE(model.waitUntilSearched());
    EXPECT_EQ(model.totalRows(), 1000);
    // The view gets two pages at first, and a page more each time it reaches the end.
    EXPECT_EQ(model.rowCount(), 2 * HistoryTableModel::kPageRows);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.pagesRead(), 0);
    const int vrms = HistoryColumnIndex("vrms");
    // Sorted by number, row n holds 200 + n volts, so row 550 shows 750. Getting there reads one
    // page, not all those before it. Row 599 lies on the same page, and row 600 begins the next
    // one.
    EXPECT_EQ(cell(model, 550, vrms), "750");
    EXPECT_EQ(cell(model, 599, vrms), "799");
    EXPECT_EQ(model.pagesRead(), 1);
    EXPECT_EQ(cell(model, 600, vrms), "800");
    EXPECT_EQ(model.pagesRead(), 2);
}

TEST_P(HistoryModel, PagesFoundFromTheirNeighboursKeepTheOrderAcrossTiesAndEmptyValues)
{
    // Many equal values and empty ones, over several pages read out of order.
    std::vector<HistoryEntry> many;
    struct Expected {
        double vrms;
        QString uid;
    };
    std::vector<Expected> expected;
    for (int i = 0; i < 350; ++i) {
        // Every seventh row is empty, 50 in all, and the other 300 share the values 0 to 4, 60
        // rows to each. Page borders therefore fall within runs of equal values, where only the
        // uid can settle the order.
        Row r{"", "2025-04-01 10:00:00", "input", "K", i, i % 7 == 0 ? NAN : double(i % 5), ""};
        HistoryEntry e = entryOf(r);
        e.row.uid = uidOf(QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0')));
        many.push_back(e);
        expected.push_back({r.vrms, e.row.uid});
    }
    {
        HistoryDatabase db(backend.settings, "fill-keyset");
        ASSERT_TRUE(db.write(many).ok);
    }
    HistoryTableModel model(backend.settings);
    HistoryFilter f;
    f.productType = "K";
    QString error;
    ASSERT_TRUE(search(model, f, &error)) << error.toStdString();
    const int vrms = HistoryColumnIndex("vrms"), uid = HistoryColumnIndex("uid");
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        SCOPED_TRACE(order);
        std::sort(expected.begin(), expected.end(), [&](const Expected &a, const Expected &b) {
            // NAN has to be dealt with before values are compared, since every comparison with it
            // is false and std::sort would get no consistent order. Exactly one empty value puts
            // that row last, whatever the direction.
            if (std::isnan(a.vrms) != std::isnan(b.vrms))
                return std::isnan(b.vrms);
            if (!std::isnan(a.vrms) && a.vrms != b.vrms)
                return order == Qt::AscendingOrder ? a.vrms < b.vrms : a.vrms > b.vrms;
            // The tie-break turns round with the sort direction, also among the empty values,
            // though these stay at the end.
            return order == Qt::AscendingOrder ? a.uid < b.uid : a.uid > b.uid;
        });
        model.sort(vrms, order);
        ASSERT_TRUE(model.waitUntilSearched());
        ASSERT_EQ(model.totalRows(), 350);
        // Jumps to a far page first, then back to the start, then to a page beside one already
        // read, and last to the one between two read pages.
        for (int page : {3, 0, 2, 1}) {
            for (int row = page * HistoryTableModel::kPageRows;
                 row < std::min(350, (page + 1) * HistoryTableModel::kPageRows); ++row)
                ASSERT_EQ(cell(model, row, uid), expected[std::size_t(row)].uid) << row;
        }
    }
}

TEST_P(HistoryModel, ExportWritesTheRowsShownWithTheStoredValues)
{
    HistoryTableModel model(backend.settings);
    HistoryFilter f;
    f.productType = QString::fromUtf8("B,\"x\"\n");
    QString error;
    ASSERT_TRUE(search(model, f, &error));
    QByteArray header;
    int scalars = 0;
    for (const HistoryColumn &c : HistoryColumns()) {
        header += (header.isEmpty() ? "" : ",") + QByteArray(c.name);
        // The run of empty fields in the expected line is as long as the number of scalar columns,
        // so the test need not know how many there are.
        scalars += c.isScalar() ? 1 : 0;
    }
    // The type has a comma, quotes and a line break, so it is put in quotes and its own quotes are
    // doubled. Its line break stays a plain newline, while the records end in a carriage return
    // and a newline.
    const QByteArray line = utc("2025-03-05 09:00:00").toLatin1() +
                            ",input,,,\"B,\"\"x\"\"\n\",3,,Kestrum,王工,,COM1,/dev/ttyS0,bench1,,218" +
                            QByteArray(scalars, ',') + ",0,,,,abc,,," + uidOf("r5").toLatin1();
    EXPECT_EQ(HistoryCsv(model).toStdString(), (header + "\r\n" + line + "\r\n").toStdString());
}

TEST_P(HistoryModel, ExportedTextsRunNoFormulaInASpreadsheet)
{
    // The voltage is negative to show that a leading minus alone is no reason for an apostrophe:
    // -1.5 is a number, and the bench -7 is a text that reads as one. The inspector -2+3 starts
    // the same way but is an expression, so it gets one.
    HistoryEntry e = entryOf({"r6", "2025-03-06 10:00:00", "input", "=cmd|' /C calc'!A0", 4, -1.5, ""});
    e.row.manufacturer = QStringLiteral("@SUM(1+1)");
    e.row.inspector = QStringLiteral("-2+3");
    e.row.bench = QStringLiteral("-7");
    {
        HistoryDatabase db(backend.settings, "fill-formula");
        ASSERT_TRUE(db.write({e}).ok);
    }
    HistoryTableModel model(backend.settings);
    HistoryFilter f;
    f.productType = e.row.productType;
    QString error;
    ASSERT_TRUE(search(model, f, &error)) << error.toStdString();
    ASSERT_EQ(model.rowCount(), 1);
    // The texts get their apostrophe; a text that is a plain number and the numbers stay as they are.
    const QByteArray csv = HistoryCsv(model);
    EXPECT_TRUE(csv.contains(",input,,,'=cmd|' /C calc'!A0,4,,'@SUM(1+1),'-2+3,,COM1,/dev/ttyS0,-7,,-1.5,"))
        << csv.toStdString();
}

// Stands outside the parameterized suite because it needs a server that can be stopped and started
// again, so it fills its own rows.
TEST(HistoryModelServer, AServerThatGoesAwayCostsTheWindowOneWaitAndIsSaidOnce)
{
    HistoryBackend backend;
    QString why;
    if (!backend.start(Backend::Postgres, &why))
        GTEST_SKIP() << "PostgreSQL server could not be started: " << why.toStdString();
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 500; ++i) {
        Row r{"", "2025-04-01 10:00:00", "input", "M", i, 200.0 + i, ""};
        HistoryEntry e = entryOf(r);
        e.row.uid = uidOf(QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')));
        entries.push_back(e);
    }
    {
        HistoryDatabase db(backend.settings, "fill");
        ASSERT_TRUE(db.write(entries).ok);
    }
    HistoryTableModel model(backend.settings);
    QStringList failures;
    QObject::connect(&model, &HistoryTableModel::readFailed, [&](const QString &e) { failures << e; });
    QString error;
    ASSERT_TRUE(search(model, {}, &error));
    const int vrms = HistoryColumnIndex("vrms");
    EXPECT_FALSE(cell(model, 0, vrms).isEmpty());
    ASSERT_TRUE(backend.server->stop());
    // Reads 58 cells spread over the pages not yet loaded. If each one tried the stopped server
    // again, each would cost a wait of its own.
    for (int row = 100; row < 500; row += 7)
        EXPECT_EQ(cell(model, row, vrms), "");
    // The first page came with the search; one more asked for in vain, and no more.
    EXPECT_EQ(model.pagesRead(), 1);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !failures.isEmpty(); }, 5000));
    // The condition is never true, so this handles events for the full 100 ms and gives a second
    // failure signal the time to arrive before the count.
    testsupport::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(failures.size(), 1);
    // Back again, the next search reads again.
    ASSERT_TRUE(backend.server->restart());
    ASSERT_TRUE(search(model, {}, &error)) << error.toStdString();
    // Row 300 was among the range that read empty while the server was down, so the new search
    // must also have lifted the block on reading.
    EXPECT_FALSE(cell(model, 300, vrms).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryModel, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

} // namespace
