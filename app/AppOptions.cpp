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
        } else if (!optionsEnded && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
            parsed.help = true;
            break;
        } else if (!optionsEnded && arg == QLatin1String("--export")) {
            ExportFormat format;
            if (i + 1 >= arguments.size() || !ParseExportFormat(arguments[i + 1], &format)) {
                *error = tx("The option --export needs a format: json or csv.",
                            "选项 --export 需要一个格式：json 或 csv。");
                return false;
            }
            parsed.exportFormat = format;
            ++i;
        } else if (!optionsEnded && arg == QLatin1String("--pdf")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                *error = tx("The option --pdf needs the name of the PDF file to write.",
                            "选项 --pdf 需要要写入的 PDF 文件名。");
                return false;
            }
            parsed.pdfPath = arguments[++i];
        } else if (!optionsEnded && arg == QLatin1String("--print")) {
            parsed.print = true;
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
    if (!parsed.help) {
        const int outputs =
            (parsed.exportFormat ? 1 : 0) + (parsed.pdfPath.isEmpty() ? 0 : 1) + (parsed.print ? 1 : 0);
        if (outputs > 1) {
            *error = tx("Only one of --export, --pdf and --print can be given.",
                        "--export、--pdf 和 --print 只能给出其中一个。");
            return false;
        }
        const char *option = parsed.exportFormat         ? "--export"
                             : !parsed.pdfPath.isEmpty() ? "--pdf"
                                                         : "--print";
        if (outputs == 1 && parsed.documentPath.isEmpty()) {
            *error =
                tx("The option %1 needs a document.", "选项 %1 需要一个文档。").arg(QLatin1String(option));
            return false;
        }
    }
    *options = parsed;
    return true;
}

bool IsHeadlessCommandLine(const QStringList &arguments)
{
    for (const QString &arg : arguments) {
        if (arg == QLatin1String("--"))
            return false;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h") ||
            arg == QLatin1String("--export") || arg == QLatin1String("--pdf") ||
            arg == QLatin1String("--print"))
            return true;
    }
    return false;
}

bool IsReportCommandLine(const QStringList &arguments)
{
    for (const QString &arg : arguments) {
        if (arg == QLatin1String("--") || arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return false;
        if (arg == QLatin1String("--pdf") || arg == QLatin1String("--print"))
            return true;
    }
    return false;
}

QString CommandLineUsage()
{
    return tx("Usage: orvalt [OPTION]... [DOCUMENT.vlk]\n"
              "Tests electronic ballasts; opens DOCUMENT.vlk when it is given.\n"
              "\n"
              "  --simulate           talk to the built-in simulated mainframe on COM1\n"
              "  --com1 DEVICE        the serial device behind COM1 for this run (e.g. /dev/ttyUSB0)\n"
              "  --com2 DEVICE        the serial device behind COM2 for this run\n"
              "  --export json|csv DOCUMENT.vlk\n"
              "                       write the document's data to standard output as JSON or CSV,\n"
              "                       without a window\n"
              "  --pdf OUT.pdf DOCUMENT.vlk\n"
              "                       write the document's test report to the PDF file OUT.pdf,\n"
              "                       without a window\n"
              "  --print DOCUMENT.vlk print the document's test report on the default printer,\n"
              "                       without a window\n"
              "  -h, --help           show this help and end\n"
              "  --                   what follows is the document, even if it starts with '-'\n",
              "用法：orvalt [选项]... [文档.vlk]\n"
              "测试电子镇流器；给出 文档.vlk 时打开它。\n"
              "\n"
              "  --simulate           与内置的模拟主机通信（COM1）\n"
              "  --com1 设备          本次运行中 COM1 对应的串口设备（例如 /dev/ttyUSB0）\n"
              "  --com2 设备          本次运行中 COM2 对应的串口设备\n"
              "  --export json|csv 文档.vlk\n"
              "                       不打开窗口，把文档的数据以 JSON 或 CSV 格式写到标准输出\n"
              "  --pdf 输出.pdf 文档.vlk\n"
              "                       不打开窗口，把文档的测试报告写入 PDF 文件 输出.pdf\n"
              "  --print 文档.vlk     不打开窗口，在默认打印机上打印文档的测试报告\n"
              "  -h, --help           显示本帮助并退出\n"
              "  --                   其后是文档名，即使它以“-”开头\n");
}
