/*
 * Prints the SQL that creates the results history, or brings the user's own history up to the
 * current schema version. Both ways take the driver from the stored settings, and a driver that is
 * neither SQLite nor PostgreSQL stops either one before it does anything. Only the SQL goes to
 * standard output, so it can be piped into another program; the messages, those of success
 * included, go to standard error.
 */
#include "app/HistoryAdmin.h"

#include "history/HistoryDatabase.h"
#include "history/HistorySchema.h"
#include "history/HistorySettings.h"
#include "platform/Language.h"
#include "platform/SettingsStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void printError(const QString &text)
{
    std::fprintf(stderr, "orvalt: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int RunHistoryAdmin(bool printSql)
{
    IniSettingsStore store(IniSettingsStore::defaultPath());
    const HistorySettings settings = ReadHistorySettings(store);
    if (!settings.isSqlite() && !settings.isPostgres()) {
        printError(
            tx("the database driver \"%1\" is not QSQLITE or QPSQL", "数据库驱动“%1”不是 QSQLITE 或 QPSQL")
                .arg(settings.driver));
        return 1;
    }
    if (printSql) {
        // The script depends on the driver alone and no HistoryDatabase is made, so this works
        // without a reachable database.
        const QByteArray sql = HistorySchema::script(HistorySchema::create(settings.isPostgres())).toUtf8();
        // A full disk may show only when the buffer is flushed, so the byte count and fflush must
        // both succeed.
        if (std::fwrite(sql.constData(), 1, std::size_t(sql.size()), stdout) != std::size_t(sql.size()) ||
            std::fflush(stdout) != 0) {
            printError(tx("Cannot write to standard output: %1", "无法写入标准输出：%1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
            return 1;
        }
        return 0;
    }
    HistoryDatabase db(settings, QStringLiteral("orvalt-history-upgrade"));
    QString error;
    int from = 0;
    if (!db.upgradeSchema(&error, &from)) {
        printError(
            tx("The results history could not be upgraded: %1", "无法升级测试结果历史记录：%1").arg(error));
        return 1;
    }
    const QString where =
        settings.isPostgres()
            ? QStringLiteral("%1 on %2:%3").arg(settings.databaseName(), settings.host).arg(settings.port)
            : settings.sqlitePath();
    // The version found decides the message: were the current version 4, then 4 or more reports
    // nothing to do, 0 a new history, and 1 to 3 an upgrade.
    if (from >= kHistorySchemaVersion)
        printError(tx("The results history (%1) has schema version %2 already.",
                      "测试结果历史记录（%1）已是结构版本 %2。")
                       .arg(where)
                       .arg(from));
    else if (from == 0)
        printError(tx("The results history (%1) was made with schema version %2.",
                      "已建立测试结果历史记录（%1），结构版本 %2。")
                       .arg(where)
                       .arg(kHistorySchemaVersion));
    else
        printError(tx("The results history (%1) was upgraded from schema version %2 to %3, every row kept.",
                      "测试结果历史记录（%1）已从结构版本 %2 升级到 %3，所有记录均已保留。")
                       .arg(where)
                       .arg(from)
                       .arg(kHistorySchemaVersion));
    return 0;
}
