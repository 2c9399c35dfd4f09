#pragma once
#include "limits/Verdict.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

// What the station's panel shows for a unit.
enum class StationOutcome {
    Pass,
    Fail,
    NotJudged, // no limit applied, or the limits could not be read
    NotTested, // a test did not complete: nothing is kept for the unit
};

struct StationVerdict {
    StationOutcome outcome = StationOutcome::NotTested;
    // The failing items of every test, in the order the tests ran.
    QStringList items;
    // Why the unit was not tested or not judged, in the running language.
    QString reason;
};

// The one place that says what a test's verdict means at the station: a fail is FAIL, a pass is
// PASS; anything else (no limits, a limits file that cannot be used, an outcome the station does
// not know) is NOT JUDGED.
StationOutcome StationOutcomeOf(const Verdict &verdict);
// The same for a verdict as a history row keeps it ("PASS", "FAIL: ...", "NOT JUDGED: ...", "").
StationOutcome StationOutcomeOfSummary(const QString &summary);

// The verdict on a unit from the verdicts of its tests: FAIL when one failed; NOT JUDGED, with the
// reason, when one could not be judged (a limits file that cannot be used), or none had a limit;
// else PASS (a test whose quantities have no limits does not hold up the tests that have).
StationVerdict CombineStationVerdicts(const std::vector<Verdict> &verdicts);

// "PASS", "FAIL", "NOT JUDGED", "NOT TESTED" / "合格", "不合格", "未判定", "未测试".
QString StationOutcomeText(StationOutcome outcome);

// The last test of a unit before this one, from the history.
struct PreviousTest {
    StationOutcome outcome = StationOutcome::NotJudged;
    QDateTime at; // local time
};
// "tested before: FAIL at 10:42" / "此前测试过：不合格，10:42"; the date comes first when it was not
// `today`.
QString PreviousTestText(const PreviousTest &previous, const QDate &today);
