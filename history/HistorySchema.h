#pragma once
#include <QString>
#include <QStringList>

enum class HistoryColumnType;

// The results history's schema, one text for both databases where they agree. Every name in it is
// the program's own: nothing from outside becomes part of these statements.
namespace HistorySchema {

// A column's type in the database.
QString sqlType(HistoryColumnType type, bool postgres);
// The statements that make the schema of this version from nothing: the results table, its
// indexes, the version table, the dashboards' views and, for PostgreSQL, the group roles
// orvalt_bench and orvalt_reader with their grants. What `orvalt --history-sql` prints.
QStringList create(bool postgres);
// The results table under that name (a name of the program's own).
QString resultsTable(bool postgres, const QString &name);
// The indexes for the queries a plant runs; made when missing.
QStringList indexes();
// The views results_daily and results_failures, made anew.
QStringList views(bool postgres);
// PostgreSQL: the group roles, made when missing, and what each may do.
QStringList rolesAndGrants();
// The audit trail's table and, for PostgreSQL, its grants: a bench adds and reads entries and can
// neither change nor remove one. Made when missing.
QStringList auditTrail(bool postgres);
// The statements as one script, each ended by a semicolon.
QString script(const QStringList &statements);

} // namespace HistorySchema
