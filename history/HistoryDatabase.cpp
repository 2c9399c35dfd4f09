#include "history/HistoryDatabase.h"

#include "platform/Language.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <cmath>

namespace {

QString quoted(const char *column)
{
    return QLatin1Char('"') + QLatin1String(column) + QLatin1Char('"');
}

QString sqlType(HistoryColumnType type)
{
    switch (type) {
    case HistoryColumnType::Text: return QStringLiteral("TEXT");
    case HistoryColumnType::Integer: return QStringLiteral("INTEGER");
    case HistoryColumnType::Real: return QStringLiteral("DOUBLE PRECISION");
    }
    return QStringLiteral("TEXT");
}

QString columnList()
{
    QStringList names;
    for (const HistoryColumn &c : HistoryColumns())
        names << quoted(c.name);
    return names.join(QLatin1String(", "));
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1String(", "));
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

QVariant realOrNull(double value)
{
    return std::isfinite(value) ? QVariant(value) : QVariant(QMetaType::fromType<double>());
}

// The first instant of a local calendar day, as the stored times are written.
QString dayStartUtc(const QDate &day)
{
    return QDateTime(day, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
}

constexpr int kFetchChunk = 500;

} // namespace

bool IsHistoryDatabaseFailure(const QSqlDatabase &db, const QSqlError &error)
{
    if (!db.isOpen())
        return true;
    const QString code = error.nativeErrorCode();
    // The SQLite driver files every failed step as a connection error, so only its code tells.
    if (db.driverName() == QLatin1String("QSQLITE")) {
        bool numeric = false;
        const int primary = code.toInt(&numeric) & 0xff;
        // SQLITE_TOOBIG, SQLITE_CONSTRAINT, SQLITE_MISMATCH and SQLITE_RANGE are about the row.
        return !numeric || !(primary == 18 || primary == 19 || primary == 20 || primary == 25);
    }
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // SQLSTATE classes 22 (a value the column cannot take) and 23 (a broken constraint).
    return !(code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")));
}

HistoryDatabase::HistoryDatabase(const HistorySettings &s, const QString &connectionName)
    : settings(s), name(connectionName)
{}

HistoryDatabase::~HistoryDatabase()
{
    close();
    const bool added = db.isValid();
    db = QSqlDatabase();
    if (added)
        QSqlDatabase::removeDatabase(name);
}

void HistoryDatabase::close()
{
    inserts.clear();
    if (db.isOpen())
        db.close();
}

QString HistoryDatabase::errorText(const QSqlError &error) const
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        text = driver;
    else if (!driver.isEmpty() && !text.contains(driver))
        text = driver + QLatin1String(": ") + text;
    if (text.isEmpty())
        text = tx("unknown database error", "未知的数据库错误");
    return WithoutHistoryPassword(text.simplified());
}

bool HistoryDatabase::exec(const QString &statement, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(statement))
        return true;
    *error = errorText(q.lastError());
    return false;
}

void HistoryDatabase::prepare()
{
    if (!db.isValid() && (settings.isSqlite() || settings.isPostgres()) &&
        QSqlDatabase::isDriverAvailable(settings.driver))
        db = QSqlDatabase::addDatabase(settings.driver, name);
}

bool HistoryDatabase::open(QString *error, int target)
{
    if (!db.isOpen()) {
        if (!settings.isSqlite() && !settings.isPostgres()) {
            *error = tx("the database driver \"%1\" is not QSQLITE or QPSQL",
                        "数据库驱动“%1”不是 QSQLITE 或 QPSQL")
                         .arg(settings.driver);
            return false;
        }
        if (!QSqlDatabase::isDriverAvailable(settings.driver)) {
            *error =
                tx("the database driver %1 is not installed", "没有安装数据库驱动 %1").arg(settings.driver);
            return false;
        }
        if (!db.isValid())
            db = QSqlDatabase::addDatabase(settings.driver, name);
        if (settings.isSqlite()) {
            const QString path = settings.sqlitePath();
            QDir().mkpath(QFileInfo(path).absolutePath());
            db.setDatabaseName(path);
            // A bench's other program reading the file holds the writer up for a moment at most.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
        } else {
            db.setHostName(settings.host);
            db.setPort(settings.port);
            db.setDatabaseName(settings.databaseName());
            db.setUserName(settings.user);
            // Without a password here the client library looks in ~/.pgpass.
            db.setPassword(HistoryPassword());
            db.setConnectOptions(
                QStringLiteral("connect_timeout=3;tcp_user_timeout=10000;application_name=orvalt"));
        }
        if (!db.open()) {
            *error = errorText(db.lastError());
            db.close();
            return false;
        }
        if (settings.isSqlite()) {
            QSqlQuery wal(db);
            wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            // The library's page cache (2 MB) would fill a little with every row as the file
            // grows, for the whole of a shift; the system caches the file anyway.
            wal.exec(QStringLiteral("PRAGMA cache_size=-64"));
        }
    }
    const int version = schemaVersion(error);
    if (version < 0 || (version < target && !upgrade(version, target, error))) {
        close();
        return false;
    }
    return true;
}

