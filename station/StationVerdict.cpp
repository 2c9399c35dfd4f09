/*
 * Reduces test verdicts to one outcome for the unit and puts outcomes into words. Each verdict is
 * first classed by itself, then the classes are combined by rank: a fail outweighs an unjudged
 * test, which outweighs a pass. Combining never gives NotTested, so a caller has to set that
 * itself.
 */
#include "station/StationVerdict.h"

#include "platform/Language.h"

StationOutcome StationOutcomeOf(const Verdict &verdict)
{
    if (verdict.failed())
        return StationOutcome::Fail;
    if (verdict.passed())
        return StationOutcome::Pass;
    return StationOutcome::NotJudged;
}

StationOutcome StationOutcomeOfSummary(const QString &summary)
{
    if (summary == QLatin1String("PASS"))
        return StationOutcome::Pass;
    // Only the beginning is compared, since a failed row carries its items after the word; a pass
    // has to match in full. An empty summary comes out as not judged.
    if (summary.startsWith(QLatin1String("FAIL")))
        return StationOutcome::Fail;
    return StationOutcome::NotJudged;
}

StationVerdict CombineStationVerdicts(const std::vector<Verdict> &verdicts)
{
    StationVerdict v;
    bool failed = false;
    bool passed = false;
    bool unjudged = false;
    QString unjudgedReason;
    // The loop runs to the end even after a fail, so that the items of later failing tests are
    // collected too.
    for (const Verdict &one : verdicts) {
        switch (StationOutcomeOf(one)) {
        case StationOutcome::Fail:
            failed = true;
            for (const VerdictItem &item : one.failures)
                v.items << item.text();
            break;
        case StationOutcome::Pass: passed = true; break;
        default:
            // A test that could not be judged (a limits file that cannot be used), or an outcome the
            // station does not know, holds the whole unit up; one without limits does not.
            if (one.outcome != VerdictOutcome::NoLimits) {
                unjudged = true;
                // The first reason found is kept; later ones are dropped.
                if (unjudgedReason.isEmpty())
                    unjudgedReason = one.reason;
            }
            break;
        }
    }
    // A pass with a test without limits gives PASS; a pass with an unusable limits file gives NOT
    // JUDGED; either of them with a fail gives FAIL.
    if (failed) {
        v.outcome = StationOutcome::Fail;
    } else if (unjudged) {
        v.outcome = StationOutcome::NotJudged;
        v.reason = !unjudgedReason.isEmpty() ? unjudgedReason
                                             : tx("The limits could not be used.", "无法使用限值。");
    } else if (passed) {
        v.outcome = StationOutcome::Pass;
    } else {
        // An empty list of verdicts ends here too.
        v.outcome = StationOutcome::NotJudged;
        v.reason = tx("No limit applies to what was measured.", "所测的量没有适用的限值。");
    }
    return v;
}

QString StationOutcomeText(StationOutcome outcome)
{
    switch (outcome) {
    case StationOutcome::Pass: return tx("PASS", "合格");
    case StationOutcome::Fail: return tx("FAIL", "不合格");
    case StationOutcome::NotJudged: return tx("NOT JUDGED", "未判定");
    case StationOutcome::NotTested: return tx("NOT TESTED", "未测试");
    }
    return QString();
}

QString PreviousTestText(const PreviousTest &previous, const QDate &today)
{
    // The time alone is enough for a test of the same day; an earlier one needs its date.
    const QString time = previous.at.date() == today
                             ? previous.at.toString(QStringLiteral("HH:mm"))
                             : previous.at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return tx("tested before: %1 at %2", "此前测试过：%1，%2")
        .arg(StationOutcomeText(previous.outcome), time);
}
