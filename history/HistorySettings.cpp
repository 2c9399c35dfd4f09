/*
 * Reads from the settings store where the results history is kept, and derives the file paths and
 * the database name from that. An empty database name stays empty in the struct and gets its
 * default only in sqlitePath() or databaseName(). The password is kept out of the struct and read
 * from the environment at each call.
 */
#include "history/HistorySettings.h"

#include "platform/SettingsStore.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

QString HistorySettings::sqlitePath() const
{
    // absoluteFilePath() returns an absolute path unchanged, so the setting can also name a file
    // outside the data folder.
    const QString file = database.isEmpty() ? QStringLiteral("history.sqlite") : database;
    return QDir(dataFolder).absoluteFilePath(file);
}

QString HistorySettings::databaseName() const
{
    if (isSqlite())
        return sqlitePath();
    return database.isEmpty() ? QStringLiteral("orvalt") : database;
}

QString HistorySettings::queuePath() const
{
    return QDir(dataFolder).absoluteFilePath(QStringLiteral("history-queue.jsonl"));
}

QString HistorySettings::rejectedPath() const
{
    return QDir(dataFolder).absoluteFilePath(QStringLiteral("history-rejected.jsonl"));
}

HistorySettings ReadHistorySettings(SettingsStore &store)
{
    HistorySettings s;
    const QString section = QStringLiteral("History");
    const QString driver = store.readText(section, QStringLiteral("driver"), s.driver).trimmed();
    // isSqlite() and isPostgres() compare exactly, so "qpsql" has to become "QPSQL" here.
    s.driver = driver.isEmpty() ? QStringLiteral("QSQLITE") : driver.toUpper();
    s.host = store.readText(section, QStringLiteral("host"), QString()).trimmed();
    s.port = store.readInt(section, QStringLiteral("port"), 5432);
    s.database = store.readText(section, QStringLiteral("database"), QString()).trimmed();
    s.user = store.readText(section, QStringLiteral("user"), QString()).trimmed();
    s.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    s.station = store.readText(QStringLiteral("Station"), QStringLiteral("name"), QString()).trimmed();
    if (s.station.isEmpty())
        s.station = QSysInfo::machineHostName();
    return s;
}

QString HistoryPassword()
{
    return qEnvironmentVariable(kHistoryPasswordVariable);
}

QString WithoutHistoryPassword(const QString &text)
{
    const QString password = HistoryPassword();
    // Replacing an empty string would put asterisks between all the characters.
    if (password.isEmpty())
        return text;
    QString t = text;
    return t.replace(password, QStringLiteral("****"));
}
