#include "trust/ProductionGate.h"

#include "trust/CalibrationDue.h"

QString ProductionRefusal(SettingsStore &store, const QDate &today)
{
    const CalibrationDue due = ReadCalibrationDue(store, today);
    return due.refusesTests() ? due.message() : QString();
}
