#include "app/AppOptions.h"

#include "platform/Language.h"

bool ParseCommandLine(const QStringList &arguments, AppOptions *options, QString *error)
{
    AppOptions parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && arg == QLatin1String("--simulate")) {
            parsed.simulate = true;
        } else if (!optionsEnded && (arg == QLatin1String("--com1") || arg == QLatin1String("--com2"))) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                *error = tx("The option %1 needs a device name.", "选项 %1 需要一个设备名。").arg(arg);
                return false;
            }
            (arg == QLatin1String("--com1") ? parsed.com1 : parsed.com2) = arguments[++i];
        } else if (!optionsEnded && arg.startsWith('-') && arg.size() > 1) {
            *error = tx("Unknown command-line option: %1", "无法识别的命令行选项：%1").arg(arg);
            return false;
        } else if (!parsed.documentPath.isEmpty()) {
            *error = tx("Only one document can be opened: %1", "只能打开一个文档：%1").arg(arg);
            return false;
        } else if (arg.isEmpty()) {
            *error = tx("The document name is empty.", "文档名为空。");
            return false;
        } else {
            parsed.documentPath = arg;
        }
    }
    *options = parsed;
    return true;
}
