/*
 * Keeps the results history in an SQLite file or on a PostgreSQL server over one named Qt
 * connection. Opening connects, checks the schema version and creates or migrates the tables where
 * the caller's use allows it. write and fetchAudit open for themselves, while countRows, fetchPage
 * and productTypes run on a connection that is already open. write puts a batch into one
 * transaction through writeEntry and runs it again without refused entries. The schema's column
 * list fixes the order in which pages are selected and read back.
 */
#include "history/HistoryDatabase.h"

#include "history/HistorySchema.h"
#include "platform/Language.h"
#include "platform/SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names come in the order of HistoryColumns(), and fetchPage reads its results by position in
// that same order, so both must keep using this one list.
QString columnList()
{
    QStringList names;
    for (const HistoryColumn &c : HistoryColumns())
        names << QLatin1String(c.name);
    return names.join(QLatin1String(", "));
}

// A count of 3 gives "?, ?, ?"; the count must equal the number of columns named in the same
// INSERT.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1String(", "));
}

// An empty text is stored as NULL, so "no value" has one form in the table. The null carries the
// string type for the driver.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// NaN and both infinities become a typed NULL; NaN is how the code here carries a missing
// measurement.
QVariant realOrNull(double value)
{
    return std::isfinite(value) ? QVariant(value) : QVariant(QMetaType::fromType<double>());
}

