#pragma once
#include "station/ScanCode.h"
#include "station/StationVerdict.h"

#include <optional>

class HistoryDatabase;

// The unit's last test in the history before now: by its serial where the history keeps serials,
// else by its type and number. When that test saved a document, every row of that document counts
// (a unit that failed one of its tests failed). Nothing when the unit is not in the history; false
// with the reason when the history cannot be read.
bool FindPreviousTest(HistoryDatabase &db, const ScannedUnit &unit, std::optional<PreviousTest> *found,
                      QString *error);
