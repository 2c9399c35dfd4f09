#pragma once
#include "history/HistoryStatistics.h"

#include <QString>
#include <QStringList>

// What `orvalt --stats` was asked for.
struct StatisticsRequest {
    StatisticsFilter filter;
    QStringList quantities;
    // A file, or "-" for standard output.
    QString jsonPath;
};

// Whether the arguments (after the program name) ask for the statistics: --stats before any "--".
bool IsStatisticsCommandLine(const QStringList &arguments);
// Reads `--stats [--type PATTERN] [--station NAME] [--kind KIND] [--since ISO] [--until ISO]
// [--quantity NAME]... --json FILE|-`; false with the message in the running language.
bool ParseStatisticsCommandLine(const QStringList &arguments, StatisticsRequest *request, QString *error);
// Computes the figures on the results history of the user's settings and writes them as JSON.
// The exit status: 0, or 1 with the reason on standard error when the history cannot be read or
// the file cannot be written.
int RunStatisticsCommandLine(const StatisticsRequest &request);
