/*
 * Works the history window as a user would: typing filters, clicking headers, double-clicking
 * rows, exporting, and opening it on a server that stays silent. Rows are read on a separate
 * thread, so after each search or sort the tests call settle() before they look at the model.
 * Status texts are compared word for word, which makes the global language flag part of each
 * test's set-up. The last test needs no stored history: it makes its own listening socket and
 * measures how long the window's event loop stands still.
 */
#include "history/HistoryCsv.h"
#include "history/ui/HistoryWindow.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "tests/support/HistoryBackend.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Three results in an SQLite history, with the Chinese texts switched on, and a list of the
// documents that the window asked to open.
class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests expect Chinese texts unless they set the flag to 1 themselves; TearDown() sets
        // it back to 0 for whatever runs next.
        g_english = 0;
        QString why;
        ASSERT_TRUE(backend.start(Backend::Sqlite, &why));
        std::vector<HistoryEntry> entries;
        // Three units of two types on two days; the second was saved in a document.
        const struct {
            const char *uid, *time, *type;
            int number;
            const char *document;
        } rows[] = {
            {"a", "2025-06-01T01:00:00.000Z", "T5", 10, ""},
            {"b", "2025-06-02T01:00:00.000Z", "T5", 11, "/bench/t5-11.vlk"},
            {"c", "2025-06-02T02:00:00.000Z", "T8", 10, ""},
        };
        // The uids a, b and c identify the rows in later checks. Number 10 occurs under both
        // types, so a search by number alone finds two results.
        for (const auto &r : rows) {
            HistoryEntry e;
            e.row.uid = r.uid;
            e.row.recordedAt = r.time;
            e.row.kind = "input";
            e.row.productType = r.type;
            e.row.productNumber = r.number;
            e.row.documentPath = r.document;
            e.row.values.push_back({"Vrms", 220.0 + r.number});
            entries.push_back(e);
        }
        HistoryDatabase db(backend.settings, "fill");
        ASSERT_TRUE(db.write(entries).ok);
    }
    void TearDown() override { g_english = 0; }

    // Counts rows in the order now shown, so the result depends on the sort. The rectangle is in
    // the viewport's coordinates, which is why the events go to the viewport and not to the table.
    void doubleClickRow(HistoryWindow &w, int row)
    {
        QTableView *view = w.table();
        const QRect cell = view->visualRect(view->model()->index(row, HistoryColumnIndex("product_type")));
        // A double-click is a press, a release and a second press that arrives as a double-click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The window's search and its first rows, read on the reader's thread.
    static void settle(HistoryWindow &w)
    {
        ASSERT_TRUE(w.model().waitForRows(0, HistoryTableModel::kPageRows));
        testsupport::processEventsUntil([&] { return !w.model().waiting(); });
    }

    HistoryBackend backend;
    // Filled by the callback that the tests hand to the window, in the order of the calls.
    std::vector<QString> opened;
};

TEST_F(HistoryWindowTest, TheFilterControlsFindTheUnitsAndSayHowMany)
{
    // Returns true to tell the window that the document was opened.
    HistoryWindow w(backend.settings, [this](const QString &p) {
        opened.push_back(p);
        return true;
    });
    w.show();
    // Until the reader answers, the window says it waits.
    EXPECT_EQ(w.statusLabel()->text(), QStringLiteral("正在等待测试结果历史记录..."));
    settle(w);
    EXPECT_EQ(w.model().rowCount(), 3);
    EXPECT_EQ(w.statusLabel()->text(), QStringLiteral("共 3 条结果"));
    // The types in the history are offered, after an empty "any".
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return w.typeBox()->count() == 3; }));
    EXPECT_EQ(w.typeBox()->itemText(1), "T5");

    w.typeBox()->setCurrentText("T5");
    // Return in the type or number field starts the search, without a call to find(). T5 has two
    // results, and number 11 narrows them to one.
    QTest::keyClick(w.typeBox()->lineEdit(), Qt::Key_Return);
    settle(w);
    EXPECT_EQ(w.model().rowCount(), 2);
    w.numberEdit()->setText("11");
    QTest::keyClick(w.numberEdit(), Qt::Key_Return);
    settle(w);
    EXPECT_EQ(w.model().rowCount(), 1);
    w.typeBox()->setCurrentText("");
    // Number 10 without a type matches a and c; the start date of 2 June then drops a, leaving c.
    w.numberEdit()->setText("10");
    w.fromCheck()->setChecked(true);
    EXPECT_TRUE(w.fromDate()->isEnabled());
    w.fromDate()->setDate(QDate(2025, 6, 2));
    w.find();
    settle(w);
    EXPECT_EQ(w.model().rowCount(), 1);
    EXPECT_EQ(w.model().index(0, HistoryColumnIndex("uid")).data().toString(), "c");
    w.toCheck()->setChecked(true);
    // The end now lies a day before the start. The window is expected to find nothing and say 0
    // results.
    w.toDate()->setDate(QDate(2025, 6, 1));
    w.find();
    settle(w);
    EXPECT_EQ(w.model().rowCount(), 0);
    EXPECT_EQ(w.statusLabel()->text(), QStringLiteral("共 0 条结果"));
}

