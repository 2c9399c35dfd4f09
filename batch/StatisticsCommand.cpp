/*
 * Turns a command line into a statistics request, then runs that request against the results
 * history and writes the figures as JSON. Detection comes first and only looks for the option;
 * parsing then checks the arguments and fills the request that the run takes as already valid. The
 * parser hands its error text back to the caller, while the run prints its own to standard error
 * and returns the exit status. The run opens the history, checks its schema version, computes, and
 * only then produces output.
 */
#include "batch/StatisticsCommand.h"

#include "history/HistoryDatabase.h"
#include "history/HistorySettings.h"
#include "limits/LimitsStore.h"
#include "platform/Language.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void printError(const QString &text)
{
    // The text is passed as an argument and not as the format, so a percent sign in a path or
    // database message prints as it is. The converted bytes live until the end of the statement,
    // long enough for the call.
    std::fprintf(stderr, "orvalt: %s\n", text.toLocal8Bit().constData());
}

} // namespace

bool IsStatisticsCommandLine(const QStringList &arguments)
{
    for (const QString &arg : arguments) {
        if (arg == QLatin1String("--"))
            return false;
        if (arg == QLatin1String("--stats"))
            return true;
    }
    return false;
}

bool ParseStatisticsCommandLine(const QStringList &arguments, StatisticsRequest *request, QString *error)
{
    // Options are collected in a local request, so a false return leaves *request as the caller
    // had it.
    StatisticsRequest r;
    bool stats = false, type = false, station = false, kind = false, since = false, until = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // Moves the loop's own index past the value, so the loop does not read it as an option
        // next. The following argument is taken whatever it looks like: "--type --json" makes
        // "--json" the pattern. An empty value is refused just as a missing one.
        const auto valueOf = [&](const QString &what, QString *value) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                *error = tx("The option %1 needs %2.", "选项 %1 需要%2。").arg(arg, what);
                return false;
            }
            *value = arguments[++i];
            return true;
        };
        // Marks the option as given and returns true in one step, since the assignment yields the
        // assigned value.
        const auto once = [&](bool *given) {
            if (*given) {
                *error = tx("The option %1 is given twice.", "选项 %1 给出了两次。").arg(arg);
                return false;
            }
            return *given = true;
        };
        QString value;
        if (arg == QLatin1String("--stats")) {
            if (!once(&stats))
                return false;
        } else if (arg == QLatin1String("--type")) {
            // The duplicate check stands first in the condition, so a second --type is reported as
            // given twice even when no value follows it, and its value never overwrites the first.
            if (!once(&type) ||
                !valueOf(tx("a product type pattern", "一个产品型号模式"), &r.filter.typePattern))
                return false;
        } else if (arg == QLatin1String("--station")) {
            if (!once(&station) || !valueOf(tx("a station name", "一个工位名"), &r.filter.station))
                return false;
        } else if (arg == QLatin1String("--kind")) {
            if (!once(&kind) || !valueOf(tx("a test kind: input, output, start or input-start",
                                            "一个测试类型：input、output、start 或 input-start"),
                                         &r.filter.kind))
                return false;
        } else if (arg == QLatin1String("--since") || arg == QLatin1String("--until")) {
            // Both time options share this branch; this flag picks the duplicate marker and the
            // filter field.
            const bool from = arg == QLatin1String("--since");
            if (!once(from ? &since : &until) || !valueOf(tx("an ISO 8601 time, e.g. 2025-03-01T06:00",
                                                             "一个 ISO 8601 时间，例如 2025-03-01T06:00"),
                                                          &value))
                return false;
            const QDateTime t = ParseStatisticsTime(value);
            if (!t.isValid()) {
                *error = tx("The option %1 needs an ISO 8601 time, e.g. 2025-03-01T06:00, not \"%2\".",
                            "选项 %1 需要一个 ISO 8601 时间，例如 2025-03-01T06:00，而不是“%2”。")
                             .arg(arg, value);
                return false;
            }
            (from ? r.filter.since : r.filter.until) = t;
        } else if (arg == QLatin1String("--quantity")) {
            // No duplicate check here, because repeats add up: "--quantity Vrms --quantity PF"
            // gives the list Vrms, PF in that order.
            if (!valueOf(tx("a quantity name, e.g. Vrms or PF", "一个量的名称，例如 Vrms 或 PF"), &value))
                return false;
            r.quantities << value;
        } else if (arg == QLatin1String("--json")) {
            // The path serves as its own marker: valueOf refuses empty values, so a path that is
            // not empty means --json came earlier.
            if (!r.jsonPath.isEmpty()) {
                *error = tx("The option %1 is given twice.", "选项 %1 给出了两次。").arg(arg);
                return false;
            }
            if (!valueOf(tx("the name of the JSON file to write, or - for standard output",
                            "要写入的 JSON 文件名，或用 - 表示标准输出"),
                         &r.jsonPath))
                return false;
        } else {
            *error = tx("The option --stats cannot be combined with %1.", "选项 --stats 不能与 %1 同时使用。")
                         .arg(arg);
            return false;
        }
    }
    // Checked after the loop because the options may come in any order. A missing --stats is not
    // reported here; IsStatisticsCommandLine is what tells whether it was given.
    if (r.jsonPath.isEmpty()) {
        *error = tx("The option --stats needs --json FILE or --json -.",
                    "选项 --stats 需要 --json 文件 或 --json -。");
        return false;
    }
    // The filter is checked first, and the short circuit keeps its message from being overwritten
    // by the one for the quantities.
    if (!CheckStatisticsFilter(r.filter, error) || !CheckStatisticsQuantities(r.quantities, error))
        return false;
    *request = r;
    return true;
}

