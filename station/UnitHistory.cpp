#include "station/UnitHistory.h"

#include "history/HistoryDatabase.h"
#include "history/HistoryRow.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// Enough rows for every test of one station run of the unit.
constexpr int kRowsLooked = 32;

// The rows of the unit, newest first: by its serial, or by its type and number.
bool queryRows(QSqlQuery &q, const ScannedUnit &unit, bool bySerial)
{
    q.setForwardOnly(true);
    // Only values are bound: nothing scanned becomes part of the statement.
    const QString sql = QStringLiteral("SELECT recorded_at, verdict, document_path FROM results WHERE %1 "
                                       "ORDER BY recorded_at DESC, uid DESC LIMIT %2")
                            .arg(bySerial ? QStringLiteral("serial = ?")
                                          : QStringLiteral("product_type = ? AND product_number = ?"))
                            .arg(kRowsLooked);
    if (!q.prepare(sql))
        return false;
    if (bySerial) {
        q.addBindValue(unit.serial);
    } else {
        q.addBindValue(unit.type);
        q.addBindValue(unit.number);
    }
    return q.exec();
}

} // namespace

QString UnitHistoryKey(const ScannedUnit &unit)
{
    // A unit scanned with its type and again without it ("T8-36W;1042", then "1042") is one unit,
    // whatever codes the history keeps.
    return unit.type + '\n' + QString::number(unit.number);
}

PreviousTestLookup LookUpPreviousTest(const HistorySettings &settings, const ScannedUnit &unit,
                                      const QString &connectionName)
{
    PreviousTestLookup lookup;
    HistoryDatabase db(settings, connectionName);
    lookup.ok = FindPreviousTest(db, unit, &lookup.found, &lookup.error);
    return lookup;
}

bool FindPreviousTest(HistoryDatabase &db, const ScannedUnit &unit, std::optional<PreviousTest> *found,
                      QString *error)
{
    found->reset();
    // The lookup leaves the schema to the history's writer: a history not made yet has no unit.
    if (!db.open(error, HistorySchemaUse::AsItIs))
        return false;
    const int version = db.schemaVersion(error);
    if (version < 0)
        return false;
    if (version == 0)
        return true;
    QSqlQuery q(db.connection());
    // A history that keeps serials finds the unit by its code; rows without one (an older schema,
    // tests before the unit was scanned), by its type and number.
    const bool bySerial = FindHistoryColumn(QStringLiteral("serial")) != nullptr && !unit.serial.isEmpty();
    bool read = bySerial && queryRows(q, unit, true) && q.next();
    if (!read) {
        if (!queryRows(q, unit, false)) {
            *error = q.lastError().text();
            return false;
        }
        read = q.next();
    }
    if (!read)
        return true;
    bool any = false;
    QString document;
    QString recordedAt;
    bool failed = false;
    bool passed = false;
    do {
        const QString path = q.value(2).toString();
        if (any && (document.isEmpty() || path != document))
            break;
        if (!any) {
            any = true;
            document = path;
            recordedAt = q.value(0).toString();
        }
        switch (StationOutcomeOfSummary(q.value(1).toString())) {
        case StationOutcome::Fail: failed = true; break;
        case StationOutcome::Pass: passed = true; break;
        default: break;
        }
    } while (q.next());
    PreviousTest previous;
    previous.outcome = failed   ? StationOutcome::Fail
                       : passed ? StationOutcome::Pass
                                : StationOutcome::NotJudged;
    previous.at = QDateTime::fromString(recordedAt, Qt::ISODateWithMs).toLocalTime();
    *found = previous;
    return true;
}
