#pragma once
#include "history/HistoryStatisticsWorker.h"

#include <QThread>
#include <QWidget>
#include <functional>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The History window's Statistics tab: for the rows of a type pattern, a station, a kind and a time
// range (or a quick range: this shift, today, the last 7 days), the counts and yields, a Pareto
// chart of the failing limits, each quantity's figures with Cp and Cpk, and for the chosen quantity
// a histogram with its limits and a run chart with its mean and ±3σ control limits. The database
// computes them on a thread of its own; the charts go to a PNG file, the figures to a CSV file.
class StatisticsView : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsView(const HistorySettings &settings, QWidget *parent = nullptr);
    ~StatisticsView() override;

    // Asks for the figures of the controls' selection; the answer comes when the database has them.
    void compute();
    // Whether an answer is still awaited.
    bool computing() const { return awaited >= 0; }
    const StatisticsResult &result() const { return shown; }
    // The selection the controls give.
    StatisticsFilter filter() const;
    void setQuickRange(QuickRange range, const QDateTime &now = QDateTime::currentDateTime());

    bool exportPng(const QString &path);
    bool exportCsv(const QString &path);
    std::function<QString()> askPngPath;
    std::function<QString()> askCsvPath;

    QLineEdit *typeEdit() const { return type; }
    QLineEdit *stationEdit() const { return station; }
    QComboBox *kindBox() const { return kind; }
    QComboBox *rangeBox() const { return range; }
    QDateTimeEdit *sinceEdit() const { return since; }
    QDateTimeEdit *untilEdit() const { return until; }
    QComboBox *quantityBox() const { return quantity; }
    QLabel *countsLabel() const { return counts; }
    QTableWidget *quantityTable() const { return table; }
    QChart *paretoChart() const { return pareto; }
    QChart *histogramChart() const { return histogram; }
    QChart *runChart() const { return run; }

signals:
    void computed();

private:
    void show(int generation, const StatisticsResult &result);
    void drawPareto();
    void drawHistogram();
    void drawRun();

    QThread thread;
    HistoryStatisticsWorker *worker = nullptr;
    int generation = 0;
    int awaited = -1;
    StatisticsResult shown;

    QLineEdit *type = nullptr;
    QLineEdit *station = nullptr;
    QComboBox *kind = nullptr;
    QComboBox *range = nullptr;
    QDateTimeEdit *since = nullptr;
    QDateTimeEdit *until = nullptr;
    QComboBox *quantity = nullptr;
    QPushButton *computeButton = nullptr;
    QLabel *counts = nullptr;
    QTableWidget *table = nullptr;
    QChart *pareto = nullptr;
    QChart *histogram = nullptr;
    QChart *run = nullptr;
    QWidget *charts = nullptr;
};
