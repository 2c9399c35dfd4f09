#pragma once
#include "history/HistoryTableModel.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class StatisticsView;

// The History window: the results history as a table, filtered by product type, number and a
// range of days, sorted by any column (click its header). A double-click opens the document a
// result was saved in; Export writes the rows shown to a CSV file.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // `openDocument` is the program's own open, with its save question; it returns whether the
    // document was opened.
    HistoryWindow(const HistorySettings &settings, std::function<bool(const QString &)> openDocument,
                  QWidget *parent = nullptr);

    // Runs the filter of the controls again (the Find button and Enter).
    void find();
    // Opens the document of the row, when it has one; says so in the window when it has none.
    void openRow(int row);
    // Writes the rows shown to the file; a failure is shown in a box.
    bool exportCsv(const QString &path);

    // Where Export asks for the file name; empty when the user cancelled.
    std::function<QString()> askExportPath;

    HistoryTableModel &model() { return rows; }
    QTableView *table() const { return view; }
    QComboBox *typeBox() const { return type; }
    QLineEdit *numberEdit() const { return number; }
    QCheckBox *fromCheck() const { return fromOn; }
    QDateEdit *fromDate() const { return from; }
    QCheckBox *toCheck() const { return toOn; }
    QDateEdit *toDate() const { return to; }
    QPushButton *exportButton() const { return exporter; }
    QLabel *statusLabel() const { return status; }
    QTabWidget *tabWidget() const { return tabs; }
    StatisticsView *statisticsView() const { return statistics; }

private:
    void exportRows();
    void refreshTypes();

    HistoryTableModel rows;
    std::function<bool(const QString &)> openDocument;
    QComboBox *type = nullptr;
    QLineEdit *number = nullptr;
    QCheckBox *fromOn = nullptr;
    QDateEdit *from = nullptr;
    QCheckBox *toOn = nullptr;
    QDateEdit *to = nullptr;
    QPushButton *exporter = nullptr;
    QLabel *status = nullptr;
    QTableView *view = nullptr;
    QTabWidget *tabs = nullptr;
    StatisticsView *statistics = nullptr;
};
