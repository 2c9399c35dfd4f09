/*
 * Computes statistics of test results for a chosen type, station, kind and time span, and draws
 * them. compute() sends the filter and a copy of the limit profiles to a worker on its own thread;
 * the answer is queued back to show(), which keeps it in `shown` and fills the counts, the table
 * and three charts. Drawing and CSV export read `shown`, not the controls, so they follow the last
 * accepted answer even after a control has changed. A generation number makes show() drop answers
 * to superseded requests.
 */
#include "history/ui/StatisticsView.h"

#include "history/HistoryRow.h"
#include "limits/LimitsStore.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

namespace {

// With the 'g' format the precision counts significant digits, not decimals: the default 4 gives
// six, so 12.3456789 becomes "12.3457", and 3 gives five. A missing value shows as "-", which
// keeps it distinct from a real 0.
QString number(const std::optional<double> &v, int decimals = 4)
{
    return v ? QString::number(*v, 'g', decimals + 2) : QStringLiteral("-");
}

// Takes a fraction, not a percentage: 0.9876 becomes "98.8 %". A missing value shows as "-".
QString percent(const std::optional<double> &v)
{
    return v ? QString::number(*v * 100, 'f', 1) + QStringLiteral(" %") : QStringLiteral("-");
}

// Returns the chart and hands its view out through `view`. The view owns the chart, so the
// returned pointer is valid only as long as the view lives.
QChart *newChart(const QString &title, QChartView **view, QWidget *parent)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    // Without animation the series take their final shape at once, so a picture rendered right
    // after drawing does not catch them halfway.
    chart->setAnimationOptions(QChart::NoAnimation);
    *view = new QChartView(chart, parent);
    (*view)->setRenderHint(QPainter::Antialiasing);
    (*view)->setMinimumSize(280, 200);
    return chart;
}

// Empties a chart before it is drawn anew. removeAllSeries() deletes the series, but removeAxis()
// gives ownership of the axis back to the caller, so each axis has to be deleted here or it would
// leak at every redraw. axes() returns a list of its own, so removing axes inside the loop does
// not disturb it.
void clearChart(QChart *chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

// Both axes must already belong to the chart. The series is added first because attachAxis() works
// only between a series and an axis of the same chart; from then on the chart owns the series, and
// clearChart() deletes it.
QLineSeries *line(QChart *chart, const QList<QPointF> &points, const QColor &color, Qt::PenStyle style,
                  QAbstractAxis *x, QAbstractAxis *y)
{
    auto *series = new QLineSeries;
    series->append(points);
    QPen pen(color);
    pen.setStyle(style);
    pen.setWidth(2);
    series->setPen(pen);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    return series;
}

} // namespace

