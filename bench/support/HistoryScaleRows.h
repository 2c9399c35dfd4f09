/*
 * Fills the results table with made-up test results whose values follow from the row's index
 * alone, so two fills of the same size hold the same data. FillScaleRows() takes the count from
 * ScaleRows() and sends one INSERT ... SELECT per step, so no row passes through the program.
 * PostgreSQL and SQLite each have a statement of their own, and the two must be kept alike column
 * by column.
 */
#pragma once
// The rows of the ten-million-row benchmarks, made by the database itself: a plant's mix of types
// (T8-0 to T8-39), stations (bench0 to bench19) and days (one row every 3 s from 2024-01-01, about
// eleven months), one row in fifty failing "PF". ORVALT_SCALE_ROWS sets another count.
#include "history/HistoryDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

inline qint64 ScaleRows()
{
    // An unset variable, or one that is not a number, reads as 0 and so gives the default, as a
    // negative count does.
    const qint64 n = qEnvironmentVariableIntValue("ORVALT_SCALE_ROWS");
    return n > 0 ? n : 10000000;
}

// The rows, made by the database in steps of a million.
inline bool FillScaleRows(const HistorySettings &settings, QString *error)
{
    HistoryDatabase db(settings, QStringLiteral("scale-fill"));
    if (!db.open(error, HistorySchemaUse::Upgrade))
        return false;
    const qint64 total = ScaleRows();
    const bool pg = settings.isPostgres();
    // The steps are half-open: a total of 2500000 gives rows 0 to 999999, 1000000 to 1999999 and
    // 2000000 to 2499999. generate_series includes its upper bound, hence end - 1 there, while the
    // SQLite recursion stops by i + 1 < end.
    for (qint64 start = 0; start < total; start += 1000000) {
        const qint64 end = std::min(total, start + 1000000);
        // Row 50, for example, is recorded at 00:02:30, fails, and gets type T8-10, number 25,
        // station bench10 and 215 V.
        const QString sql =
            pg ? QStringLiteral(
                     "INSERT INTO results (uid, recorded_at, kind, verdict, passed, product_type, product_number, "
                     "station, bench, port, vrms, arms, power, pf, simulated, limits_profile, program_version) "
                     "SELECT CAST(lpad(to_hex(i), 32, '0') AS uuid), timestamptz '2024-01-01 00:00:00+00' + i * "
                     "interval '3 seconds', 'input', CASE WHEN i % 50 = 0 THEN 'FAIL: PF 0.82 < 0.90' ELSE 'PASS' END, "
                     "i % 50 <> 0, 'T8-' || (i % 40), CAST(i / 2 AS INTEGER), 'bench' || (i % 20), 'bench' || (i % 20), "
                     "'COM1', 210 + (i % 200) * 0.1, 0.16, 34 + (i % 17) * 0.5, 0.98, 0, 'default', '1.0' "
                     "FROM generate_series(%1, %2) AS i")
                     .arg(start)
                     .arg(end - 1)
               : QStringLiteral("WITH RECURSIVE c(i) AS (SELECT ") + QString::number(start) +
                     QStringLiteral(" UNION ALL SELECT i + 1 FROM c WHERE i + 1 < ") + QString::number(end) +
                     QStringLiteral(
                         ") "
                         "INSERT INTO results (uid, recorded_at, kind, verdict, passed, product_type, product_number, "
                         "station, bench, port, vrms, arms, power, pf, simulated, limits_profile, program_version) "
                         "SELECT printf('00000000-0000-4000-8000-%012x', i), "
                         "strftime('%Y-%m-%dT%H:%M:%fZ', 1704067200 + i * 3, 'unixepoch'), 'input', "
                         "CASE WHEN i % 50 = 0 THEN 'FAIL: PF 0.82 < 0.90' ELSE 'PASS' END, i % 50 <> 0, "
                         "'T8-' || (i % 40), i / 2, 'bench' || (i % 20), 'bench' || (i % 20), 'COM1', "
                         "210 + (i % 200) * 0.1, 0.16, 34 + (i % 17) * 0.5, 0.98, 0, 'default', '1.0' FROM c");
        QSqlQuery q(db.connection());
        if (!q.exec(sql)) {
            *error = q.lastQuery().left(80) + QLatin1String(": ") + q.lastError().text();
            return false;
        }
        // The figure is the rows so far, not those of this step.
        std::fprintf(stderr, "%s: %lld rows\n", pg ? "PostgreSQL" : "SQLite", static_cast<long long>(end));
    }
    // Gives the query planner statistics that match the new rows.
    QSqlQuery q(db.connection());
    q.exec(pg ? QStringLiteral("ANALYZE results") : QStringLiteral("ANALYZE"));
    return true;
}
