#pragma once
#include "history/HistorySettings.h"

#include <QString>
#include <QStringList>

class TempPostgres;

// Many benches writing into one PostgreSQL server at once, each a process of its own with the
// program's own writer (ResultsHistory, its queue and its retries), while the server is
// restarted once in the middle.
namespace historyload {

// The environment variable that makes a run of the test or benchmark program one bench of it.
inline constexpr char kBenchVariable[] = "ORVALT_HISTORY_LOAD_BENCH";

struct Result {
    bool ok = false;
    QString why;
    int rows = 0;      // rows in the table
    int distinct = 0;  // distinct uids among them
    int benchesOk = 0; // benches that ended with every row kept
    int fewestOfABench = 0, mostOfABench = 0;
    double seconds = 0;       // from the first bench's start to the last one's end
    double longestWaitMs = 0; // the longest from a row's test to its commit on the server
};

// Runs `benches` processes of `program` `arguments`, each writing `rowsEach` rows `gapMs` apart,
// restarts the server once a third of the rows are in, and counts. `settings` name the server's
// database, whose schema is there.
Result run(TempPostgres &server, const HistorySettings &settings, int benches, int rowsEach, int gapMs,
           const QString &program, const QStringList &arguments);

// In a process started by run() (kBenchVariable is set): writes its rows and returns the exit
// status, 0 when every row is in the database.
int benchMain();

} // namespace historyload