int RunStatisticsCommandLine(const StatisticsRequest &request)
{
    IniSettingsStore store(IniSettingsStore::defaultPath());
    const HistorySettings settings = ReadHistorySettings(store);
    // Returns the exit status as well as printing, so each failing step below can end the run in a
    // single return statement.
    const auto cannotRead = [](const QString &why) {
        printError(tx("The results history cannot be read: %1", "无法读取测试结果历史记录：%1").arg(why));
        return 1;
    };
    if (!settings.isSqlite() && !settings.isPostgres())
        return cannotRead(
            tx("the database driver \"%1\" is not QSQLITE or QPSQL", "数据库驱动“%1”不是 QSQLITE 或 QPSQL")
                .arg(settings.driver));
    // Reading makes nothing: a SQLite file that is not there is a history that is not there.
    if (settings.isSqlite() && !QFileInfo::exists(settings.sqlitePath()))
        return cannotRead(
            tx("there is no file %1", "没有文件 %1").arg(QDir::toNativeSeparators(settings.sqlitePath())));
    HistoryDatabase db(settings, QStringLiteral("orvalt-stats"));
    QString error;
    if (!db.open(&error, HistorySchemaUse::AsItIs))
        return cannotRead(error);
    const int version = db.schemaVersion(&error);
    // A negative version means that the version could not be read, with the reason in error; it
    // has to be caught before the comparison below, which would take it for an old schema.
    if (version < 0)
        return cannotRead(error);
    // Only older schemas are turned away: were the constant 5, version 4 would stop here while 5
    // and 6 would go on.
    if (version < kHistorySchemaVersion)
        return cannotRead(
            tx("it has schema version %1, the statistics need version %2 (orvalt --history-upgrade)",
               "其结构版本为 %1，统计需要版本 %2（orvalt --history-upgrade）")
                .arg(version)
                .arg(kHistorySchemaVersion));
    // Refreshed before profiles() is read below, so the statistics use the limits as they stand
    // after the refresh.
    limitsStore().refresh();
    HistoryStatistics statistics;
    if (!ComputeHistoryStatistics(db, request.filter, request.quantities, limitsStore().profiles(),
                                  &statistics, &error))
        return cannotRead(WithoutHistoryPassword(error));
    // The whole text is built before any output starts, so a failure up to here leaves an existing
    // file as it was.
    const std::string text = StatisticsJson(statistics);
    // Only the exact text "-" selects standard output; a file of that name can still be reached as
    // "./-".
    if (request.jsonPath == QLatin1String("-")) {
        // fwrite may only fill the buffer, so the flush is what brings out an error such as a full
        // disk while the exit status can still report it.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            printError(tx("Cannot write to standard output: %1", "无法写入标准输出：%1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
            return 1;
        }
        return 0;
    }
    QString reason;
    if (!ReplaceFileSafely(request.jsonPath, QByteArray::fromStdString(text), &reason)) {
        // Both strings go into one arg call, so a "%2" inside the path stays as it is and is not
        // replaced by the reason.
        printError(tx("Cannot write the file \"%1\": %2", "无法写入文件“%1”：%2")
                       .arg(QDir::toNativeSeparators(request.jsonPath), reason));
        return 1;
    }
    return 0;
}
