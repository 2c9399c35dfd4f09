/*
 * Decides whether a production test may start and marks a result with the trust state it was made
 * under. A refused calibration is reported before a due golden check, and an empty string means no
 * refusal.
 */
#include "trust/ProductionGate.h"

#include "history/HistoryRow.h"
#include "platform/Language.h"
#include "trust/CalibrationDue.h"
#include "trust/GoldenUnit.h"

QString GoldenCheckDueText()
{
    return tx("Golden check due", "需要标准样品校验");
}

QString ProductionRefusal(SettingsStore &store, const QDate &today, const QString &productType)
{
    const CalibrationDue due = ReadCalibrationDue(store, today);
    if (due.refusesTests())
        return due.message();
    if (GoldenCheckDue(goldenStore(), store, productType, QDateTime::currentDateTimeUtc()))
        return GoldenCheckDueText();
    return QString();
}

void MarkTrust(HistoryJudgement *judgement, SettingsStore &store, const QString &productType,
               const QDate &today)
{
    const CalibrationDue due = ReadCalibrationDue(store, today);
    // inDate() is true for NotSet too; nullopt keeps "no date set" apart from a date that was
    // judged.
    judgement->calibrationInDate =
        due.state == CalibrationDue::State::NotSet ? std::nullopt : std::optional<bool>(due.inDate());
    const std::optional<GoldenReference> reference = goldenStore().reference(productType);
    const std::optional<GoldenCheck> last = goldenStore().lastCheck(productType);
    // Without a passed check against the current reference, goldenUid stays as the caller left it.
    if (reference && last && last->passed && last->uid == reference->uid)
        judgement->goldenUid = reference->uid;
}
