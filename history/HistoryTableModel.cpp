/*
 * Serves a large, sorted query result to a Qt view while the database calls run on a second
 * thread. requery() drops what is held, raises `generation` and queues a search; counted() and
 * pageRead() bring the answers back to the model's thread, so the page cache needs no lock.
 * Painting drives the reading: data() asks rowAt(), which returns a cached row or queues its page
 * and returns null until pageRead() announces the change. `total` is how many rows match, `shown`
 * how many the view has been given, and rows are added to `shown` between beginInsertRows() and
 * endInsertRows().
 */
#include "history/HistoryTableModel.h"

#include "history/HistoryReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Enough pages for several screens and a scroll back; older ones are read again when needed.
constexpr std::size_t kCachedPages = 64;
// What the view gets at first: a screen and more.
constexpr int kFirstRows = 2 * HistoryTableModel::kPageRows;
// pageRead() stores the search's first page as page 0, and rowAt() finds a row by dividing by
// kPageRows; with unequal sizes, rows at the page border would be missing or repeated.
static_assert(HistoryReader::kFirstPageRows == HistoryTableModel::kPageRows,
              "a search's first page is a page");

} // namespace

// The cast to float comes before the conversion: a stored 0.1f comes back as the double
// 0.10000000149011612 and is written "0.1". NaN and infinity give an empty text.
QString FormatHistoryNumber(double value)
{
    if (!std::isfinite(value))
        return QString();
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, float(value));
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Starts the reader's thread but no search: the model stays empty until select() or sort() runs.
// The initial order is recorded_at descending, so the newest rows come first.
HistoryTableModel::HistoryTableModel(const HistorySettings &settings, QObject *parent)
    : QAbstractTableModel(parent), thread(new QThread), reader(new HistoryReader(settings)),
      sortBy(HistoryColumnIndex("recorded_at"))
{
    // pageRead() carries this type between threads, and a queued connection has to know a type to
    // copy it.
    qRegisterMetaType<std::vector<QVariantList>>();
    reader->moveToThread(thread);
    connect(reader, &HistoryReader::counted, this, &HistoryTableModel::counted);
    connect(reader, &HistoryReader::pageRead, this, &HistoryTableModel::pageRead);
    connect(reader, &HistoryReader::typesRead, this, &HistoryTableModel::typesRead);
    thread->start();
}

HistoryTableModel::~HistoryTableModel()
{
    // The reader and its connection end on their own thread; a call under way is waited for.
    HistoryReader *r = reader;
    // Queued before quit(), because a call posted after the event loop has ended would not run.
    QMetaObject::invokeMethod(
        r, [r] { delete r; }, Qt::QueuedConnection);
    thread->quit();
    // Destroying a QThread that still runs aborts the program, so the wait must come before the
    // delete.
    thread->wait();
    delete thread;
}

// Starts over for a new filter or order. `error` keeps its old text until counted() replaces it.
void HistoryTableModel::requery()
{
    beginResetModel();
    pages.clear();
    pageAge.clear();
    requested.clear();
    reads = 0;
    readBroken = false;
    total = 0;
    shown = 0;
    searching = true;
    // Answers to the search before may still be on their way; they carry the old number, and
    // counted() and pageRead() drop them.
    ++generation;
    // The search brings its first page itself.
    requested.insert(0);
    endResetModel();
    // Copies for the lambda, which runs on the reader's thread and must not touch the model's
    // members.
    HistoryReader *r = reader;
    const int g = generation;
    const HistoryFilter f = filter;
    const int column = sortBy;
    const Qt::SortOrder o = order;
    QMetaObject::invokeMethod(
        r, [r, g, f, column, o] { r->search(g, f, column, o); }, Qt::QueuedConnection);
    emit searchStarted();
}

void HistoryTableModel::select(const HistoryFilter &f)
{
    filter = f;
    requery();
}

void HistoryTableModel::requestTypes()
{
    HistoryReader *r = reader;
    QMetaObject::invokeMethod(
        r, [r] { r->readTypes(); }, Qt::QueuedConnection);
}

void HistoryTableModel::counted(int g, qint64 rows, const QString &message)
{
    if (g != generation)
        return;
    searching = false;
    error = message;
    if (message.isEmpty()) {
        // Rows written since the first page was read are counted, never fewer than it shows.
        total = std::max<qint64>(rows, shown);
        // With 250 matches and 100 rows already shown, `first` is 200 and rows 100 to 199 are
        // added; the other 50 are left to fetchMore().
        const int first = int(std::min<qint64>(total, kFirstRows));
        if (first > shown) {
            beginInsertRows(QModelIndex(), shown, first - 1);
            shown = first;
            endInsertRows();
        }
    }
    emit searched(message);
}

void HistoryTableModel::pageRead(int g, int page, const std::vector<QVariantList> &rows,
                                 const QString &message)
{
    if (g != generation)
        return;
    requested.erase(page);
    if (!message.isEmpty()) {
        // Several pages may be awaited when the database fails: the first failure is reported,
        // later ones are not. readBroken also stops rowAt() from asking again until requery()
        // clears it.
        if (!readBroken) {
            readBroken = true;
            error = message;
            emit readFailed(message);
        }
        return;
    }
    // The page that was read longest ago goes first, however recently it was used. `pages` and
    // `pageAge` must name the same pages, so both are changed together.
    if (pages.size() >= kCachedPages) {
        pages.erase(pageAge.front());
        pageAge.pop_front();
    }
    pages[page] = rows;
    pageAge.push_back(page);
    // The search's first page comes before its count: its rows are shown at once.
    if (searching && page == 0 && shown == 0 && !rows.empty()) {
        beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
        // `total` is set along with `shown` because rowAt() refuses rows from `total` on, and the
        // count is not known yet.
        shown = int(rows.size());
        total = shown;
        endInsertRows();
        return;
    }
    // Page 3 covers rows 300 to 399; with 350 shown, the change is announced for 300 to 349. A
    // page read for waitForRows() may lie wholly beyond `shown`, and then nothing is announced.
    const int first = page * kPageRows;
    const int last = std::min(shown, first + kPageRows) - 1;
    if (last >= first)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown;
}

