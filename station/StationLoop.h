#pragma once
#include "station/ScanCode.h"
#include "station/StationVerdict.h"

#include <QString>
#include <QStringList>

// The loop of a station: a scan, the unit's tests, its verdict, its files, the next scan. It knows
// no widget: the station's window drives it and shows what it says.
class StationLoop {
public:
    enum class State {
        Ready,   // waiting for a scan
        Testing, // the unit's tests run
        Keeping, // the verdict is shown; the document, the report and the print are being made
        Halted,  // a file of the last unit could not be made: waits for the operator
    };

    explicit StationLoop(const QString &scanPattern) : pattern(scanPattern) {}

    State state() const { return current; }
    const ScanPattern &scanPattern() const { return pattern; }

    // A code from the field. Accepted only while Ready; then the unit is the current one and the
    // loop is Testing. False with the reason (a code that does not fit, or a loop that is not
    // ready for a scan).
    bool scan(const QString &code, const QString &currentType, QString *reason);
    // The unit scanned last.
    const ScannedUnit &unit() const { return scanned; }

    // The tests are over: a verdict goes on to Keeping, NOT TESTED back to Ready (nothing is kept).
    void testsEnded(const StationVerdict &verdict);
    const StationVerdict &verdict() const { return lastVerdict; }

    // The files are made; `failures` says which could not be, in the running language: any
    // failure halts the loop.
    void filesKept(const QStringList &failures);
    const QStringList &failures() const { return lastFailures; }

    // The operator has seen the failure: the loop is Ready again.
    void acknowledge();

private:
    ScanPattern pattern;
    State current = State::Ready;
    ScannedUnit scanned;
    StationVerdict lastVerdict;
    QStringList lastFailures;
};
