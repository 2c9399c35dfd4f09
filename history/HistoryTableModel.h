#pragma once
#include "history/HistoryDatabase.h"

#include <QAbstractTableModel>
#include <deque>
#include <map>
#include <memory>

// The rows of the results history that match a filter, for the History window. Selecting counts
// the matching rows; a row's values are read when it is first shown, a page at a time, each page
// found from the end of the one before it (keyset paging), so the window opens at once on any
// number of rows and holds a bounded number of pages and one key for each page it has read.
// Every column of HistoryColumns() is a column here; any can be sorted on.
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 100;

    explicit HistoryTableModel(const HistorySettings &settings, QObject *parent = nullptr);
    ~HistoryTableModel() override;

    // Connects when needed and selects the rows; false with the reason (the model is then empty).
    bool select(const HistoryFilter &filter, QString *error);
    const QString &lastError() const { return error; }
    QStringList productTypes();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortBy; }
    Qt::SortOrder sortOrder() const { return order; }

    // A row's stored values in column order (the time in UTC as stored), empty when it cannot be read.
    QVariantList rowValues(int row) const;
    // The document the row's results were saved in, empty when there is none.
    QString documentPath(int row) const;
    // How many times a page was asked of the database since the last select.
    int pagesRead() const { return reads; }

signals:
    // A page could not be read: the rows not read yet stay empty until the next select, so a
    // database that went away costs the window one wait, not one for every cell it paints.
    void readFailed(const QString &error);

private:
    const QVariantList *rowAt(int row) const;
    bool requery(QString *error);

    std::unique_ptr<HistoryDatabase> db;
    HistoryFilter filter;
    qint64 total = 0;
    // The last row's key of each page read, kept when the page itself is dropped.
    mutable std::map<int, HistoryPageKey> pageEnds;
    int sortBy;
    Qt::SortOrder order = Qt::DescendingOrder;
    QString error;
    mutable std::map<int, std::vector<QVariantList>> pages;
    mutable std::deque<int> pageAge;
    mutable int reads = 0;
    mutable bool readBroken = false;
};

// A stored number as text: the shortest form that reads back as the same 32-bit float, which is
// what the record held.
QString FormatHistoryNumber(double value);
