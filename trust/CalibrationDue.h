#pragma once
#include <QDate>
#include <QString>

class SettingsStore;

// The calibration's due date, `calibrationDue` in the settings section "Trust" (YYYY-MM-DD).
struct CalibrationDue {
    enum class State {
        NotSet,     // no date: nothing is due
        InDate,     // more than kNoticeDays ahead
        DueSoon,    // within kNoticeDays, the due day included: a notice at start-up
        Overdue,    // the day after the due date and later: production tests are refused
        Unreadable, // a date that is not one: refused too, as nobody can tell it is in date
    };
    static constexpr int kNoticeDays = 7;

    State state = State::NotSet;
    QDate due;
    QString text; // what the settings hold

    // Whether production tests may run.
    bool refusesTests() const { return state == State::Overdue || state == State::Unreadable; }
    // Whether a result row records the calibration as in date.
    bool inDate() const { return !refusesTests(); }
    // The start-up notice or the refusal, in the running language; empty when there is none.
    QString message() const;
};

// Reads the date from the settings and judges it against `today` (the user's local day).
CalibrationDue ReadCalibrationDue(SettingsStore &store, const QDate &today);
CalibrationDue JudgeCalibrationDue(const QString &text, const QDate &today);