StatisticsView::StatisticsView(const HistorySettings &settings, QWidget *parent) : QWidget(parent)
{
    // Created without a parent, because an object with a parent cannot be moved to another thread.
    // Its deletion hangs on the thread's finished signal instead.
    worker = new HistoryStatisticsWorker(settings);
    worker->moveToThread(&thread);
    // The connection is made, used and closed on the worker's thread.
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.setObjectName(QStringLiteral("orvalt-statistics"));
    thread.start();

    type = new QLineEdit(this);
    type->setPlaceholderText(QStringLiteral("T8*"));
    type->setMaximumWidth(120);
    station = new QLineEdit(this);
    station->setMaximumWidth(120);
    kind = new QComboBox(this);
    // The visible text is translated; the item data holds the kind that filter() passes on.
    kind->addItem(tx("All tests", "所有测试"), QString());
    for (const QString &k : StatisticsKinds())
        kind->addItem(HistoryKindText(k), k);
    range = new QComboBox(this);
    range->addItem(tx("This shift", "本班"), int(QuickRange::ThisShift));
    range->addItem(tx("Today", "今天"), int(QuickRange::Today));
    range->addItem(tx("Last 7 days", "最近 7 天"), int(QuickRange::LastSevenDays));
    // This entry must stay last, as the `custom` handler below selects it by position. Its -1
    // marks it as having no quick range, so choosing it leaves both times as they are.
    range->addItem(tx("From - to", "起止时间"), -1);
    since = new QDateTimeEdit(this);
    until = new QDateTimeEdit(this);
    for (QDateTimeEdit *e : {since, until}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        e->setCalendarPopup(true);
    }
    // The activated signal comes only from a choice by the user, so the setCurrentIndex() call in
    // setQuickRange() does not lead back here.
    connect(range, &QComboBox::activated, this, [this] {
        const int r = range->currentData().toInt();
        if (r >= 0)
            setQuickRange(QuickRange(r));
    });
    // Editing either time by hand means the quick range no longer describes the span, so the box
    // switches to its last entry.
    const auto custom = [this] { range->setCurrentIndex(range->count() - 1); };
    connect(since, &QDateTimeEdit::editingFinished, this, custom);
    connect(until, &QDateTimeEdit::editingFinished, this, custom);
    quantity = new QComboBox(this);
    quantity->addItem(QString());
    // Different columns may lead to the same quantity name, so findText() keeps each name from
    // being listed twice. Columns for which no quantity is found are left out.
    for (const HistoryColumn &c : HistoryColumns())
        if (c.isScalar() || QLatin1String(c.name) == QLatin1String("pf"))
            if (auto q = FindStatisticsQuantity(QLatin1String(c.name)); q && quantity->findText(q->name) < 0)
                quantity->addItem(q->name);
    // Added by name, unless a column has already brought them in.
    for (const char *derived : {"Athd", "Alcf"})
        if (quantity->findText(QLatin1String(derived)) < 0)
            quantity->addItem(QLatin1String(derived));
    // In a box that is not editable this only selects an existing item; were there no "PF" entry,
    // the blank first one would stay selected.
    quantity->setCurrentText(QStringLiteral("PF"));
    computeButton = new QPushButton(tx("Compute", "统计"), this);
    connect(computeButton, &QPushButton::clicked, this, &StatisticsView::compute);
    connect(type, &QLineEdit::returnPressed, this, &StatisticsView::compute);
    connect(station, &QLineEdit::returnPressed, this, &StatisticsView::compute);
    auto *png = new QPushButton(tx("Export PNG...", "导出 PNG..."), this);
    auto *csv = new QPushButton(tx("Export CSV...", "导出 CSV..."), this);
    connect(png, &QPushButton::clicked, this, [this] {
        if (const QString path = askPngPath(); !path.isEmpty())
            exportPng(path);
    });
    connect(csv, &QPushButton::clicked, this, [this] {
        if (const QString path = askCsvPath(); !path.isEmpty())
            exportCsv(path);
    });

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tx("Type", "产品型号"), this));
    filters->addWidget(type);
    filters->addWidget(new QLabel(tx("Station", "工位"), this));
    filters->addWidget(station);
    filters->addWidget(kind);
    filters->addWidget(range);
    filters->addWidget(since);
    filters->addWidget(until);
    filters->addWidget(new QLabel(tx("Quantity", "量"), this));
    filters->addWidget(quantity);
    filters->addWidget(computeButton);
    filters->addStretch(1);

    counts = new QLabel(this);
    counts->setTextFormat(Qt::PlainText);
    counts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The ten columns are filled by position from the `cells` list in show(); a column added or
    // moved here must change there too.
    table = new QTableWidget(0, 10, this);
    table->setHorizontalHeaderLabels({tx("Quantity", "量"), QStringLiteral("n"), tx("Mean", "平均值"),
                                      tx("SD", "标准差"), tx("Min", "最小值"), tx("Max", "最大值"),
                                      QStringLiteral("Cp"), QStringLiteral("Cpk"), QStringLiteral("LSL"),
                                      QStringLiteral("USL")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setDefaultSectionSize(80);

    // All three charts share this one parent, which lets exportPng() render them together as a
    // single picture.
    charts = new QWidget(this);
    QChartView *paretoView = nullptr, *histogramView = nullptr, *runView = nullptr;
    pareto = newChart(tx("Failures", "不合格项"), &paretoView, charts);
    histogram = newChart(tx("Histogram", "直方图"), &histogramView, charts);
    run = newChart(tx("Run chart", "运行图"), &runView, charts);
    auto *grid = new QGridLayout(charts);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(paretoView, 0, 0);
    grid->addWidget(histogramView, 0, 1);
    grid->addWidget(runView, 1, 0, 1, 2);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(table);
    splitter->addWidget(charts);
    splitter->setStretchFactor(1, 3);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(counts, 1);
    bottom->addWidget(png);
    bottom->addWidget(csv);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(bottom);
    layout->addWidget(splitter, 1);

    // An empty path from a cancelled dialog is passed on as it is, since the button handler tests
    // for it. Otherwise "shift1" becomes "shift1.png", and "shift1.PNG" is kept.
    askPngPath = [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, tx("Export PNG", "导出 PNG"), QStringLiteral("statistics.png"),
                                         tx("PNG images (*.png)", "PNG 图像 (*.png)"));
        return path.isEmpty() || path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? path
                                                                                           : path + ".png";
    };
    askCsvPath = [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, tx("Export CSV", "导出 CSV"), QStringLiteral("statistics.csv"),
                                         tx("CSV files (*.csv)", "CSV 文件 (*.csv)"));
        return path.isEmpty() || path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? path
                                                                                           : path + ".csv";
    };
    // Comes after since, until and range have been created, because it writes to all three. It
    // only presets the controls; a query starts when compute() is called.
    setQuickRange(QuickRange::ThisShift);
}

