#pragma once
#include <QDate>
#include <QString>

// The text of a golden check due, in the running language.
QString GoldenCheckDueText();

class SettingsStore;
struct HistoryJudgement;

// Why production tests of the product type may not run now, in the running language; empty when
// they may: an overdue calibration, or a golden check due for the type ("Golden check due"). What
// the window, the station and a batch run all ask before a production test.
QString ProductionRefusal(SettingsStore &store, const QDate &today, const QString &productType = QString());

// What a result row keeps of the trust it was made under: whether the calibration was in date
// (none when no due date is set) and the golden reference whose check the type last passed.
void MarkTrust(HistoryJudgement *judgement, SettingsStore &store, const QString &productType,
               const QDate &today);
