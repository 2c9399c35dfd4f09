#pragma once
#include "history/HistoryDatabase.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <memory>
#include <vector>

// The History window's database work, on a thread of its own, so that a slow or unreachable
// server never holds the window up. It counts the rows of a filter, reads pages of them (each one
// found from the end of the nearest page before it that was read) and the product types; every
// answer carries the generation of the search it belongs to, so that the answers of a search that
// was replaced are told apart.
class HistoryReader : public QObject {
    Q_OBJECT
public:
    // A search reads its first page of this many rows first, then counts the rows.
    static constexpr int kFirstPageRows = 100;

    explicit HistoryReader(const HistorySettings &settings);
    ~HistoryReader() override;

    void search(int generation, const HistoryFilter &filter, int sortColumn, Qt::SortOrder order);
    void readPage(int generation, int page, int pageRows);
    void readTypes();

signals:
    void counted(int generation, qint64 rows, const QString &error);
    void pageRead(int generation, int page, const std::vector<QVariantList> &rows, const QString &error);
    void typesRead(const QStringList &types);

private:
    std::unique_ptr<HistoryDatabase> db;
    int generation = -1;
    HistoryFilter filter;
    int sortColumn = 0;
    Qt::SortOrder order = Qt::DescendingOrder;
    // The last row's key of each page read in this search.
    std::map<int, HistoryPageKey> pageEnds;
};