// The first instant of a local calendar day, as the stored times are written.
QString dayStartUtc(const QDate &day)
{
    // At UTC+8 the day 2027-01-03 starts at 2027-01-02T16:00:00.000Z. The fixed ISO form in UTC
    // sorts as text in the order of time, which the comparisons on recorded_at need in SQLite.
    return QDateTime(day, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
}

// The file's device and inode, {0, 0} when it is not there.
std::pair<quint64, quint64> fileIdentity(const QString &path)
{
    // The device belongs to the identity because inode numbers are unique only within one file
    // system. A failed stat for whatever reason also gives {0, 0}.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

// Values of other types pass through unchanged, so the call can be made on each field of a row
// whichever driver it came from. A null time stays null but becomes a null text.
QVariant StoredHistoryValue(const QVariant &value)
{
    // PostgreSQL gives its times as times and its uids as uids; the program shows and exports the
    // stored UTC text, as SQLite keeps it.
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return value.isNull() ? QVariant(QMetaType::fromType<QString>())
                              : QVariant(value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    // QUuid would write braces around the text by default, and the uid would then differ from the
    // one stored in SQLite.
    if (value.metaType() == QMetaType::fromType<QUuid>())
        return value.toUuid().toString(QUuid::WithoutBraces);
    return value;
}

// True means the database itself failed and a whole batch has to be given up; false means only the
// entry at hand was refused. write() chooses between stopping and setting one entry aside by this
// answer.
bool IsHistoryDatabaseFailure(const QSqlDatabase &db, const QSqlError &error)
{
    if (!db.isOpen())
        return true;
    const QString code = error.nativeErrorCode();
    // The SQLite driver files every failed step as a connection error, so only its code tells.
    if (db.driverName() == QLatin1String("QSQLITE")) {
        bool numeric = false;
        // The low byte of an extended SQLite code is its primary code: 2067, a broken unique
        // constraint, is 8 * 256 + 19 and gives 19, so it counts as a fault of the row. A code
        // that is not a number counts as a database failure.
        const int primary = code.toInt(&numeric) & 0xff;
        // SQLITE_TOOBIG, SQLITE_CONSTRAINT, SQLITE_MISMATCH and SQLITE_RANGE are about the row.
        return !numeric || !(primary == 18 || primary == 19 || primary == 20 || primary == 25);
    }
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // SQLSTATE classes 22 (a value the column cannot take) and 23 (a broken constraint).
    return !(code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")));
}

// Only stores the settings and the connection's name; the connection is added by prepare() or
// open().
HistoryDatabase::HistoryDatabase(const HistorySettings &s, const QString &connectionName)
    : settings(s), name(connectionName)
{}

// Qt wants no handle or query left on a connection when it is removed. So the queries and the
// connection are closed first, then the member handle is emptied, and only then is the name
// removed. Whether there was a connection must be noted before the handle is emptied.
HistoryDatabase::~HistoryDatabase()
{
    close();
    const bool added = db.isValid();
    db = QSqlDatabase();
    if (added)
        QSqlDatabase::removeDatabase(name);
}

// The cached inserts were prepared on this connection and must go before it is closed; writeEntry
// prepares them again after the next open. The connection stays registered, so open() can use it
// again. Closing twice does no harm.
void HistoryDatabase::close()
{
    inserts.clear();
    if (db.isOpen())
        db.close();
}

// Joins the driver's text and the database's as "driver: database", leaving out the driver's part
// when it is empty or already contained. Every message passes through WithoutHistoryPassword
// before it leaves here, and line breaks and runs of spaces become single spaces.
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

// For statements without bound values. The error text is written only on failure, which lets
// upgrade() and the migrations chain calls with && and keep the first message.
bool HistoryDatabase::exec(const QString &statement, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(statement))
        return true;
    *error = errorText(q.lastError());
    return false;
}

// Registers the connection without opening it. An unknown or missing driver is passed over
// silently, since open() checks again and reports it; open() also does this step itself when it
// was not done before.
void HistoryDatabase::prepare()
{
    if (!db.isValid() && (settings.isSqlite() || settings.isPostgres()) &&
        QSqlDatabase::isDriverAvailable(settings.driver))
        db = QSqlDatabase::addDatabase(settings.driver, name);
}

// With AsItIs the tables are neither checked nor changed. The other uses compare the schema
// version, and failing there closes the connection again, so no later call works on tables of the
// wrong version.
bool HistoryDatabase::open(QString *error, HistorySchemaUse use)
{
    // A file deleted or replaced under an open connection would take the rows into the old file,
    // which nobody reads again: the file is opened anew, made again when it is gone.
    if (db.isOpen() && settings.isSqlite() && !sqliteFileIsOurs())
        close();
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
        // After close() the connection is still registered under its name, so it is added only the
        // first time and merely given its parameters again later.
        if (!db.isValid())
            db = QSqlDatabase::addDatabase(settings.driver, name);
        if (settings.isSqlite()) {
            const QString path = settings.sqlitePath();
            // The result is not looked at here: when the directory is still missing, creating the
            // file in it fails and prepareSqliteFile reports that.
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (!prepareSqliteFile(path, error))
                return false;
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
            // These settings need an open connection. With a write-ahead log readers and the
            // writer do not block each other. A negative cache_size counts in KiB, so -64 is 64
            // KiB; it holds for this connection only and is set again at every open.
            QSqlQuery wal(db);
            wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            // The library's page cache (2 MB) would fill a little with every row as the file
            // grows, for the whole of a shift; the system caches the file anyway.
            wal.exec(QStringLiteral("PRAGMA cache_size=-64"));
            // Taken after the file is open, as the reference that sqliteFileIsOurs() compares with
            // at the next open().
            opened = fileIdentity(settings.sqlitePath());
        }
    }
    if (use == HistorySchemaUse::AsItIs)
        return true;
    // Below zero the version could not be read, 0 means there are no tables yet, and a version
    // above this program's own is accepted as it is.
    const int version = schemaVersion(error);
    if (version < 0) {
        close();
        return false;
    }
    if (version >= kHistorySchemaVersion)
        return true;
    // A bench keeps its own SQLite file up to date; a plant's server is the administrator's.
    if (settings.isPostgres() && use != HistorySchemaUse::Upgrade) {
        *error =
            version == 0
                ? tx("the results history has no tables yet; ask the administrator to run orvalt "
                     "--history-upgrade",
                     "测试结果历史记录中还没有表；请管理员运行 orvalt --history-upgrade")
                : tx("the results history has schema version %1, this program needs version %2; ask the "
                     "administrator to run orvalt --history-upgrade",
                     "测试结果历史记录的结构版本为 %1，本程序需要版本 %2；请管理员运行 orvalt --history-upgrade")
                      .arg(version)
                      .arg(kHistorySchemaVersion);
        close();
        return false;
    }
    // Reached for SQLite with any older version, and for PostgreSQL only when the caller asked for
    // the upgrade.
    if (!upgrade(version, error)) {
        close();
        return false;
    }
    return true;
}

// False when the path now leads to another file or to none; the test for 0 keeps a missing file
// from matching an identity that was never taken.
bool HistoryDatabase::sqliteFileIsOurs() const
{
    const auto now = fileIdentity(settings.sqlitePath());
    return now.first != 0 && now == opened;
}

// Returns false only when the file can be neither opened nor created for a reason other than
// missing write permission; open() then does not go on to SQLite.
bool HistoryDatabase::prepareSqliteFile(const QString &path, QString *error)
{
    // The path in the file system's own encoding, as the POSIX calls below need it.
    const QByteArray native = QFile::encodeName(path);
    // Made here rather than by SQLite, so that it is the user's alone from the start; SQLite gives
    // its -wal and -shm files the permissions of the database file.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EACCES && errno != EROFS) {
        // A file that is there but not writable is still read; SQLite then says what it can.
        *error = SystemErrorText(errno);
        return false;
    }
    // A -shm or -wal file made while the database was read-only stays read-only after the database
    // is writable again, and SQLite then refuses every write: it is given the database's writability.
    if (::access(native.constData(), W_OK) == 0) {
        // Only looked at when the database itself is writable. Side files that do not exist are
        // passed over, and those already writable keep their permissions.
        for (const char *suffix : {"-shm", "-wal"}) {
            const QByteArray side = native + suffix;
            struct stat st {};
            if (::stat(side.constData(), &st) == 0 && ::access(side.constData(), W_OK) != 0) [[maybe_unused]]
                const int changed = ::chmod(side.constData(), S_IRUSR | S_IWUSR);
        }
    }
    return true;
}

// Returns 0 when the version table does not exist or holds no row, since MAX then gives NULL, and
// -1 with a text in error when the query fails.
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

// Runs all steps in one transaction. SQLite and PostgreSQL both roll back changes to tables as
// well as to rows, so a failed upgrade leaves the old schema and its data in place.
bool HistoryDatabase::upgrade(int from, QString *error)
{
    if (!db.transaction()) {
        *error = errorText(db.lastError());
        return false;
    }
    const bool postgres = settings.isPostgres();
    bool ok = true;
    if (from == 0) {
        // Because of the short circuit nothing runs after the first failed statement, and its
        // error text is the one that stays.
        for (const QString &statement : HistorySchema::create(postgres))
            ok = ok && exec(statement, error);
    } else {
        // Every older version takes the same migration, which goes by the columns it finds and not
        // by the version number. Indexes and views follow it: SQLite's results table is made anew
        // there, and dropping the old one took its indexes along. The version number is set last,
        // in the same transaction.
        ok = (postgres ? migratePostgres(error) : migrateSqlite(error));
        QStringList rest = HistorySchema::indexes() + HistorySchema::views(postgres);
        if (postgres)
            rest << HistorySchema::rolesAndGrants();
        rest << HistorySchema::auditTrail(postgres);
        rest << QStringLiteral("UPDATE history_schema SET version = %1").arg(kHistorySchemaVersion);
        for (const QString &statement : rest)
            ok = ok && exec(statement, error);
    }
    if (!ok || !db.commit()) {
        // The text is still empty when it was the commit that failed, as a failed statement has
        // already set its own.
        if (error->isEmpty())
            *error = errorText(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

namespace {

// What older versions called passed: their verdict's first word.
const char kPassedFromVerdict[] =
    "CASE WHEN verdict = 'PASS' THEN %1 WHEN verdict LIKE 'FAIL%' THEN %2 ELSE NULL END";

} // namespace

// Returns the names as the database spells them. Failure shows only in the error text, so callers
// clear it first and test it afterwards.
QStringList HistoryDatabase::existingColumns(QString *error)
{
    QStringList names;
    QSqlQuery q(db);
    const bool ok = settings.isPostgres()
                        ? q.exec(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                                "table_schema = current_schema() AND table_name = 'results'"))
                        : q.exec(QStringLiteral("PRAGMA table_info(results)"));
    if (!ok) {
        *error = errorText(q.lastError());
        return names;
    }
    while (q.next())
        names << q.value(settings.isPostgres() ? 0 : 1).toString();
    return names;
}

// Changes the table in place, in an order that matters: old names are brought to the schema's
// spelling, missing columns added, column types changed, and only then the values rewritten by a
// single UPDATE that relies on all of these. Runs inside upgrade()'s transaction.
bool HistoryDatabase::migratePostgres(QString *error)
{
    error->clear();
    const QStringList existing = existingColumns(error);
    if (!error->isEmpty())
        return false;
    // Holds the names as they are after renaming, so the next loop adds only what is really
    // missing. Columns the schema does not know are left alone.
    QStringList present;
    for (const QString &name : existing) {
        const HistoryColumn *c = FindHistoryColumn(name);
        if (!c)
            continue;
        const QString lower = QLatin1String(c->name);
        // Older versions quoted the record field names ("Vrms"); a name found among the columns is
        // one of the program's own, so it is safe to write into the statement.
        if (name != lower &&
            !exec(QStringLiteral("ALTER TABLE results RENAME COLUMN \"%1\" TO %2").arg(name, lower), error))
            return false;
        present << lower;
    }
    for (const HistoryColumn &c : HistoryColumns()) {
        if (present.contains(QLatin1String(c.name)))
            continue;
        // The column simulated may not be NULL, so rows that exist already need the default for
        // the column to be added.
        QString def = QLatin1String(c.name) + QLatin1Char(' ') + HistorySchema::sqlType(c.type, true);
        if (QLatin1String(c.name) == QLatin1String("simulated"))
            def += QLatin1String(" NOT NULL DEFAULT 0");
        if (!exec(QStringLiteral("ALTER TABLE results ADD COLUMN ") + def, error))
            return false;
    }
    // The shortest decimal of each value as the float it was measured as.
    const auto shortest = [](const QString &x) {
        // A float 0.1 widened to double is stored as 0.10000000149011612; cast to REAL, to text
        // and back to double it becomes 0.1, the number a user expects to see and compare with.
        return QStringLiteral("CAST(CAST(CAST(%1 AS REAL) AS TEXT) AS DOUBLE PRECISION)").arg(x);
    };
    // The right-hand sides of an UPDATE all see the row as it was before, so pf is worked out from
    // the values before they are shortened. Its CASE has no ELSE: rows of another kind, with a
    // zero product or with a missing factor get NULL.
    QStringList sets;
    for (const HistoryColumn &c : HistoryColumns())
        if (c.isScalar())
            sets << QStringLiteral("%1 = %2").arg(QLatin1String(c.name), shortest(QLatin1String(c.name)));
    sets << QStringLiteral("pf = CASE WHEN kind = 'input' AND vrms * arms <> 0 THEN %1 END")
                .arg(shortest(QStringLiteral("power / (vrms * arms)")));
    sets << QStringLiteral("station = COALESCE(station, bench)");
    // The pattern 'FAIL%' goes through arg() unharmed because its percent sign is followed by no
    // digit. A verdict that is neither PASS nor starts with FAIL leaves passed NULL.
    sets << QStringLiteral("passed = ") + QString::fromLatin1(kPassedFromVerdict).arg("true", "false");
    return exec(QStringLiteral(
                    "ALTER TABLE results ALTER COLUMN recorded_at TYPE TIMESTAMPTZ USING "
                    "CAST(recorded_at AS TIMESTAMPTZ), ALTER COLUMN uid TYPE UUID USING CAST(uid AS UUID)"),
                error) &&
           exec(QStringLiteral("UPDATE results SET ") + sets.join(QLatin1String(", ")), error);
}

// Copies the rows into a table of the new form, puts it in the old one's place and then rewrites
// the numbers row by row, since the shortest decimal is worked out in C++ here. Runs inside
// upgrade()'s transaction, like its PostgreSQL counterpart.
bool HistoryDatabase::migrateSqlite(QString *error)
{
    error->clear();
    const QStringList existing = existingColumns(error);
    if (!error->isEmpty())
        return false;
    // SQLite cannot change a column's name in case or its type in place: the table is made again.
    QStringList shared;
    // The names are taken in the schema's spelling and each once, as an INSERT may not name a
    // column twice. Old columns unknown to the schema are not carried over.
    for (const QString &name : existing)
        if (const HistoryColumn *c = FindHistoryColumn(name); c && !shared.contains(QLatin1String(c->name)))
            shared << QLatin1String(c->name);
    const QString list = shared.join(QLatin1String(", "));
    // The chain stops at the first failure, so the old table is dropped only after its rows have
    // been copied. The UPDATE needs the final table name and therefore comes last.
    if (!exec(HistorySchema::resultsTable(false, QStringLiteral("results_upgrade")), error) ||
        !exec(QStringLiteral("INSERT INTO results_upgrade (%1) SELECT %1 FROM results").arg(list), error) ||
        !exec(QStringLiteral("DROP TABLE results"), error) ||
        !exec(QStringLiteral("ALTER TABLE results_upgrade RENAME TO results"), error) ||
        !exec(QStringLiteral("UPDATE results SET station = COALESCE(station, bench), passed = ") +
                  QString::fromLatin1(kPassedFromVerdict).arg("1", "0"),
              error))
        return false;
    QStringList reals;
    for (const HistoryColumn &c : HistoryColumns())
        if (c.isScalar())
            reals << QLatin1String(c.name);
    QSqlQuery read(db);
    // Forward-only reading spares Qt from keeping every row it has passed, which matters for a
    // long history.
    read.setForwardOnly(true);
    if (!read.exec(
            QStringLiteral("SELECT rowid, kind, %1 FROM results").arg(reals.join(QLatin1String(", "))))) {
        *error = errorText(read.lastError());
        return false;
    }
    QStringList sets;
    for (const QString &r : reals)
        sets << r + QLatin1String(" = ?");
    QSqlQuery write(db);
    if (!write.prepare(QStringLiteral("UPDATE results SET %1, pf = ? WHERE rowid = ?")
                           .arg(sets.join(QLatin1String(", "))))) {
        *error = errorText(write.lastError());
        return false;
    }
    // Positions within reals, used for the values of each row; in the result of the SELECT the
    // same columns stand two places further on, after rowid and kind.
    const int vrms = int(reals.indexOf(QStringLiteral("vrms"))),
              arms = int(reals.indexOf(QStringLiteral("arms"))),
              power = int(reals.indexOf(QStringLiteral("power")));
    while (read.next()) {
        // Working in float brings each stored double back to the value as measured before its
        // shortest decimal is taken. NaN stands for a NULL here.
        std::vector<float> values(std::size_t(reals.size()));
        for (qsizetype i = 0; i < reals.size(); ++i) {
            const QVariant v = read.value(int(i) + 2);
            values[std::size_t(i)] = v.isNull() ? NAN : float(v.toDouble());
            write.bindValue(int(i), realOrNull(ShortestDouble(values[std::size_t(i)])));
        }
        double pf = NAN;
        // A missing factor makes the product NaN, and NaN != 0 is true, so the test for zero alone
        // would let it through; isfinite stops it, and an overflow too. pf then stays NaN and is
        // stored as NULL.
        const float apparent = values[std::size_t(vrms)] * values[std::size_t(arms)];
        if (read.value(1).toString() == QLatin1String("input") && apparent != 0 && std::isfinite(apparent) &&
            std::isfinite(values[std::size_t(power)]))
            pf = ShortestDouble(values[std::size_t(power)] / apparent);
        // The placeholders follow the statement: with 3 real columns they take 0 to 2, pf takes 3
        // and the rowid 4.
        write.bindValue(int(reals.size()), realOrNull(pf));
        write.bindValue(int(reals.size()) + 1, read.value(0));
        if (!write.exec()) {
            *error = errorText(write.lastError());
            return false;
        }
    }
    return true;
}

// Opens without touching the tables first, so that from receives the version before the upgrade.
// The second open() finds the connection standing and only does the schema work; when the version
// is already current it changes nothing.
bool HistoryDatabase::upgradeSchema(QString *error, int *from)
{
    if (!open(error, HistorySchemaUse::AsItIs))
        return false;
    *from = schemaVersion(error);
    if (*from < 0)
        return false;
    return open(error, HistorySchemaUse::Upgrade);
}

// Writes one entry inside the transaction that write() has begun, and neither commits nor rolls
// back. inserted becomes 1 only for a new results row; audit events and path changes leave it 0
// and so do not count in rowsWritten.
bool HistoryDatabase::writeEntry(const HistoryEntry &entry, QSqlError *error, int *inserted)
{
    *inserted = 0;
    if (entry.type == HistoryEntry::Type::Audit) {
        const AuditEvent &a = entry.audit;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO audit (uid, recorded_at, station, role, who, what, old_sha256, "
                                 "new_sha256, description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                 "ON CONFLICT (uid) DO NOTHING"));
        // The order must match the column list in the INSERT above, because values are bound by
        // position.
        const QVariantList values = {a.uid,
                                     a.recordedAt,
                                     textOrNull(a.station),
                                     a.role,
                                     textOrNull(a.who),
                                     a.what,
                                     textOrNull(a.oldSha256),
                                     textOrNull(a.newSha256),
                                     textOrNull(a.description)};
        for (qsizetype i = 0; i < values.size(); ++i)
            q.bindValue(int(i), values[i]);
        if (!q.exec()) {
            *error = q.lastError();
            return false;
        }
        return true;
    }
    if (entry.type == HistoryEntry::Type::DocumentPath) {
        // One statement is prepared and run for each uid of the entry. A uid without a row changes
        // nothing and is not an error.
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
    // This list and the values below run in parallel: a column added here needs its value at the
    // same position there, or every later value lands in the wrong column.
    QStringList columns = {"uid",
                           "recorded_at",
                           "kind",
                           "product_type",
                           "product_number",
                           "manufacturer",
                           "inspector",
                           "port",
                           "device",
                           "bench",
                           "calibration",
                           "document_path",
                           "verdict",
                           "simulated",
                           "passed",
                           "serial",
                           "station",
                           "limits_profile",
                           "limits_sha256",
                           "program_version",
                           "pf",
                           "calibration_in_date",
                           "golden_uid"};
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
                           textOrNull(r.verdict),
                           int(r.simulated),
                           r.passed ? QVariant(*r.passed) : QVariant(QMetaType::fromType<bool>()),
                           textOrNull(r.serial),
                           textOrNull(r.station),
                           textOrNull(r.limitsProfile),
                           textOrNull(r.limitsSha256),
                           textOrNull(r.programVersion),
                           realOrNull(r.pf),
                           r.calibrationInDate ? QVariant(*r.calibrationInDate)
                                               : QVariant(QMetaType::fromType<bool>()),
                           textOrNull(r.goldenUid)};
    // Measured values are appended under the schema's spelling. Names unknown to the schema,
    // columns that are not scalar and columns already listed are skipped; a column named twice
    // would make the whole INSERT fail.
    for (const HistoryValue &v : r.values) {
        const HistoryColumn *c = FindHistoryColumn(v.name);
        if (!c || !c->isScalar() || columns.contains(QLatin1String(c->name)))
            continue;
        columns << QLatin1String(c->name);
        values << realOrNull(v.value);
    }
    // Rows with the same columns in the same order share one prepared INSERT, so a run of similar
    // results is prepared once. The cache lives until close().
    const QString key = columns.join(QLatin1Char(','));
    auto it = inserts.find(key);
    if (it == inserts.end()) {
        QStringList names;
        for (const QString &c : columns)
            names << c;
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("INSERT INTO results (%1) VALUES (%2) ON CONFLICT (uid) DO NOTHING")
                           .arg(names.join(QLatin1String(", ")), placeholders(columns.size())))) {
            *error = q.lastError();
            return false;
        }
        it = inserts.emplace(key, q).first;
    }
    // There are as many values as placeholders, so binding them all again leaves nothing of the
    // previous row in the reused query.
    QSqlQuery &q = it->second;
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    // A row that is there already (written before a crash, or twice in a queue) adds nothing.
    *inserted = q.numRowsAffected() > 0 ? 1 : 0;
    return true;
}

// On success every entry is either committed or listed in rejected. On a database failure nothing
// is kept and rejected is emptied, so the caller can offer the same entries again; rows that did
// get in are passed over by their uid.
HistoryDatabase::WriteResult HistoryDatabase::write(const std::vector<HistoryEntry> &entries)
{
    WriteResult result;
    if (!open(&result.error))
        return result;
    std::vector<HistoryEntry> remaining = entries;
    // A refused entry is set aside and the transaction run again without it.
    for (;;) {
        // With five entries of which the third is refused, the first pass is rolled back, the
        // third goes to rejected and the second pass writes the other four. Each repeat removes
        // one entry, so the loop ends, at the latest with an empty transaction.
        if (!db.transaction()) {
            result.error = errorText(db.lastError());
            close();
            return result;
        }
        bool refused = false;
        // Counted anew in each pass, because the rows of a pass that was rolled back are not in
        // the table.
        int rows = 0;
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            QSqlError error;
            int inserted = 0;
            if (writeEntry(remaining[i], &error, &inserted)) {
                rows += inserted;
                continue;
            }
            // The rollback comes before the cause is examined, since neither outcome keeps this
            // pass; the error was copied beforehand.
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

namespace {

// The filter as a WHERE clause with its values, every value bound.
QString whereOf(const HistoryFilter &filter, QVariantList *values)
{
    // Conditions and values are added in step, so the placeholders can be bound by position. An
    // empty filter gives an empty text, and callers must then leave out the word WHERE.
    QStringList where;
    if (!filter.productType.isEmpty()) {
        where << QStringLiteral("product_type = ?");
        *values << filter.productType;
    }
    if (filter.hasNumber) {
        where << QStringLiteral("product_number = ?");
        *values << filter.productNumber;
    }
    if (filter.from.isValid()) {
        where << QStringLiteral("recorded_at >= ?");
        *values << dayStartUtc(filter.from);
    }
    // The last day is included whole: a filter up to 3 January takes everything before the local
    // start of 4 January, so no last instant of a day has to be named.
    if (filter.to.isValid()) {
        where << QStringLiteral("recorded_at < ?");
        *values << dayStartUtc(filter.to.addDays(1));
    }
    return where.join(QLatin1String(" AND "));
}

// Columns that hold a value in every row; the others may be NULL, which goes last either way.
bool neverNull(const HistoryColumn &c)
{
    // A column that can be NULL must not be added here: fetchPage compares these columns without a
    // NULL branch, and rows without a value would drop out of the following pages.
    const QLatin1String name(c.name);
    return name == QLatin1String("recorded_at") || name == QLatin1String("uid") ||
           name == QLatin1String("kind");
}

} // namespace

// Uses the same filter clause as fetchPage, so the count fits the rows that the pages deliver as
// long as the table does not change. Count is written only on success.
bool HistoryDatabase::countRows(const HistoryFilter &filter, qint64 *count, QString *error)
{
    QVariantList values;
    const QString where = whereOf(filter, &values);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT COUNT(*) FROM results") +
                   (where.isEmpty() ? QString() : QLatin1String(" WHERE ") + where))) {
        *error = errorText(q.lastError());
        return false;
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec() || !q.next()) {
        *error = errorText(q.lastError());
        return false;
    }
    *count = q.value(0).toLongLong();
    return true;
}

// Reads up to limit rows of the filter in the chosen order. With after given, skip counts from the
// row behind that key, otherwise from the start. Rows is replaced only once the query has run; a
// failure before that leaves it as it was.
bool HistoryDatabase::fetchPage(const HistoryFilter &filter, const HistoryColumn &sortColumn,
                                Qt::SortOrder order, const HistoryPageKey *after, qint64 skip, int limit,
                                std::vector<QVariantList> *rows, QString *error)
{
    QVariantList values;
    QString where = whereOf(filter, &values);
    const QString column = QLatin1String(sortColumn.name);
    const bool ascending = order == Qt::AscendingOrder;
    const QLatin1String direction(ascending ? "ASC" : "DESC");
    const QLatin1String beyond(ascending ? ">" : "<");
    // Keyset paging: the rows after the last one read, in the order of (value, uid), with the
    // rows without a value last; the index on (recorded_at, uid) serves the usual order.
    if (after) {
        // The clause must describe exactly the order built below, or pages would repeat or lose
        // rows. Its values are appended after the filter's, as its placeholders come later in the
        // statement.
        QString keyset;
        if (column == QLatin1String("uid")) {
            keyset = QStringLiteral("uid %1 ?").arg(beyond);
            values << after->uid;
        } else if (neverNull(sortColumn)) {
            // Compares as a pair: a later value, or the same value with a later uid. The uid makes
            // the order definite among rows with equal values.
            keyset = QStringLiteral("(%1, uid) %2 (?, ?)").arg(column, beyond);
            values << after->value << after->uid;
        } else if (after->value.isNull()) {
            // The last row read had no value, so the rows with values are all behind it and only
            // those without one remain, ordered by uid.
            keyset = QStringLiteral("(%1 IS NULL AND uid %2 ?)").arg(column, beyond);
            values << after->uid;
        } else {
            // Ascending after (5, a), with rows (5, c), (7, b) and (NULL, d) to come: the second
            // branch takes the first, the first branch the second and the last branch the third. A
            // plain comparison with NULL would never be true.
            keyset = QStringLiteral("(%1 %2 ? OR (%1 = ? AND uid %2 ?) OR %1 IS NULL)").arg(column, beyond);
            values << after->value << after->value << after->uid;
        }
        where = where.isEmpty() ? keyset : where + QLatin1String(" AND ") + keyset;
    }
    QString sql = QStringLiteral("SELECT %1 FROM results").arg(columnList());
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where;
    // The CASE sorts rows with a value as 0 and those without as 1, in both directions, because
    // the two databases place NULLs differently by themselves. Ordering by uid needs no second
    // key.
    if (column == QLatin1String("uid"))
        sql += QStringLiteral(" ORDER BY uid %1").arg(direction);
    else if (neverNull(sortColumn))
        sql += QStringLiteral(" ORDER BY %1 %2, uid %2").arg(column, direction);
    else
        sql += QStringLiteral(" ORDER BY CASE WHEN %1 IS NULL THEN 1 ELSE 0 END, %1 %2, uid %2")
                   .arg(column, direction);
    sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(skip);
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
    const int columns = int(HistoryColumns().size());
    rows->clear();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        // The position in the row is the position in HistoryColumns(), as columnList() wrote the
        // SELECT.
        for (int c = 0; c < columns; ++c)
            row << StoredHistoryValue(q.value(c));
        rows->push_back(std::move(row));
    }
    return true;
}

// Gives the types in ascending order, each once. With types A and B the recursion yields A, B and
// then NULL, which ends it and is filtered out by the outer SELECT. A failed query gives an empty
// list without a message.
QStringList HistoryDatabase::productTypes()
{
    // One step down the (product_type, recorded_at) index for each type, rather than a look at
    // every row: a plant's table has millions of rows and a few hundred types.
    QStringList types;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral(
            "WITH RECURSIVE t(v) AS (SELECT MIN(product_type) FROM results WHERE product_type > '' "
            "UNION ALL SELECT (SELECT MIN(product_type) FROM results WHERE product_type > t.v) FROM t "
            "WHERE t.v IS NOT NULL) SELECT v FROM t WHERE v IS NOT NULL"))) {
        while (q.next())
            types << q.value(0).toString();
    }
    return types;
}