StatisticsView::~StatisticsView()
{
    // A query under way is waited for: the connection must close on the thread that opened it.
    thread.quit();
    // quit() takes effect only once the worker has returned to its event loop, so this may last as
    // long as the running query. The thread must have ended before its member is destroyed:
    // destroying a running QThread aborts the program.
    thread.wait();
}

// Turns a quick range into two times, using the shift starts from the settings or the default ones
// when none are stored.
void StatisticsView::setQuickRange(QuickRange r, const QDateTime &now)
{
    const auto [from, to] = QuickRangeTimes(
        r, now,
        ParseShiftStarts(settings().readText(QStringLiteral("Statistics"), QStringLiteral("shifts"),
                                             QLatin1String(kDefaultShiftStarts))));
    // Setting a time from code does not emit editingFinished, so the `custom` handler stays quiet
    // and the quick range selected below remains.
    since->setDateTime(from);
    until->setDateTime(to);
    range->setCurrentIndex(range->findData(int(r)));
}

// Collects the controls without judging them; compute() runs CheckStatisticsFilter() on the result
// before using it.
StatisticsFilter StatisticsView::filter() const
{
    StatisticsFilter f;
    f.typePattern = type->text().trimmed();
    f.station = station->text().trimmed();
    f.kind = kind->currentData().toString();
    f.since = since->dateTime();
    f.until = until->dateTime();
    return f;
}

void StatisticsView::compute()
{
    const StatisticsFilter f = filter();
    QString error;
    // A refused filter starts no query: the reason replaces the counts, while the table and charts
    // stay as they were.
    if (!CheckStatisticsFilter(f, &error)) {
        counts->setText(error);
        return;
    }
    // The profiles are the window thread's; the worker gets a copy.
    limitsStore().refresh();
    const LimitProfiles profiles = limitsStore().profiles();
    const QString chart = quantity->currentText();
    // Each request gets a number of its own, and only the newest is awaited. If requests 4 and 5
    // are both under way, `awaited` is 5 and show() ignores answer 4, so a slow older query cannot
    // overwrite the newer one.
    const int g = ++generation;
    awaited = g;
    counts->setText(tx("Computing...", "正在统计..."));
    QPointer<StatisticsView> self(this);
    // The worker lives on the other thread, so this call is queued there and the window stays
    // responsive. Everything is captured by value because compute() has returned by the time the
    // query runs; the view itself goes along only as a QPointer.
    QMetaObject::invokeMethod(worker, [w = worker, g, f, profiles, chart, self] {
        w->compute(g, f, {}, profiles, chart, [self](int generation, const StatisticsResult &result) {
            // Back to the window's thread; dropped when the view has gone.
            if (self)
                QMetaObject::invokeMethod(self.data(), [self, generation, result] {
                    if (self)
                        self->show(generation, result);
                });
        });
    });
}

void StatisticsView::show(int g, const StatisticsResult &r)
{
    if (g != awaited)
        return;
    // Nothing is awaited any more, so a second answer with the same number would be dropped as
    // well.
    awaited = -1;
    // Must come before the draw calls, which read it. It is also replaced when the result carries
    // an error, so the table and charts do not keep showing an earlier result under the error
    // text.
    shown = r;
    const HistoryStatistics &s = r.statistics;
    if (!r.error.isEmpty()) {
        counts->setText(
            tx("The results history cannot be read: %1", "无法读取测试结果历史记录：%1").arg(r.error));
    } else {
        // The two yields and the profile name go in with one arg() call, so a percent sign
        // followed by a digit in the name is not taken for a place marker.
        counts->setText(
            tx("Tested %1, passed %2, failed %3, not judged %4; yield %5, first-pass yield %6 (limits: %7)",
               "测试 %1，合格 %2，不合格 %3，未判定 %4；合格率 %5，一次合格率 %6（限值：%7）")
                .arg(s.tested)
                .arg(s.passed)
                .arg(s.failed)
                .arg(s.notJudged)
                .arg(percent(s.yield), percent(s.firstPassYield), s.profile));
    }
    std::vector<QuantityFigures> rows = s.quantities;
    // Lowering the row count deletes the surplus items, and setItem() deletes the item it
    // replaces, so repeated results leave no old cells behind.
    table->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const QuantityFigures &q = rows[std::size_t(i)];
        const QStringList cells = {q.name,        QString::number(q.n), number(q.mean),  number(q.sd),
                                   number(q.min), number(q.max),        number(q.cp, 3), number(q.cpk, 3),
                                   number(q.lsl), number(q.usl)};
        for (int c = 0; c < cells.size(); ++c)
            table->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    drawPareto();
    drawHistogram();
    drawRun();
    // Emitted last, so that a listener finds the table and charts already up to date. It is
    // emitted for a result with an error too, but not for a dropped answer.
    emit computed();
}

