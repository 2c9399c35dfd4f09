#pragma once
#include "station/ScanCode.h"
#include "station/StationVerdict.h"

#include <optional>

class HistoryDatabase;
struct HistorySettings;

// The unit's last test in the history before now: by its serial where the history keeps serials,
// else by its type and number. When that test saved a document, every row of that document counts
// (a unit that failed one of its tests failed). Nothing when the unit is not in the history; false
// with the reason when the history cannot be read.
bool FindPreviousTest(HistoryDatabase &db, const ScannedUnit &unit, std::optional<PreviousTest> *found,
                      QString *error);

// What a lookup on a connection of its own found: for a thread that is not the window's.
struct PreviousTestLookup {
    bool ok = false;
    std::optional<PreviousTest> found;
    QString error;
};
PreviousTestLookup LookUpPreviousTest(const HistorySettings &settings, const ScannedUnit &unit,
                                      const QString &connectionName);

// What tells one unit from another: its type and number. FindPreviousTest looks for the rows of the
// code scanned first, where the history keeps serials, then for those of the type and number.
QString UnitHistoryKey(const ScannedUnit &unit);
