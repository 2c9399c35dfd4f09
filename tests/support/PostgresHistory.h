#pragma once
#include "history/HistoryDatabase.h"
#include "history/HistorySettings.h"
#include "tests/support/TempPostgres.h"

// Starts the server and points the settings at a new database on it, handing its password over
// the way the program takes it (the environment). False with the reason.
inline bool UsePostgresHistory(TempPostgres &server, HistorySettings *settings, QString *why)
{
    if (!server.start() || (settings->database = server.createDatabase()).isEmpty()) {
        *why = server.why();
        return false;
    }
    settings->driver = QStringLiteral("QPSQL");
    settings->host = server.host();
    settings->port = server.port();
    settings->user = server.user();
    qputenv(kHistoryPasswordVariable, server.password().toUtf8());
    return true;
}

// As the administrator does once for a plant (orvalt --history-upgrade): the schema on the server.
inline bool ApplyPostgresSchema(const HistorySettings &settings, QString *why)
{
    HistoryDatabase db(settings, QStringLiteral("test-schema-admin"));
    int from = 0;
    return db.upgradeSchema(why, &from);
}
