#include "station/UnitHistory.h"

#include "history/HistoryDatabase.h"
#include "history/HistoryRow.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// Enough rows for every test of one station run of the unit.
constexpr int kRowsLooked = 32;
} // namespace

bool FindPreviousTest(HistoryDatabase &db, const ScannedUnit &unit, std::optional<PreviousTest> *found,
                      QString *error)
{
    found->reset();
    if (!db.open(error))
        return false;
    const bool bySerial = FindHistoryColumn(QStringLiteral("serial")) != nullptr;
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    // Only values are bound: nothing scanned becomes part of the statement.
    const QString sql = QStringLiteral("SELECT recorded_at, verdict, document_path FROM results WHERE %1 "
                                       "ORDER BY recorded_at DESC, uid DESC LIMIT %2")
                            .arg(bySerial ? QStringLiteral("serial = ?")
                                          : QStringLiteral("product_type = ? AND product_number = ?"))
                            .arg(kRowsLooked);
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    if (bySerial) {
        q.addBindValue(unit.serial);
    } else {
        q.addBindValue(unit.type);
        q.addBindValue(unit.number);
    }
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    bool any = false;
    QString document;
    QString recordedAt;
    bool failed = false;
    bool passed = false;
    while (q.next()) {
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
    }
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
