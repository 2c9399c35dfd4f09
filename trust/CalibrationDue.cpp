/*
 * Turns the due date's text into a state, and the state into a message. ReadCalibrationDue only
 * fetches the text; JudgeCalibrationDue works from the text and the day it is given, without
 * asking the clock or the settings.
 */
#include "trust/CalibrationDue.h"

#include "platform/Language.h"
#include "platform/SettingsStore.h"

#include <QRegularExpression>

QString CalibrationDue::message() const
{
    switch (state) {
    case State::NotSet:
    case State::InDate: return {};
    case State::DueSoon:
        return tx("The calibration is due on %1.", "校准将于 %1 到期。").arg(due.toString(Qt::ISODate));
    case State::Overdue:
        return tx("The calibration was due on %1: production tests are refused until an engineer sets "
                  "a new date.",
                  "校准已于 %1 到期：在工程师设定新的日期之前，不能进行生产测试。")
            .arg(due.toString(Qt::ISODate));
    // The text is whatever the settings hold, so at most 40 characters of it go into the message.
    case State::Unreadable:
        return tx("The calibration's due date \"%1\" is not a date (YYYY-MM-DD): production tests are "
                  "refused until an engineer sets one.",
                  "校准到期日“%1”不是日期（YYYY-MM-DD）：在工程师设定日期之前，不能进行生产测试。")
            .arg(text.left(40));
    }
    return {};
}

CalibrationDue JudgeCalibrationDue(const QString &text, const QDate &today)
{
    CalibrationDue result;
    result.text = text.trimmed();
    if (result.text.isEmpty())
        return result;
    // Exactly ten characters: Qt alone would take a date with other separators or a time after it.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The form alone admits days that do not exist, such as 30 February; fromString makes those
    // invalid, so they end as Unreadable too.
    result.due = form.match(result.text).hasMatch() ? QDate::fromString(result.text, Qt::ISODate) : QDate();
    if (!result.due.isValid()) {
        result.state = CalibrationDue::State::Unreadable;
        return result;
    }
    // Negative once the due day has passed: due yesterday gives -1 (Overdue), today 0 and a week
    // ahead 7 (both DueSoon), eight days ahead 8 (InDate).
    const qint64 left = today.daysTo(result.due);
    result.state = left < 0                              ? CalibrationDue::State::Overdue
                   : left <= CalibrationDue::kNoticeDays ? CalibrationDue::State::DueSoon
                                                         : CalibrationDue::State::InDate;
    return result;
}

CalibrationDue ReadCalibrationDue(SettingsStore &store, const QDate &today)
{
    return JudgeCalibrationDue(store.readText(QStringLiteral("Trust"), QStringLiteral("calibrationDue"), {}),
                               today);
}
