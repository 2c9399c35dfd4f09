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
    // Two spellings of one unit's code ("T8-36W;1042" and "1042" with the station's type) are one
    // unit, as FindPreviousTest finds it when no row has the code scanned this time.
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
    // A history that keeps serials finds the unit by its code; one of an older schema, or rows
    // written before the serials were kept, by its type and number.
    bool any = false;
    QString document;
    QString recordedAt;
    bool failed = false;
    bool passed = false;
    const auto look = [&](bool bySerial) {
        QSqlQuery q(db.connection());
        if (!queryRows(q, unit, bySerial)) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            const QString path = q.value(2).toString();
            if (any && (document.isEmpty() || path != document))
                break;
            if (!any) {
                any = true;
                document = path;
                recordedAt = StoredHistoryValue(q.value(0)).toString();
            }
            switch (StationOutcomeOfSummary(q.value(1).toString())) {
            case StationOutcome::Fail: failed = true; break;
            case StationOutcome::Pass: passed = true; break;
            default: break;
            }
        }
        return true;
    };
    const bool bySerial = FindHistoryColumn(QStringLiteral("serial")) != nullptr && !unit.serial.isEmpty();
    if (!(bySerial && look(true) && any) && !look(false))
        return false;
    if (!any)
        return true;
    PreviousTest previous;
    previous.outcome = failed   ? StationOutcome::Fail
                       : passed ? StationOutcome::Pass
                                : StationOutcome::NotJudged;
    previous.at = QDateTime::fromString(recordedAt, Qt::ISODateWithMs).toLocalTime();
    *found = previous;
    return true;
}
