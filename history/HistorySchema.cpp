/*
 * Builds the SQL text of the results history for PostgreSQL and SQLite; nothing here opens a
 * database, the callers get plain statements without a closing semicolon. The results table is
 * generated from HistoryColumns(), so a new column there reaches both databases through sqlType().
 * create() strings the other builders together in the order they depend on each other: tables
 * before indexes and views, roles before the grants of the audit trail. The builders that use IF
 * NOT EXISTS or make their views anew can also be run on a schema that is already there.
 */
#include "history/HistorySchema.h"

#include "history/HistoryDatabase.h"
#include "history/HistoryRow.h"

namespace HistorySchema {

QString sqlType(HistoryColumnType type, bool postgres)
{
    switch (type) {
    case HistoryColumnType::Text: return QStringLiteral("TEXT");
    case HistoryColumnType::Integer: return QStringLiteral("INTEGER");
    // One name serves both: PostgreSQL's REAL would hold only four bytes, and SQLite gives a type
    // name containing DOUB real affinity.
    case HistoryColumnType::Real: return QStringLiteral("DOUBLE PRECISION");
    case HistoryColumnType::Boolean: return postgres ? QStringLiteral("BOOLEAN") : QStringLiteral("INTEGER");
    case HistoryColumnType::Timestamp:
        return postgres ? QStringLiteral("TIMESTAMPTZ") : QStringLiteral("TEXT");
    case HistoryColumnType::Uuid: return postgres ? QStringLiteral("UUID") : QStringLiteral("TEXT");
    }
    // Each enumerator returns above, so only a value outside the enum gets here.
    return QStringLiteral("TEXT");
}

namespace {

// Writes one definition for each entry of HistoryColumns(), in that order. There is no IF NOT
// EXISTS, so the statement fails when the table is already there.
QString createResults(bool postgres, const QString &table)
{
    QStringList columns;
    for (const HistoryColumn &c : HistoryColumns()) {
        QString def = QLatin1String(c.name) + QLatin1Char(' ') + sqlType(c.type, postgres);
        const QLatin1String name(c.name);
        // The constraints hang on these literal names: a column renamed in HistoryColumns() would
        // lose its constraint without any error. The primary key keeps a row that is written again
        // from appearing twice, and the kinds listed must stay those HistoryKindName() gives.
        if (name == QLatin1String("uid"))
            def += QLatin1String(" PRIMARY KEY");
        else if (name == QLatin1String("recorded_at"))
            def += QLatin1String(" NOT NULL");
        else if (name == QLatin1String("kind"))
            def += QLatin1String(" NOT NULL CHECK (kind IN ('input', 'output', 'start', 'input-start'))");
        else if (name == QLatin1String("simulated"))
            def += QLatin1String(" NOT NULL DEFAULT 0 CHECK (simulated IN (0, 1))");
        columns << def;
    }
    return QStringLiteral("CREATE TABLE %1 (\n    %2\n)").arg(table, columns.join(QLatin1String(",\n    ")));
}

} // namespace

// IF NOT EXISTS looks at the index name alone, so a changed column list under an old name leaves
// the existing index as it was.
QStringList indexes()
{
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS results_recorded_at ON results (recorded_at, uid)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS results_type_time ON results (product_type, recorded_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS results_station_time ON results (station, recorded_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS results_serial ON results (serial)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS results_product ON results (product_type, product_number)"),
        // The History window finds a unit by its number alone, newest first.
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS results_number_time ON results (product_number, recorded_at)"),
    };
}

// Both variants give the views the same names and the same columns in the same order, so a change
// to one belongs in the other too.
QStringList views(bool postgres)
{
    // A day is the database's: PostgreSQL's session time zone (the server's unless the dashboard
    // sets its own), the bench's local time for its SQLite file. A failing verdict lists its items
    // as "FAIL: PF 0.82 < 0.90; H3 34.1 % > 29.4 %"; an item is named by its first word.
    if (postgres) {
        // CREATE OR REPLACE keeps the grants on a view, but PostgreSQL lets the new query only add
        // columns at the end. The cast comes before the division because 9 / 10 in integers is 0,
        // not 0.9. "FAIL: " is six characters long, so the items start at character 7.
        return {
            QStringLiteral(
                "CREATE OR REPLACE VIEW results_daily AS\n"
                "SELECT CAST(recorded_at AS date) AS day, station, product_type, kind,\n"
                "       COUNT(*) AS tested, COUNT(*) FILTER (WHERE passed) AS passed,\n"
                "       CAST(COUNT(*) FILTER (WHERE passed) AS DOUBLE PRECISION) / COUNT(*) AS yield\n"
                "FROM results GROUP BY 1, 2, 3, 4"),
            QStringLiteral("CREATE OR REPLACE VIEW results_failures AS\n"
                           "SELECT CAST(r.recorded_at AS date) AS day, r.product_type,\n"
                           "       split_part(btrim(f.part), ' ', 1) AS item, COUNT(*) AS count\n"
                           "FROM results r, regexp_split_to_table(substr(r.verdict, 7), ';') AS f(part)\n"
                           "WHERE r.passed = false AND r.verdict LIKE 'FAIL: %' AND btrim(f.part) <> ''\n"
                           "GROUP BY 1, 2, 3"),
        };
    }
    // SQLite has no CREATE OR REPLACE VIEW, hence the drops. The recursive query cuts one item off
    // rest in each step: "PF 0.82 < 0.90; H3 34.1 % > 29.4 %;" gives "PF 0.82 < 0.90", then "H3
    // 34.1 % > 29.4 %", and stops once rest is empty. The added ';' gives the last item an end to
    // find, as the added space does for an item of one word. The last WHERE drops the empty part
    // of the starting row.
    return {
        QStringLiteral("DROP VIEW IF EXISTS results_daily"),
        QStringLiteral("CREATE VIEW results_daily AS\n"
                       "SELECT date(recorded_at, 'localtime') AS day, station, product_type, kind,\n"
                       "       COUNT(*) AS tested, SUM(passed = 1) AS passed,\n"
                       "       CAST(SUM(passed = 1) AS REAL) / COUNT(*) AS yield\n"
                       "FROM results GROUP BY 1, 2, 3, 4"),
        QStringLiteral("DROP VIEW IF EXISTS results_failures"),
        QStringLiteral(
            "CREATE VIEW results_failures AS\n"
            "WITH RECURSIVE parts(day, product_type, part, rest) AS (\n"
            "    SELECT date(recorded_at, 'localtime'), product_type, '', substr(verdict, 7) || ';'\n"
            "    FROM results WHERE passed = 0 AND verdict LIKE 'FAIL: %'\n"
            "    UNION ALL\n"
            "    SELECT day, product_type, trim(substr(rest, 1, instr(rest, ';') - 1)),\n"
            "           substr(rest, instr(rest, ';') + 1)\n"
            "    FROM parts WHERE rest <> '')\n"
            "SELECT day, product_type, substr(part, 1, instr(part || ' ', ' ') - 1) AS item,\n"
            "       COUNT(*) AS count\n"
            "FROM parts WHERE part <> '' GROUP BY 1, 2, 3"),
    };
}

// Run this after the results table, history_schema and both views are made, since the statements
// name them all.
QStringList rolesAndGrants()
{
    return {
        QStringLiteral("DO $$\nBEGIN\n"
                       "    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'orvalt_bench') THEN\n"
                       "        CREATE ROLE orvalt_bench NOLOGIN;\n"
                       "    END IF;\n"
                       "    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'orvalt_reader') THEN\n"
                       "        CREATE ROLE orvalt_reader NOLOGIN;\n"
                       "    END IF;\n"
                       "    EXECUTE format('GRANT USAGE ON SCHEMA %I TO orvalt_bench, orvalt_reader', "
                       "current_schema());\n"
                       "END\n$$"),
        QStringLiteral("REVOKE ALL ON results, history_schema, results_daily, results_failures FROM PUBLIC"),
        // A bench adds rows and reads them back; the one thing it changes afterwards is the path
        // of the document its results were saved in.
        QStringLiteral("GRANT SELECT, INSERT ON results TO orvalt_bench"),
        QStringLiteral("GRANT UPDATE (document_path) ON results TO orvalt_bench"),
        QStringLiteral("GRANT SELECT ON history_schema TO orvalt_bench, orvalt_reader"),
        QStringLiteral("GRANT SELECT ON results, results_daily, results_failures TO orvalt_reader"),
    };
}

QStringList auditTrail(bool postgres)
{
    const QString time = sqlType(HistoryColumnType::Timestamp, postgres);
    const QString uid = sqlType(HistoryColumnType::Uuid, postgres);
    QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS audit (\n"
                       "    uid %1 PRIMARY KEY,\n"
                       "    recorded_at %2 NOT NULL,\n"
                       "    station TEXT,\n"
                       "    role TEXT NOT NULL,\n"
                       "    who TEXT,\n"
                       "    what TEXT NOT NULL,\n"
                       "    old_sha256 TEXT,\n"
                       "    new_sha256 TEXT,\n"
                       "    description TEXT\n"
                       ")")
            .arg(uid, time),
        QStringLiteral("CREATE INDEX IF NOT EXISTS audit_recorded_at ON audit (recorded_at, uid)"),
    };
    // These statements name the group roles, so rolesAndGrants() must have run before them.
    if (postgres) {
        statements << QStringLiteral("REVOKE ALL ON audit FROM PUBLIC")
                   << QStringLiteral("REVOKE UPDATE, DELETE, TRUNCATE ON audit FROM orvalt_bench")
                   << QStringLiteral("GRANT SELECT, INSERT ON audit TO orvalt_bench")
                   << QStringLiteral("GRANT SELECT ON audit TO orvalt_reader");
    }
    return statements;
}

// Meant for an empty schema: the results and history_schema tables are created without IF NOT
// EXISTS, so a second run fails at the first statement.
QStringList create(bool postgres)
{
    QStringList statements;
    statements << createResults(postgres, QStringLiteral("results"));
    statements << indexes();
    statements << QStringLiteral("CREATE TABLE history_schema (version INTEGER NOT NULL)");
    statements
        << QStringLiteral("INSERT INTO history_schema (version) VALUES (%1)").arg(kHistorySchemaVersion);
    statements << views(postgres);
    if (postgres)
        statements << rolesAndGrants();
    statements << auditTrail(postgres);
    return statements;
}

QString script(const QStringList &statements)
{
    // The semicolon is added only here; the role block has its own inside $$ quotes, where they do
    // not end the statement.
    QString text;
    for (const QString &s : statements)
        text += s + QLatin1String(";\n");
    return text;
}

QString resultsTable(bool postgres, const QString &name)
{
    return createResults(postgres, name);
}

} // namespace HistorySchema
