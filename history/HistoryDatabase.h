#pragma once
#include "history/HistoryRow.h"
#include "history/HistorySettings.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <utility>
#include <vector>

class QSqlError;

// The schema's versions. Version 1 kept the input test's scalars; version 2 added those of the
// output, start and input-start tests, version 3 the verdict. Version 4 names every column in
// lower case, keeps PostgreSQL's times and uids in their own types, adds what a plant's
// dashboards ask for (passed, limits_profile, limits_sha256, program_version, station, simulated,
// serial, pf), its indexes and views, and stores each value as its float's shortest decimal.
// Version 5 adds the audit trail (table audit).
inline constexpr int kHistorySchemaVersion = 5;

// What opening a connection does with an older schema.
enum class HistorySchemaUse {
    // A bench: brings its SQLite file up to this version; refuses an older PostgreSQL schema with
    // "ask the administrator to run orvalt --history-upgrade".
    Write,
    // The administrator: upgrades either.
    Upgrade,
    // Connects only.
    AsItIs,
};

// What the History window asks for: an empty type and a missing number or date match any row.
// Dates are the user's local calendar days, both ends included.
struct HistoryFilter {
    QString productType;
    bool hasNumber = false;
    int productNumber = 0;
    QDate from;
    QDate to;
};

// Where a page of rows ends: the last row's value in the sort column and its uid.
struct HistoryPageKey {
    QVariant value;
    QString uid;
};

// One connection to the results history through Qt SQL, the same statements for SQLite and
// PostgreSQL. A connection belongs to the thread that opens it.
class HistoryDatabase {
public:
    HistoryDatabase(const HistorySettings &settings, const QString &connectionName);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase &) = delete;
    HistoryDatabase &operator=(const HistoryDatabase &) = delete;

    // Connects when not connected (making the SQLite file and its folder on first use) and deals
    // with an older schema as `use` says. False with the reason, in a text without the password.
    bool open(QString *error, HistorySchemaUse use = HistorySchemaUse::Write);
    // Applies the schema, or upgrades an older one in place keeping every row; `from` is the
    // version found (0 for none). What `orvalt --history-upgrade` does.
    bool upgradeSchema(QString *error, int *from);
    // Loads the database driver without connecting, so that the first write does not load it
    // (a library loaded while the window draws a test's page holds the window up).
    void prepare();
    void close();
    bool isOpen() const { return db.isOpen(); }
    QSqlDatabase &connection() { return db; }
    // The version the database holds: 0 when it has no history yet, -1 when it cannot be read.
    int schemaVersion(QString *error);

    struct WriteResult {
        bool ok = false;
        QString error;
        // Entries the database refused for good (a constraint, a value it cannot take); the others
        // were written.
        std::vector<HistoryEntry> rejected;
        // Rows added: a row whose uid was there already does not count.
        int rowsWritten = 0;
    };
    // Writes the entries in one transaction. A row whose uid is already there is left as it is, so
    // writing the same entries twice changes nothing. On a failure of the database itself nothing
    // is written and ok is false.
    WriteResult write(const std::vector<HistoryEntry> &entries);

    // How many rows match.
    bool countRows(const HistoryFilter &filter, qint64 *count, QString *error);
    // Up to `limit` rows that match, in the order asked for (rows without a value in the sort
    // column last either way, equal values in the order of their uids), each with a value for
    // every column of HistoryColumns(): the first ones, or those `skip` rows past the row of
    // `after`, found by its key rather than by counting every row before it.
    bool fetchPage(const HistoryFilter &filter, const HistoryColumn &sortColumn, Qt::SortOrder order,
                   const HistoryPageKey *after, qint64 skip, int limit, std::vector<QVariantList> *rows,
                   QString *error);
    // The product types in the history, sorted.
    QStringList productTypes();
    // The audit trail, oldest first, at most `limit` entries from the newest.
    bool fetchAudit(int limit, std::vector<AuditEvent> *events, QString *error);

private:
    bool upgrade(int from, QString *error);
    QStringList existingColumns(QString *error);
    bool migratePostgres(QString *error);
    bool migrateSqlite(QString *error);
    bool exec(const QString &statement, QString *error);
    bool writeEntry(const HistoryEntry &entry, QSqlError *error, int *inserted);
    QString errorText(const QSqlError &error) const;
    bool sqliteFileIsOurs() const;
    static bool prepareSqliteFile(const QString &path, QString *error);

    HistorySettings settings;
    QString name;
    QSqlDatabase db;
    std::map<QString, QSqlQuery> inserts;
    // The SQLite file the connection was opened on (device, inode).
    std::pair<quint64, quint64> opened{0, 0};
};

// A value as the program keeps it: a PostgreSQL time as the stored UTC text, a uuid as its text.
QVariant StoredHistoryValue(const QVariant &value);

// Whether a failed statement says something about the database (down, locked, full) rather than
// about the row it was given: a row is only ever set aside for the second kind.
bool IsHistoryDatabaseFailure(const QSqlDatabase &db, const QSqlError &error);
