#include "history/HistoryTableModel.h"

#include <QDateTime>
#include <QDir>
#include <charconv>
#include <cmath>

namespace {

// Enough pages for several screens and a scroll back; older ones are read again when needed.
constexpr std::size_t kCachedPages = 64;

} // namespace

QString FormatHistoryNumber(double value)
{
    if (!std::isfinite(value))
        return QString();
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, float(value));
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

HistoryTableModel::HistoryTableModel(const HistorySettings &settings, QObject *parent)
    : QAbstractTableModel(parent),
      db(std::make_unique<HistoryDatabase>(settings,
                                           QStringLiteral("orvalt-history-reader-%1").arg(quintptr(this)))),
      sortBy(HistoryColumnIndex("recorded_at"))
{}

HistoryTableModel::~HistoryTableModel() = default;

bool HistoryTableModel::requery(QString *message)
{
    beginResetModel();
    pages.clear();
    pageAge.clear();
    reads = 0;
    readBroken = false;
    uids.clear();
    bool ok = db->open(message);
    if (ok)
        ok = db->queryUids(filter, HistoryColumns()[std::size_t(sortBy)], order, &uids, message);
    error = ok ? QString() : *message;
    endResetModel();
    return ok;
}

bool HistoryTableModel::select(const HistoryFilter &f, QString *message)
{
    filter = f;
    return requery(message);
}

QStringList HistoryTableModel::productTypes()
{
    QString ignored;
    return db->open(&ignored) ? db->productTypes() : QStringList();
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(uids.size());
}

int HistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(HistoryColumns().size());
}

const QVariantList *HistoryTableModel::rowAt(int row) const
{
    if (row < 0 || row >= uids.size())
        return nullptr;
    const int page = row / kPageRows;
    auto it = pages.find(page);
    if (it == pages.end()) {
        if (readBroken)
            return nullptr;
        std::vector<QVariantList> rows;
        QString message;
        ++reads;
        if (!db->fetchRows(uids.mid(qsizetype(page) * kPageRows, kPageRows), &rows, &message)) {
            readBroken = true;
            db->close();
            // Not from inside a paint: the window hears of it once the view is done.
            auto *self = const_cast<HistoryTableModel *>(this);
            QMetaObject::invokeMethod(
                self, [self, message] { emit self->readFailed(message); }, Qt::QueuedConnection);
            return nullptr;
        }
        if (pages.size() >= kCachedPages) {
            pages.erase(pageAge.front());
            pageAge.pop_front();
        }
        it = pages.emplace(page, std::move(rows)).first;
        pageAge.push_back(page);
    }
    const std::size_t at = std::size_t(row % kPageRows);
    return at < it->second.size() ? &it->second[at] : nullptr;
}

QVariantList HistoryTableModel::rowValues(int row) const
{
    const QVariantList *values = rowAt(row);
    return values ? *values : QVariantList();
}

QString HistoryTableModel::documentPath(int row) const
{
    const QVariantList *values = rowAt(row);
    const int column = HistoryColumnIndex("document_path");
    return values && column < values->size() ? values->at(column).toString() : QString();
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return QVariant();
    const HistoryColumn &column = HistoryColumns()[std::size_t(index.column())];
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

void HistoryTableModel::sort(int column, Qt::SortOrder sortOrder)
{
    if (column < 0 || column >= columnCount())
        return;
    // The view asks for the order it already shows when sorting is switched on.
    if (column == sortBy && sortOrder == order)
        return;
    sortBy = column;
    order = sortOrder;
    QString message;
    requery(&message);
}
