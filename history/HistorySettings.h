#pragma once
#include <QString>

class SettingsStore;

// Where the results history lives. With no "History" section in the settings it is a SQLite file
// in the user's data folder; a plant that collects several benches sets one PostgreSQL server:
//   [History]
//   driver=QPSQL
//   host=db.plant.example
//   port=5432
//   database=orvalt
//   user=bench7
// The password is never a setting: it comes from the environment variable ORVALT_DB_PASSWORD, or
// the database client finds it in the user's ~/.pgpass.
struct HistorySettings {
    QString driver = QStringLiteral("QSQLITE");
    QString host;
    int port = 5432;
    // For SQLite the file (relative to dataFolder, default history.sqlite); for PostgreSQL the
    // database name (default orvalt).
    QString database;
    QString user;
    // The SQLite file's default place and the local queue's place.
    QString dataFolder;
    // The station's name in every row (settings section "Station", key name); the computer's name
    // when empty.
    QString station;

    bool isPostgres() const { return driver == QLatin1String("QPSQL"); }
    bool isSqlite() const { return driver == QLatin1String("QSQLITE"); }
    QString sqlitePath() const;
    QString databaseName() const;
    // The rows that could not be written yet, one JSON object a line.
    QString queuePath() const;
    // Rows the database refused for good, kept so that nothing is lost.
    QString rejectedPath() const;
};

inline constexpr char kHistoryPasswordVariable[] = "ORVALT_DB_PASSWORD";

// Section "History" of the store, keys driver, host, port, database and user; the driver name is
// Qt's (QSQLITE or QPSQL, in any case). The station's name is section "Station", key name. The data folder is
// QStandardPaths::AppDataLocation.
HistorySettings ReadHistorySettings(SettingsStore &store);
// The password from the environment, empty when it is not set.
QString HistoryPassword();
// The text with the password, should it occur, blanked out: for every text that is shown.
QString WithoutHistoryPassword(const QString &text);
