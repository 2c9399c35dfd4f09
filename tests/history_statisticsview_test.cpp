/*
 * Drives the statistics tab on an SQLite-style local history and checks what it shows against a
 * direct calculation. The fixture writes forty results and a limits file, then registers a limits
 * store globally, so that store has to be unregistered before it is destroyed. The view computes
 * on a thread of its own; the tests call compute(), turn the event loop until computing() is
 * false, and only then read the labels, table, charts and exports. The second test asks twice in a
 * row and expects the later answer alone.
 */
#include "history/HistoryDatabase.h"
#include "history/HistoryStatistics.h"
#include "history/ui/HistoryWindow.h"
#include "history/ui/StatisticsView.h"
#include "limits/LimitsFile.h"
#include "limits/LimitsStore.h"
#include "platform/Language.h"
#include "tests/support/TestSupport.h"

#include <QAreaSeries>
#include <QChart>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Sets the global language for one test and puts the old value back on leaving, also when an
// ASSERT returns early. The old value is saved in the initializer list, before the body overwrites
// it.
struct EnglishGuard {
    explicit EnglishGuard(int english) : saved(g_english) { g_english = english; }
    ~EnglishGuard() { g_english = saved; }
    int saved;
};

// A history with a run of PF values, one far below the others, and a limits file that sets PF's
// minimum only.
class StatisticsTab : public ::testing::Test {
protected:
    // The order matters: the limits file is written before the store is made on its path, and the
    // store exists before it is registered.
    void SetUp() override
    {
        settings.dataFolder = dir.path();
        HistoryDatabase db(settings, QStringLiteral("statistics-tab-fixture"));
        std::vector<HistoryEntry> entries;
        // One result a minute, each with its own serial, from 06:00 to 06:39, so all forty fall in
        // the hour that select() sets.
        for (int i = 0; i < 40; ++i) {
            HistoryEntry e;
            e.row.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            e.row.recordedAt = start.addSecs(60 * i).toUTC().toString(Qt::ISODateWithMs);
            e.row.kind = QStringLiteral("input");
            e.row.productType = QStringLiteral("T8-36");
            e.row.serial = QStringLiteral("S%1").arg(i);
            // Index 30 is the 31st result, which the run chart is expected to mark at x = 31.
            const bool low = i == 30;
            // The others cycle through 0.950 to 0.954. With the one at 0.50 the mean is about
            // 0.941 and the deviation 0.071, so mean - 3σ lies near 0.73 and only the low value is
            // outside.
            e.row.pf = low ? 0.50 : 0.95 + 0.001 * (i % 5);
            e.row.passed = !low;
            e.row.verdict = low ? QStringLiteral("FAIL: PF 0.50 < 0.90") : QStringLiteral("PASS");
            e.row.limitsProfile = QStringLiteral("T8*");
            // Vrms is stored but has no limit in the profile, so the table is still expected to
            // show PF alone.
            e.row.values = {{"Vrms", 230.0 + 0.1 * (i % 7)}};
            entries.push_back(e);
        }
        ASSERT_TRUE(db.write(entries).ok);
        LimitProfile t8;
        t8.type = QStringLiteral("T8*");
        t8.limit(LimitQuantity::PowerFactor) = {0.9, std::nullopt};
        profiles.profiles.push_back(t8);
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("limits.json"), LimitsFileBytes(profiles)));
        store = std::make_unique<LimitsStore>(dir.filePath("limits.json"));
        setLimitsStore(store.get());
    }
    // The global pointer is cleared while the store is alive; the store itself goes later, with
    // the fixture's members.
    void TearDown() override { setLimitsStore(nullptr); }

    // Sets the range and the quantity but does not ask; the tests call compute() themselves.
    void select(StatisticsView &view)
    {
        view.sinceEdit()->setDateTime(start);
        view.untilEdit()->setDateTime(start.addSecs(3600));
        view.quantityBox()->setCurrentText(QStringLiteral("PF"));
    }

    // Declared first, so it is destroyed last and the folder outlives the store that works on a
    // file in it.
    QTemporaryDir dir;
    HistorySettings settings;
    LimitProfiles profiles;
    std::unique_ptr<LimitsStore> store;
    // Local time, as the view's date edits take it; SetUp() converts it to UTC for the stored
    // rows.
    const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(6, 0));
};

