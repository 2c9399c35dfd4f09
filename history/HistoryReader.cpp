#include "history/HistoryReader.h"

HistoryReader::HistoryReader(const HistorySettings &settings)
    : db(std::make_unique<HistoryDatabase>(settings,
                                           QStringLiteral("orvalt-history-reader-%1").arg(quintptr(this))))
{}

HistoryReader::~HistoryReader() = default;

void HistoryReader::search(int g, const HistoryFilter &f, int column, Qt::SortOrder o)
{
    generation = g;
    filter = f;
    sortColumn = column;
    order = o;
    pageEnds.clear();
    // The first page before the count: it is what the window shows, and counting ten million
    // rows takes a server longer than finding the first hundred by an index.
    readPage(g, 0, kFirstPageRows);
    QString error;
    qint64 rows = 0;
    if (!db->open(&error) || !db->countRows(filter, &rows, &error)) {
        db->close();
        emit counted(g, 0, error);
        return;
    }
    emit counted(g, rows, QString());
}

void HistoryReader::readPage(int g, int page, int pageRows)
{
    if (g != generation)
        return;
    // From the end of the nearest page before it that was read: the rows in between are skipped by
    // the database, and none of the rows before are read again.
    const HistoryPageKey *after = nullptr;
    int from = -1;
    auto known = pageEnds.lower_bound(page);
    if (known != pageEnds.begin()) {
        --known;
        after = &known->second;
        from = known->first;
    }
    std::vector<QVariantList> rows;
    QString error;
    const HistoryColumn &column = HistoryColumns()[std::size_t(sortColumn)];
    if (!db->open(&error) || !db->fetchPage(filter, column, order, after, qint64(page - from - 1) * pageRows,
                                            pageRows, &rows, &error)) {
        db->close();
        emit pageRead(g, page, {}, error);
        return;
    }
    if (!rows.empty())
        pageEnds[page] = {rows.back()[sortColumn], rows.back()[HistoryColumnIndex("uid")].toString()};
    emit pageRead(g, page, rows, QString());
}

void HistoryReader::readTypes()
{
    QString error;
    emit typesRead(db->open(&error) ? db->productTypes() : QStringList());
}