TEST_F(HistoryWindowTest, AClickOnAHeaderSortsAndADoubleClickOpensTheSavedDocument)
{
    HistoryWindow w(backend.settings, [this](const QString &p) {
        opened.push_back(p);
        return true;
    });
    w.show();
    // The clicks below need real header and cell positions, which exist only once the window is
    // laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QHeaderView *header = w.table()->horizontalHeader();
    const int number = HistoryColumnIndex("product_number");
    // Aims 5 pixels into the section and at half its height, using the section's position in the
    // viewport, which follows scrolling.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(number) + 5, header->height() / 2));
    EXPECT_EQ(w.model().sortColumn(), number);
    // The rows in the new order come from the reader; the window says it waits for them.
    EXPECT_EQ(w.statusLabel()->text(), QStringLiteral("正在等待测试结果历史记录..."));
    // The first click may sort either way; if it gave descending order, a second click on the same
    // header turns it round.
    if (w.model().sortOrder() == Qt::DescendingOrder)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(number) + 5, header->height() / 2));
    ASSERT_EQ(w.model().sortOrder(), Qt::AscendingOrder);
    settle(w);
    const int uid = HistoryColumnIndex("uid");
    // Number 10 twice (in their fixed order), then 11.
    EXPECT_EQ(w.model().index(0, uid).data().toString(), "a");
    EXPECT_EQ(w.model().index(1, uid).data().toString(), "c");
    EXPECT_EQ(w.model().index(2, uid).data().toString(), "b");

    // Row 0 is a, which has no document: the callback must not be called, and the status line
    // gives the reason instead.
    doubleClickRow(w, 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(w.statusLabel()->text(), QStringLiteral("这条结果没有保存在文档中。"));
    // Row 2 is b in this order, the only result with a document path.
    doubleClickRow(w, 2);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "/bench/t5-11.vlk");

    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(shot.save(testsupport::outputDir() + "history_window_zh.png"));
}

TEST_F(HistoryWindowTest, ExportWritesTheRowsShownAndSaysWhereAFailureIs)
{
    g_english = 1;
    // Collects the message boxes so that a test can inspect them and no dialog waits for a click.
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    HistoryWindow w(backend.settings, {});
    EXPECT_EQ(w.windowTitle(), "History");
    w.typeBox()->setCurrentText("T5");
    w.find();
    settle(w);
    const QString path = backend.data.path() + "/out.csv";
    // Stands in for the file dialog and gives the path to write to.
    w.askExportPath = [&] { return path; };
    w.exportButton()->click(); // the button is on a tab, laid out only once shown
    const QByteArray csv = testsupport::readFile(path);
    EXPECT_EQ(csv, HistoryCsv(w.model()));
    // One line end for the header and one for each of the two T5 results.
    EXPECT_EQ(csv.count("\r\n"), 3);
    EXPECT_EQ(w.statusLabel()->text(), "2 results exported to " + path + ".");
    EXPECT_TRUE(sink.boxes.empty());

    // The folder does not exist, so the file cannot be created. The sink was still empty after the
    // good export, so the single box comes from this attempt.
    w.askExportPath = [&] { return backend.data.path() + "/no/such/folder/out.csv"; };
    w.exportButton()->click();
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_TRUE(sink.boxes[0].text.startsWith("Cannot export the results to"))
        << sink.boxes[0].text.toStdString();
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error);
    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(shot.save(testsupport::outputDir() + "history_window_en.png"));
}

// The reader's connection attempt has to run into its time-out without stopping the user
// interface. Three things are checked: the longest stall of the event loop, the waiting text shown
// throughout, and the error text at the end.
TEST(HistoryWindowServer, AServerThatDoesNotAnswerNeverHoldsTheWindowUpAndTheWindowSaysItWaits)
{
    // A server that takes the connection and never says a word: the client waits its time-out.
    // A listening socket that nobody accepts on is one: the system completes the handshake.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    // Zeroed, so the port is 0 and the system picks a free one at bind(). getsockname() then reads
    // back which one it was, and the settings below use it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // The backlog lets connections complete although accept() is never called.
    ASSERT_EQ(::listen(silent, 16), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length), 0);
    QTemporaryDir data;
    HistorySettings settings;
    settings.driver = QStringLiteral("QPSQL");
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = ntohs(address.sin_port);
    settings.dataFolder = data.path();
    QElapsedTimer clock;
    // Started before the window is made, so that opened covers its constructor and show(). A
    // connection made there on the window's own thread would count as a stall.
    clock.start();
    HistoryWindow w(settings, {});
    w.show();
    const qint64 opened = clock.elapsed();
    // The window's own event loop keeps turning while the reader waits for the server.
    qint64 last = clock.elapsed(), longest = opened;
    bool saidWaiting = true;
    // Declared after the variables its handler captures by reference, so it is destroyed before
    // them.
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        // The timer is due every 2 ms, so a much longer gap between two ticks means that the event
        // loop was held up for that time.
        longest = std::max(longest, now - last);
        last = now;
        // Once false, saidWaiting stays false: a single tick with another text during the wait
        // fails the test.
        if (w.model().waiting())
            saidWaiting =
                saidWaiting && w.statusLabel()->text() == QStringLiteral("正在等待测试结果历史记录...");
    });
    tick.start();
    // The condition never holds, so this turns the event loop for the full 1.5 s, well inside the
    // 3 s time-out. The model must therefore still be waiting afterwards.
    testsupport::processEventsUntil([] { return false; }, 1500);
    EXPECT_TRUE(w.model().waiting());
    EXPECT_TRUE(saidWaiting);
    // The fault held the window for the client's whole time-out (3 s); a busy machine may cost
    // a scheduling slice or two.
    EXPECT_LT(longest, 1000) << "the window stood still for " << longest << " ms";
    // Now lets the time-out run its course; the 20 s are an upper bound for a slow machine, and
    // the wait ends as soon as the reader gives up.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !w.model().waiting(); }, 20000));
    EXPECT_TRUE(w.statusLabel()->text().startsWith(QStringLiteral("无法读取测试结果历史记录")))
        << w.statusLabel()->text().toStdString();
    ::close(silent);
}

} // namespace