TEST_F(StatisticsTab, ShowsTheFiguresTheCommandLineWritesAndItsCharts)
{
    EnglishGuard english(1);
    HistoryWindow window(settings, {});
    ASSERT_EQ(window.tabWidget()->count(), 2);
    EXPECT_EQ(window.tabWidget()->tabText(1), QStringLiteral("Statistics"));
    StatisticsView &view = *window.statisticsView();
    select(view);
    view.compute();
    // The database's work is on the view's own thread: the call returns before the answer.
    EXPECT_TRUE(view.computing());
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !view.computing(); }));
    ASSERT_TRUE(view.result().error.isEmpty()) << view.result().error.toStdString();

    HistoryDatabase db(settings, QStringLiteral("statistics-tab-probe"));
    HistoryStatistics expected;
    QString error;
    // Uses the view's own filter and no quantities, so the same question is put directly through a
    // second connection. The JSON comparison then covers every figure written there at once.
    ASSERT_TRUE(ComputeHistoryStatistics(db, view.filter(), {}, profiles, &expected, &error));
    EXPECT_EQ(StatisticsJson(view.result().statistics), StatisticsJson(expected));
    EXPECT_EQ(expected.tested, 40);
    // 39 passed of 40 judged is 97.5 %.
    EXPECT_TRUE(
        view.countsLabel()->text().startsWith("Tested 40, passed 39, failed 1, not judged 0; yield 97.5 %"))
        << view.countsLabel()->text().toStdString();
    ASSERT_EQ(view.quantityTable()->rowCount(), 1) << "PF, the one quantity the profile limits";
    EXPECT_EQ(view.quantityTable()->item(0, 0)->text(), QStringLiteral("PF"));
    EXPECT_EQ(view.quantityTable()->item(0, 6)->text(), QStringLiteral("-")) << "no Cp with one limit";

    // The histogram's bins hold every value; its one limit line is at 0.9.
    qint64 binned = 0;
    // A value that fell outside the bins, such as the lowest or highest one, would make the sum
    // less than 40.
    for (qint64 b : view.result().histogram)
        binned += b;
    EXPECT_EQ(binned, 40);
    int limitLines = 0;
    // A limit line is told from the chart's other line series by having two points and standing at
    // x = 0.9.
    for (QAbstractSeries *s : view.histogramChart()->series())
        if (auto *l = qobject_cast<QLineSeries *>(s); l && l->count() == 2 && l->at(0).x() == 0.9)
            ++limitLines;
    EXPECT_EQ(limitLines, 1);
    // The run chart marks the one value outside mean ± 3σ: the 31st.
    QScatterSeries *outside = nullptr;
    for (QAbstractSeries *s : view.runChart()->series())
        if (auto *scatter = qobject_cast<QScatterSeries *>(s))
            outside = scatter;
    ASSERT_TRUE(outside);
    // Exactly one point: the other 39 values lie within the 3σ band. Points are numbered from 1.
    ASSERT_EQ(outside->count(), 1);
    EXPECT_EQ(outside->at(0), QPointF(31, 0.50));
    EXPECT_EQ(view.paretoChart()->series().size(), 1);

    window.resize(1280, 860);
    window.tabWidget()->setCurrentIndex(1);
    window.show();
    // The picture is taken only once the window is on screen, so that its layout is done.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.grab().toImage().save(testsupport::outputDir() + "history_statistics_en.png"));

    const QString png = dir.filePath("statistics.png"), csv = dir.filePath("statistics.csv");
    ASSERT_TRUE(view.exportPng(png));
    EXPECT_FALSE(QImage(png).isNull());
    ASSERT_TRUE(view.exportCsv(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file has to match, byte for byte, the CSV made from the separately computed figures.
    EXPECT_EQ(file.readAll().toStdString(), StatisticsCsv(expected));
}

TEST_F(StatisticsTab, AnAnswerToAReplacedQuestionIsNotShown)
{
    EnglishGuard chinese(0);
    StatisticsView view(settings);
    select(view);
    // The event loop does not turn between the two calls, so the first answer cannot have been
    // shown when the second question replaces it. The first would report 40 tested, while
    // "nothing*" matches no type and gives 0.
    view.compute();
    view.typeEdit()->setText(QStringLiteral("nothing*"));
    view.compute();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !view.computing(); }));
    EXPECT_EQ(view.result().statistics.tested, 0);
    EXPECT_TRUE(view.countsLabel()->text().startsWith(QStringLiteral("测试 0，")))
        << view.countsLabel()->text().toStdString();
    view.kindBox()->setCurrentIndex(0);
    // From 07:00 to 06:00, the end before the start. compute() has to return without starting any
    // work, so the state can be checked at once with no wait.
    view.sinceEdit()->setDateTime(start.addSecs(3600));
    view.untilEdit()->setDateTime(start);
    view.compute();
    EXPECT_FALSE(view.computing()) << "an empty range is refused before it is asked";
}

} // namespace
