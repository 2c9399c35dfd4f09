#include "trust/ProductionGate.h"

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
