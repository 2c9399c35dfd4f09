#pragma once
#include <QDate>
#include <QString>

// The text of a golden check due, in the running language.
QString GoldenCheckDueText();

class SettingsStore;

// Why production tests of the product type may not run now, in the running language; empty when
// they may: an overdue calibration, or a golden check due for the type ("Golden check due"). What
// the window, the station and a batch run all ask before a production test.
QString ProductionRefusal(SettingsStore &store, const QDate &today, const QString &productType = QString());