int HistoryDatabase::schemaVersion(QString *error)
{
    if (!db.tables().contains(QStringLiteral("history_schema")))
        return 0;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM history_schema")) || !q.next()) {
        *error = errorText(q.lastError());
        return -1;
    }
    return q.value(0).toInt();
}

bool HistoryDatabase::upgrade(int from, int to, QString *error)
{
    if (!db.transaction()) {
        *error = errorText(db.lastError());
        return false;
    }
    for (int v = from + 1; v <= to; ++v) {
        if (!applyStep(v, error)) {
            db.rollback();
            return false;
        }
    }
    const QString mark = from == 0 ? QStringLiteral("INSERT INTO history_schema (version) VALUES (%1)")
                                   : QStringLiteral("UPDATE history_schema SET version = %1");
    if (!exec(mark.arg(to), error) || !db.commit()) {
        if (error->isEmpty())
            *error = errorText(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

bool HistoryDatabase::applyStep(int version, QString *error)
{
    if (version == 1) {
        QStringList columns;
        for (const HistoryColumn &c : HistoryColumns()) {
            if (c.since != 1)
                continue;
            QString def = quoted(c.name) + QLatin1Char(' ') + sqlType(c.type);
            if (QLatin1String(c.name) == QLatin1String("uid"))
                def += QLatin1String(" PRIMARY KEY");
            else if (QLatin1String(c.name) == QLatin1String("recorded_at"))
                def += QLatin1String(" NOT NULL");
            else if (QLatin1String(c.name) == QLatin1String("kind"))
                def += QLatin1String(" NOT NULL CHECK (kind IN ('input', 'output', 'start', 'input-start'))");
            columns << def;
        }
        return exec(QLatin1String("CREATE TABLE results (") + columns.join(QLatin1String(", ")) +
                        QLatin1Char(')'),
                    error) &&
               exec(QStringLiteral("CREATE INDEX results_recorded_at ON results (recorded_at, uid)"),
                    error) &&
               exec(QStringLiteral("CREATE INDEX results_product ON results (product_type, product_number)"),
                    error) &&
               exec(QStringLiteral("CREATE TABLE history_schema (version INTEGER NOT NULL)"), error);
    }
    for (const HistoryColumn &c : HistoryColumns()) {
        if (c.since == version &&
            !exec(QStringLiteral("ALTER TABLE results ADD COLUMN %1 %2").arg(quoted(c.name), sqlType(c.type)),
                  error))
            return false;
    }
    return true;
}

bool HistoryDatabase::writeEntry(const HistoryEntry &entry, QSqlError *error)
{
    if (entry.type == HistoryEntry::Type::DocumentPath) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE results SET document_path = ? WHERE uid = ?"));
        for (const QString &uid : entry.uids) {
            q.bindValue(0, textOrNull(entry.path));
            q.bindValue(1, uid);
            if (!q.exec()) {
                *error = q.lastError();
                return false;
            }
        }
        return true;
    }
    const HistoryRow &r = entry.row;
    QStringList columns = {"uid",          "recorded_at",   "kind",   "product_type", "product_number",
                           "manufacturer", "inspector",     "port",   "device",       "bench",
                           "calibration",  "document_path", "verdict"};
    QVariantList values = {r.uid,
                           r.recordedAt,
                           r.kind,
                           r.productType,
                           r.productNumber,
                           r.manufacturer,
                           r.inspector,
                           r.port,
                           r.device,
                           r.bench,
                           r.calibration,
                           textOrNull(r.documentPath),
                           textOrNull(r.verdict)};
    for (const HistoryValue &v : r.values) {
        const HistoryColumn *c = FindHistoryColumn(v.name);
        if (!c || !c->isScalar() || columns.contains(v.name))
            continue;
        columns << v.name;
        values << realOrNull(v.value);
    }
    const QString key = columns.join(QLatin1Char(','));
    auto it = inserts.find(key);
    if (it == inserts.end()) {
        QStringList names;
        for (const QString &c : columns)
            names << QLatin1Char('"') + c + QLatin1Char('"');
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("INSERT INTO results (%1) VALUES (%2) ON CONFLICT (uid) DO NOTHING")
                           .arg(names.join(QLatin1String(", ")), placeholders(columns.size())))) {
            *error = q.lastError();
            return false;
        }
        it = inserts.emplace(key, q).first;
    }
    QSqlQuery &q = it->second;
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    return true;
}

