#pragma once
#include "history/HistoryDatabase.h"

#include <QAbstractTableModel>
#include <deque>
#include <map>
#include <memory>
#include <set>

class HistoryReader;
class QThread;

// The rows of the results history that match a filter, for the History window. Every database
// call is made by a reader on a thread of its own: a search counts the matching rows, a row's
// values are read when it is first shown, a page at a time, each page found from the end of the
// one before it (keyset paging). So the window opens at once on any number of rows, holds a
// bounded number of pages, and stays live while a server is slow or away; until an answer comes,
// the rows asked for show empty and waiting() is true. Every column of HistoryColumns() is a
// column here; any can be sorted on.
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 100;

    explicit HistoryTableModel(const HistorySettings &settings, QObject *parent = nullptr);
    ~HistoryTableModel() override;

    // Starts a search; searched() tells when the rows are counted (or why they cannot be).
    void select(const HistoryFilter &filter);
    // Asks for the product types in the history; typesRead() brings them.
    void requestTypes();
    // A search or a page is awaited.
    bool waiting() const { return searching || !requested.empty(); }
    const QString &lastError() const { return error; }

    // The rows the view has: a few pages at first, a page more each time it is scrolled to the
    // end (a view keeps a little for each row it has, so ten million rows are never handed to it
    // at once). totalRows() is how many match.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    qint64 totalRows() const { return total; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortBy; }
    Qt::SortOrder sortOrder() const { return order; }

    // Waits, with the event loop running, until the search and the pages of rows [first, first +
    // count) of totalRows() are read; false when they cannot be (or after timeoutMs). For what needs the rows
    // themselves: an export, opening a row's document.
    bool waitForRows(int first, int count, int timeoutMs = 20000);
    // Waits until the search is answered.
    bool waitUntilSearched(int timeoutMs = 20000);
    // A row's stored values in column order (the time in UTC as stored), read when needed; empty
    // when it cannot be read. Any row of totalRows().
    QVariantList rowValues(int row);
    // The document the row's results were saved in, empty when there is none.
    QString documentPath(int row);
    // How many times a page was asked of the database since the last search, the search's own
    // first page left out.
    int pagesRead() const { return reads; }

signals:
    // A search has started (a new filter, another order): its answer is awaited.
    void searchStarted();
    // The search is answered: an empty error when the rows are counted.
    void searched(const QString &error);
    void typesRead(const QStringList &types);
    // A page could not be read: the rows not read yet stay empty until the next search, so a
    // database that went away costs the window one wait, not one for every cell it paints.
    void readFailed(const QString &error);

private:
    const QVariantList *rowAt(int row) const;
    void requery();
    void counted(int generation, qint64 rows, const QString &message);
    void pageRead(int generation, int page, const std::vector<QVariantList> &rows, const QString &message);

    QThread *thread = nullptr;
    HistoryReader *reader = nullptr;
    HistoryFilter filter;
    int generation = 0;
    bool searching = false;
    qint64 total = 0;
    int shown = 0;
    int sortBy;
    Qt::SortOrder order = Qt::DescendingOrder;
    QString error;
    mutable std::map<int, std::vector<QVariantList>> pages;
    mutable std::deque<int> pageAge;
    mutable std::set<int> requested;
    mutable int reads = 0;
    mutable bool readBroken = false;
};

// A stored number as text: the shortest form that reads back as the same 32-bit float, which is
// what the record held.
QString FormatHistoryNumber(double value);