// Works on tables of any version, as it opens them as they are; where there is no audit table yet
// the answer is an empty list and success.
bool HistoryDatabase::fetchAudit(int limit, std::vector<AuditEvent> *events, QString *error)
{
    events->clear();
    if (!open(error, HistorySchemaUse::AsItIs))
        return false;
    if (!db.tables().contains(QStringLiteral("audit")))
        return true;
    // The inner SELECT takes the newest events up to the limit, the outer one turns them round so
    // that they come oldest first. With a limit of 2 and events at 1, 2 and 3 o'clock the result
    // is 2, 3.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT uid, recorded_at, station, role, who, what, old_sha256, new_sha256, "
                             "description FROM (SELECT * FROM audit ORDER BY recorded_at DESC, uid DESC "
                             "LIMIT ?) newest ORDER BY recorded_at, uid"));
    q.bindValue(0, limit);
    if (!q.exec()) {
        *error = errorText(q.lastError());
        return false;
    }
    while (q.next()) {
        AuditEvent a;
        // The uid and the time go through StoredHistoryValue so that both databases give the same
        // text; the other fields are plain texts, and a NULL becomes an empty one.
        a.uid = StoredHistoryValue(q.value(0)).toString();
        a.recordedAt = StoredHistoryValue(q.value(1)).toString();
        a.station = q.value(2).toString();
        a.role = q.value(3).toString();
        a.who = q.value(4).toString();
        a.what = q.value(5).toString();
        a.oldSha256 = q.value(6).toString();
        a.newSha256 = q.value(7).toString();
        a.description = q.value(8).toString();
        events->push_back(std::move(a));
    }
    return true;
}