HistoryDatabase::WriteResult HistoryDatabase::write(const std::vector<HistoryEntry> &entries)
{
    WriteResult result;
    if (!open(&result.error))
        return result;
    std::vector<HistoryEntry> remaining = entries;
    // A refused entry is set aside and the transaction run again without it.
    for (;;) {
        if (!db.transaction()) {
            result.error = errorText(db.lastError());
            close();
            return result;
        }
        bool refused = false;
        int rows = 0;
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            QSqlError error;
            if (writeEntry(remaining[i], &error)) {
                rows += remaining[i].type == HistoryEntry::Type::Row ? 1 : 0;
                continue;
            }
            db.rollback();
            if (IsHistoryDatabaseFailure(db, error)) {
                result.error = errorText(error);
                result.rejected.clear();
                close();
                return result;
            }
            result.rejected.push_back(remaining[i]);
            remaining.erase(remaining.begin() + std::ptrdiff_t(i));
            refused = true;
            break;
        }
        if (refused)
            continue;
        if (!db.commit()) {
            result.error = errorText(db.lastError());
            result.rejected.clear();
            db.rollback();
            close();
            return result;
        }
        result.ok = true;
        result.rowsWritten = rows;
        return result;
    }
}

bool HistoryDatabase::queryUids(const HistoryFilter &filter, const HistoryColumn &sortColumn,
                                Qt::SortOrder order, QStringList *uids, QString *error)
{
    QStringList where;
    QVariantList values;
    if (!filter.productType.isEmpty()) {
        where << QStringLiteral("product_type = ?");
        values << filter.productType;
    }
    if (filter.hasNumber) {
        where << QStringLiteral("product_number = ?");
        values << filter.productNumber;
    }
    if (filter.from.isValid()) {
        where << QStringLiteral("recorded_at >= ?");
        values << dayStartUtc(filter.from);
    }
    if (filter.to.isValid()) {
        where << QStringLiteral("recorded_at < ?");
        values << dayStartUtc(filter.to.addDays(1));
    }
    const QString column = quoted(sortColumn.name);
    const QLatin1String direction(order == Qt::AscendingOrder ? "ASC" : "DESC");
    QString sql = QStringLiteral("SELECT uid FROM results");
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    // Equal values keep the order of their uids, in the same direction, so that the index on
    // (recorded_at, uid) gives the usual order without sorting; the databases disagree on where
    // NULL goes, so it is put last for both.
    const bool neverNull = sortColumn.type == HistoryColumnType::Text &&
                           (QLatin1String(sortColumn.name) == QLatin1String("recorded_at") ||
                            QLatin1String(sortColumn.name) == QLatin1String("uid") ||
                            QLatin1String(sortColumn.name) == QLatin1String("kind"));
    if (!neverNull)
        sql += QStringLiteral(" ORDER BY CASE WHEN %1 IS NULL THEN 1 ELSE 0 END, %1 %2, uid %2")
                   .arg(column, direction);
    else
        sql += QStringLiteral(" ORDER BY %1 %2, uid %2").arg(column, direction);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *error = errorText(q.lastError());
        return false;
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec()) {
        *error = errorText(q.lastError());
        return false;
    }
    uids->clear();
    while (q.next())
        uids->push_back(q.value(0).toString());
    return true;
}

bool HistoryDatabase::fetchRows(const QStringList &uids, std::vector<QVariantList> *rows, QString *error)
{
    QHash<QString, QVariantList> found;
    const int columns = int(HistoryColumns().size());
    for (qsizetype start = 0; start < uids.size(); start += kFetchChunk) {
        const QStringList chunk = uids.mid(start, kFetchChunk);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT %1 FROM results WHERE uid IN (%2)")
                           .arg(columnList(), placeholders(chunk.size())))) {
            *error = errorText(q.lastError());
            return false;
        }
        for (qsizetype i = 0; i < chunk.size(); ++i)
            q.bindValue(int(i), chunk[i]);
        if (!q.exec()) {
            *error = errorText(q.lastError());
            return false;
        }
        const int uidColumn = HistoryColumnIndex("uid");
        while (q.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << q.value(c);
            found.insert(row[uidColumn].toString(), row);
        }
    }
    rows->clear();
    rows->reserve(std::size_t(uids.size()));
    for (const QString &uid : uids)
        rows->push_back(found.value(uid));
    return true;
}

QStringList HistoryDatabase::productTypes()
{
    QStringList types;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral(
            "SELECT DISTINCT product_type FROM results WHERE product_type IS NOT NULL AND product_type <> '' "
            "ORDER BY product_type"))) {
        while (q.next())
            types << q.value(0).toString();
    }
    return types;
}
