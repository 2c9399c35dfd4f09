#pragma once

// `orvalt --history-sql` (true) and `orvalt --history-upgrade` (false), on the database of the
// user's settings. Returns the exit status: 0, or 1 with the reason on standard error.
int RunHistoryAdmin(bool printSql);