bool HistoryTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && shown < total && !readBroken;
}

// Reads nothing itself: the new rows are empty until the view paints them and data() asks for
// their page.
void HistoryTableModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // A view counts its rows in int.
    const int more = int(std::min<qint64>(
        {total - shown, qint64(kPageRows), qint64(std::numeric_limits<int>::max() - shown)}));
    if (more <= 0)
        return;
    beginInsertRows(QModelIndex(), shown, shown + more - 1);
    shown += more;
    endInsertRows();
}

int HistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(HistoryColumns().size());
}

// Row 250 is entry 50 of page 2. The limit is `total`, not `shown`, so that waitForRows() can
// reach rows the view does not have yet. The pointer holds until the page is dropped, so it must
// not be kept while events are processed.
const QVariantList *HistoryTableModel::rowAt(int row) const
{
    if (row < 0 || row >= total)
        return nullptr;
    const int page = row / kPageRows;
    auto it = pages.find(page);
    if (it == pages.end()) {
        // A view asks for many cells of one page before it arrives; `requested` makes that a
        // single read.
        if (!readBroken && !requested.count(page)) {
            requested.insert(page);
            ++reads;
            HistoryReader *r = reader;
            const int g = generation;
            QMetaObject::invokeMethod(
                r, [r, g, page] { r->readPage(g, page, kPageRows); }, Qt::QueuedConnection);
        }
        return nullptr;
    }
    const std::size_t at = std::size_t(row % kPageRows);
    // A page can hold fewer rows than the count promised, which also gives null.
    return at < it->second.size() ? &it->second[at] : nullptr;
}

// The answer arrives as a queued call on this thread, so events must be processed for `searching`
// to change. Other events run too and may start another search. A page that failed to read also
// leaves `error` set, so this returns false until a later search succeeds.
bool HistoryTableModel::waitUntilSearched(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (searching && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return !searching && error.isEmpty();
}

// True means that each page was present in turn: a range of more than kCachedPages pages has lost
// its early ones by the end. Rows outside the result are not an error.
bool HistoryTableModel::waitForRows(int first, int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    if (!waitUntilSearched(timeoutMs))
        return false;
    // Worked out after the search, when `total` is known. Rows from 150, 200 of them, end at 349
    // and need pages 1 to 3. With no match `last` is -1, and as -1 / kPageRows is 0, the loop
    // needs its own test of `last`.
    const int last = int(std::min<qint64>(total, qint64(first) + count)) - 1;
    for (int page = std::max(first, 0) / kPageRows; page <= last / kPageRows && last >= 0; ++page) {
        // A page may be dropped again while later ones come in: each is asked for in turn.
        while (!pages.count(page)) {
            if (readBroken || clock.elapsed() >= timeoutMs)
                return false;
            // Called to queue the read; the result is not needed.
            rowAt(page * kPageRows);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
    }
    return true;
}

// Returns a copy, which stays valid when the page is dropped.
QVariantList HistoryTableModel::rowValues(int row)
{
    if (!waitForRows(row, 1))
        return QVariantList();
    const QVariantList *values = rowAt(row);
    return values ? *values : QVariantList();
}

QString HistoryTableModel::documentPath(int row)
{
    const QVariantList values = rowValues(row);
    const int column = HistoryColumnIndex("document_path");
    return column < values.size() ? values.at(column).toString() : QString();
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return QVariant();
    const HistoryColumn &column = HistoryColumns()[std::size_t(index.column())];
    // Answered before rowAt() is called, so asking for the alignment causes no read.
    if (role == Qt::TextAlignmentRole)
        return column.type == HistoryColumnType::Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                      : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    const QVariantList *values = rowAt(index.row());
    if (!values || index.column() >= values->size())
        return QVariant();
    const QVariant &v = values->at(index.column());
    if (v.isNull())
        return QString();
    const QLatin1String name(column.name);
    if (name == QLatin1String("recorded_at")) {
        // Shown in the bench's own time; the tool tip and the export keep the stored UTC.
        if (role == Qt::ToolTipRole)
            return v.toString();
        // The conversion relies on the UTC mark in the stored text: without one, Qt takes the time
        // as local. Text that is no date is shown as it is.
        const QDateTime utc = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        return utc.isValid() ? utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             : v.toString();
    }
    if (name == QLatin1String("kind"))
        return HistoryKindText(v.toString());
    if (name == QLatin1String("verdict") && role == Qt::DisplayRole)
        return HistoryVerdictText(v.toString());
    if (name == QLatin1String("document_path"))
        return QDir::toNativeSeparators(v.toString());
    if (column.type == HistoryColumnType::Real)
        return FormatHistoryNumber(v.toDouble());
    return v.toString();
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    return HistoryColumns()[std::size_t(section)].header();
}

// Only some pages are held, so another order means a new search, not a rearrangement of rows.
void HistoryTableModel::sort(int column, Qt::SortOrder sortOrder)
{
    if (column < 0 || column >= columnCount())
        return;
    // The view asks for the order it already shows when sorting is switched on.
    if (column == sortBy && sortOrder == order)
        return;
    sortBy = column;
    order = sortOrder;
    requery();
}
