#pragma once
#include <QDate>
#include <QString>

class SettingsStore;

// Why production tests may not run today, in the running language; empty when they may. What the
// window, the station and a batch run all ask before a test.
QString ProductionRefusal(SettingsStore &store, const QDate &today);