// Nothing is sorted here: the first ten entries are drawn in the order they come, so the list has
// to arrive ordered by count.
void StatisticsView::drawPareto()
{
    clearChart(pareto);
    const auto &failures = shown.statistics.failures;
    auto *set = new QBarSet(tx("Failures", "不合格项"));
    QStringList items;
    qint64 top = 0;
    // The ten most frequent; a long tail would leave no room for the names.
    for (std::size_t i = 0; i < failures.size() && i < 10; ++i) {
        *set << double(failures[i].count);
        items << failures[i].item;
        top = std::max(top, failures[i].count);
    }
    auto *series = new QBarSeries;
    series->append(set);
    pareto->addSeries(series);
    auto *x = new QBarCategoryAxis;
    // Without failures the axis still gets one blank category.
    x->append(items.isEmpty() ? QStringList{QString()} : items);
    auto *y = new QValueAxis;
    // The upper end is at least 1, so no failures gives 0 to 1 and not an empty range. With a top
    // of 4 the axis runs from 0 to 4 and gets 5 ticks, one for each whole count.
    y->setRange(0, double(std::max<qint64>(top, 1)));
    y->setLabelFormat(QStringLiteral("%.0f"));
    // Whole counts: a tick for each up to ten, else the axis's own round steps.
    if (top <= 10)
        y->setTickCount(int(std::max<qint64>(top, 1)) + 1);
    else
        y->applyNiceNumbers();
    pareto->addAxis(x, Qt::AlignBottom);
    pareto->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Draws the bins as one stepped area, with the specification limits as dashed lines on top.
void StatisticsView::drawHistogram()
{
    clearChart(histogram);
    histogram->setTitle(tx("Histogram", "直方图") + (shown.chartQuantity.isEmpty()
                                                         ? QString()
                                                         : QLatin1String(": ") + shown.chartQuantity));
    auto *x = new QValueAxis;
    auto *y = new QValueAxis;
    // The axes are added before the test for empty bins, so a result without data leaves an empty
    // chart with axes.
    histogram->addAxis(x, Qt::AlignBottom);
    histogram->addAxis(y, Qt::AlignLeft);
    const auto &bins = shown.histogram;
    if (bins.empty())
        return;
    // The bins divide the span from low to high evenly. From 0 to 10 with 20 bins, each is 0.5
    // wide and the bin with index 3 covers 1.5 to 2.
    const double width = (shown.high - shown.low) / double(bins.size());
    // Starts at 1 so that the vertical range does not collapse when every bin is zero.
    qint64 top = 1;
    auto *upper = new QLineSeries;
    auto *lower = new QLineSeries;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        const double left = shown.low + width * double(i), right = left + width;
        // Two points of equal height make the flat top of a bin; the next bin begins at the same
        // x, which gives the upright edge between them.
        upper->append(left, double(bins[i]));
        upper->append(right, double(bins[i]));
        lower->append(left, 0);
        lower->append(right, 0);
        top = std::max(top, bins[i]);
    }
    auto *area = new QAreaSeries(upper, lower);
    area->setColor(QColor(70, 120, 200));
    area->setBorderColor(QColor(40, 70, 140));
    histogram->addSeries(area);
    area->attachAxis(x);
    area->attachAxis(y);
    x->setRange(shown.low, shown.high);
    // Leaves a tenth of free space above the tallest bin: a top of 20 gives an axis up to 22. The
    // limit lines use the same height, so they cross the whole chart.
    y->setRange(0, double(top) * 1.1);
    for (const QuantityFigures &q : shown.statistics.quantities) {
        if (q.name != shown.chartQuantity)
            continue;
        // Either limit may be absent, so a quantity with a one-sided limit gets just one line.
        for (const auto &limit : {q.lsl, q.usl})
            if (limit)
                line(histogram, {{*limit, 0}, {*limit, double(top) * 1.1}}, Qt::red, Qt::DashLine, x, y);
    }
}

// Plots the values in the order received against their running number, with the mean and control
// limits when both mean and standard deviation are known.
void StatisticsView::drawRun()
{
    clearChart(run);
    run->setTitle(tx("Run chart", "运行图") +
                  (shown.chartQuantity.isEmpty() ? QString() : QLatin1String(": ") + shown.chartQuantity));
    auto *x = new QValueAxis;
    auto *y = new QValueAxis;
    x->setLabelFormat(QStringLiteral("%d"));
    run->addAxis(x, Qt::AlignBottom);
    run->addAxis(y, Qt::AlignLeft);
    const auto &points = shown.run;
    if (points.empty())
        return;
    // Taken from the figures of the charted quantity, not worked out from the points. If that
    // quantity has no figures, both stay empty and only the plain curve is drawn.
    std::optional<double> mean, sd;
    for (const QuantityFigures &q : shown.statistics.quantities)
        if (q.name == shown.chartQuantity) {
            mean = q.mean;
            sd = q.sd;
        }
    QList<QPointF> values;
    double low = points.front().value, high = low;
    for (std::size_t i = 0; i < points.size(); ++i) {
        values << QPointF(double(i + 1), points[i].value);
        low = std::min(low, points[i].value);
        high = std::max(high, points[i].value);
    }
    const double last = double(points.size());
    line(run, values, QColor(40, 70, 140), Qt::SolidLine, x, y);
    if (mean && sd) {
        // The control limits lie three standard deviations from the mean: a mean of 10 and an SD
        // of 0.5 give 8.5 and 11.5. A value of 11.7 then gets a red marker, while one exactly on a
        // limit does not.
        const double ucl = *mean + 3 * *sd, lcl = *mean - 3 * *sd;
        line(run, {{1, *mean}, {last, *mean}}, Qt::darkGreen, Qt::SolidLine, x, y);
        line(run, {{1, ucl}, {last, ucl}}, Qt::red, Qt::DashLine, x, y);
        line(run, {{1, lcl}, {last, lcl}}, Qt::red, Qt::DashLine, x, y);
        // The vertical range is widened to take in the control limits, which may lie beyond all
        // the measured values.
        low = std::min(low, lcl);
        high = std::max(high, ucl);
        auto *outside = new QScatterSeries;
        outside->setColor(Qt::red);
        outside->setMarkerSize(8);
        for (const QPointF &p : values)
            if (p.y() > ucl || p.y() < lcl)
                outside->append(p);
        run->addSeries(outside);
        outside->attachAxis(x);
        outside->attachAxis(y);
    }
    // Adds 5 % of the span at both ends: 8.5 to 11.7 gets 0.16 and is shown from 8.34 to 11.86.
    // When all values are equal the span is zero, and a margin of 1 keeps the axis from
    // collapsing.
    const double margin = high > low ? (high - low) * 0.05 : 1;
    // A single point would give a range from 1 to 1, so the axis reaches at least 2.
    x->setRange(1, std::max(2.0, last));
    y->setRange(low - margin, high + margin);
}

// Encodes the picture in memory first, so the target file is replaced only once a complete PNG
// exists.
bool StatisticsView::exportPng(const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString reason;
    // A tab never shown has no size yet; the charts are laid out at a page's size for the file.
    if (!charts->isVisible()) {
        charts->resize(1200, 800);
        // A hidden widget gets its resize event only when it is about to be shown, so the layout
        // is told the new size directly; otherwise the charts would keep their old places in the
        // picture.
        charts->layout()->setGeometry(charts->rect());
    }
    // The size is read after the resize above, so the image matches the layout just made.
    QImage picture(charts->size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    charts->render(&picture);
    // If encoding fails, ReplaceFileSafely() is not called and `reason` stays empty; the message
    // then says "no image".
    if (picture.save(&buffer, "PNG") && ReplaceFileSafely(path, bytes, &reason))
        return true;
    showMessage(
        tx("Cannot write the file \"%1\": %2", "无法写入文件“%1”：%2")
            .arg(QDir::toNativeSeparators(path), reason.isEmpty() ? tx("no image", "没有图像") : reason),
        QString(), MsgIcon::Error);
    return false;
}

// Writes the figures of the result on display, so changing the filter without computing again does
// not alter the file.
bool StatisticsView::exportCsv(const QString &path)
{
    QString reason;
    if (ReplaceFileSafely(path, QByteArray::fromStdString(StatisticsCsv(shown.statistics)), &reason))
        return true;
    showMessage(tx("Cannot write the file \"%1\": %2", "无法写入文件“%1”：%2")
                    .arg(QDir::toNativeSeparators(path), reason),
                QString(), MsgIcon::Error);
    return false;
}
