/*
 * Turns the program's argument list into an AppOptions value or a translated error message, and
 * holds the help text that describes the options. Parsing has two stages: a walk through the
 * arguments that records each option with its value, then checks of combinations, which have to
 * wait until the whole line is known. Batch words are collected by a BatchOptions object during
 * the walk and become one request at the end. Two smaller functions scan the same raw list for
 * telling words without checking values, so they need no earlier parse and also answer for a wrong
 * line. The walk and both scans take "--" as the end of the options.
 */
#include "app/AppOptions.h"

#include "live/LiveWatch.h"
#include "platform/Language.h"

// The list must come without the program name, because its first entry is compared with option
// words. On success *options is replaced as a whole and true is returned; on false it keeps what
// the caller had, and *error is where the message goes.
bool ParseCommandLine(const QStringList &arguments, AppOptions *options, QString *error)
{
    // Everything is gathered in this local value and copied out just before a return of true, so a
    // line that fails halfway leaves no half-filled options behind.
    AppOptions parsed;
    // This form and --make-golden below have a fixed shape, so they are matched as a whole at the
    // front of the list and return before the general walk and its combination checks.
    if (!arguments.isEmpty() && arguments.front() == QLatin1String("--audit")) {
        // Exactly three arguments are accepted, so nothing can be added before or after: "--audit
        // --json -" passes, while "--audit --json a.json b.vlk" has four and is refused. The size
        // is tested first, which keeps the two index accesses within the list.
        if (arguments.size() != 3 || arguments[1] != QLatin1String("--json") || arguments[2].isEmpty()) {
            *error = tx("The option --audit takes --json FILE or --json -.",
                        "选项 --audit 需要 --json 文件 或 --json -。");
            return false;
        }
        parsed.auditJson = arguments[2];
        *options = parsed;
        return true;
    }
    // Handled like --audit, but with exactly two arguments. The second is taken as the document
    // even if it starts with '-', so no "--" is needed, or possible, in front of it.
    if (!arguments.isEmpty() && arguments.front() == QLatin1String("--make-golden")) {
        if (arguments.size() != 2 || arguments[1].isEmpty()) {
            *error = tx("The option --make-golden takes one document.", "选项 --make-golden 需要一个文档。");
            return false;
        }
        parsed.makeGolden = arguments[1];
        *options = parsed;
        return true;
    }
    // Set by the first "--". From then on the option branches are skipped, so an argument such as
    // "--print" is a document name. A second "--" is one too, because the branch that recognizes
    // it also asks for this flag.
    bool optionsEnded = false;
    BatchOptions batchOptions;
    // An index is used instead of a range loop because some options take the argument after them
    // and have to step past it.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
            parsed.help = true;
            // Leaves the walk, so what follows --help is not even looked at: "--help --bogus"
            // gives the help. An error in front of it has already returned false by then.
            break;
        } else if (!optionsEnded &&
                   (arg == QLatin1String("--history-sql") || arg == QLatin1String("--history-upgrade"))) {
            parsed.historyAdmin = arg == QLatin1String("--history-sql") ? AppOptions::HistoryAdmin::Sql
                                                                        : AppOptions::HistoryAdmin::Upgrade;
            // The test is on the size of the whole list, so other arguments are refused on either
            // side of this option. "--history-sql --help" is therefore an error, while "--help
            // --history-sql" shows the help, because the walk ends before it gets here.
            if (arguments.size() != 1) {
                *error = tx("The option %1 takes nothing else.", "选项 %1 不能与其他参数同时使用。").arg(arg);
                return false;
            }
        } else if (!optionsEnded && arg == QLatin1String("--set-engineer-password")) {
            parsed.setEngineerPassword = true;
            // Same rule as for the history options: this must be the only argument. The flag set
            // just above is lost with the local value when the test fails.
            if (arguments.size() != 1) {
                *error = tx("The option %1 takes nothing else.", "选项 %1 不能与其他参数同时使用。").arg(arg);
                return false;
            }
        } else if (!optionsEnded && arg == QLatin1String("--version")) {
            parsed.version = true;
            // Ends the walk as --help does. Whichever of the two comes first wins, so help and
            // version are not both set.
            break;
        } else if (!optionsEnded && arg == QLatin1String("--export")) {
            // Has no value until ParseExportFormat succeeds, so it may be read only after that
            // test.
            ExportFormat format;
            // The bounds test has to come first: with --export as the last argument there is no
            // entry at i + 1 to look at.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                *error = tx("The option --export needs a format: json, csv or csv-long.",
                            "选项 --export 需要一个格式：json、csv 或 csv-long。");
                return false;
            }
            if (!ParseExportFormat(arguments[i + 1], &format)) {
                *error = tx("Unknown export format \"%1\": the formats are json, csv and csv-long.",
                            "无法识别的导出格式“%1”：格式为 json、csv 和 csv-long。")
                             .arg(arguments[i + 1]);
                return false;
            }
            parsed.exportFormat = format;
            // Steps past the format word. In "--export json a.vlk" i goes from 0 to 1 here and the
            // loop moves it on to 2, the document; without this step "json" would be taken as the
            // document name.
            ++i;
        } else if (!optionsEnded && arg == QLatin1String("--pdf")) {
            // --pdf is handled here and not left to the batch options because it serves both uses:
            // the report of a document and the report of a batch run.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                *error = tx("The option --pdf needs the name of the PDF file to write.",
                            "选项 --pdf 需要要写入的 PDF 文件名。");
                return false;
            }
            // Just stores the name, a later --pdf replacing an earlier one. Which use is meant is
            // settled after the walk, since --batch may still follow.
            parsed.pdfPath = arguments[++i];
        } else if (const BatchOptions::Outcome read =
                       optionsEnded ? BatchOptions::NotBatch : batchOptions.read(arguments, i, error);
                   read != BatchOptions::NotBatch) {
            // Any outcome other than Wrong and NotBatch means the argument was a batch option and
            // the walk goes on. After "--" the reader is not asked at all and NotBatch is used
            // instead, so a document may carry the name of a batch option.
            if (read == BatchOptions::Wrong)
                return false;
        } else if (!optionsEnded && arg == QLatin1String("--watch")) {
            // Marks the option as given even when no pattern follows. The check after the walk
            // asks whether watch holds a value, not whether its text is empty.
            parsed.watch = QString();
            // The pattern is optional, so the next argument counts as one unless it starts with
            // '-'. In "--watch --station" it is left for the next round; in "--watch a.vlk" the
            // file name is tested as a topic pattern and not taken as a document.
            if (i + 1 < arguments.size() && !arguments[i + 1].startsWith('-')) {
                if (!IsWatchPattern(arguments[i + 1])) {
                    *error =
                        tx("The option --watch needs a topic pattern (+ and # each a whole level, # last): %1",
                           "选项 --watch 需要一个主题模式（+ 和 # 各占一整级，# 只能在最后）：%1")
                            .arg(arguments[i + 1]);
                    return false;
                }
                parsed.watch = arguments[++i];
            }
        } else if (!optionsEnded && arg == QLatin1String("--print")) {
            // Only noted here; whether there is a document to print is checked after the walk, so
            // "--print a.vlk" and "a.vlk --print" mean the same.
            parsed.print = true;
        } else if (!optionsEnded && arg == QLatin1String("--simulate")) {
            parsed.simulate = true;
        } else if (!optionsEnded && arg == QLatin1String("--station")) {
            parsed.station = true;
        } else if (!optionsEnded && (arg == QLatin1String("--com1") || arg == QLatin1String("--com2"))) {
            // An empty device name is refused because an empty com1 or com2 stands for "not given"
            // in the checks further down.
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
            // An empty name cannot be stored, because an empty documentPath is how the code tells
            // that no document was named; a second document would then go unnoticed.
            return false;
        } else {
            // Reached by an argument that does not start with '-', by a lone "-", which the
            // unknown-option test lets through, and by whatever follows "--".
            parsed.documentPath = arg;
        }
    }
    // Help and version skip all the combination checks below, so "--export json --help" succeeds
    // although no document is named.
    const bool endsAtOnce = parsed.help || parsed.version;
    // --simulate, --station and the port options are not in this list, so they do not make a watch
    // line fail. The port conflict below is still checked for it.
    if (!endsAtOnce && parsed.watch &&
        (batchOptions.given() || parsed.exportFormat || parsed.print || !parsed.pdfPath.isEmpty() ||
         !parsed.documentPath.isEmpty())) {
        *error = tx("The option --watch only watches: it takes no document and no other output.",
                    "选项 --watch 只用于查看：不能同时给出文档或其他输出。");
        return false;
    }
    // A result of the simulator would pass for one of the device: one instrument for a run.
    if (!endsAtOnce && parsed.simulate && (!parsed.com1.isEmpty() || !parsed.com2.isEmpty())) {
        *error = tx("The option --simulate cannot be combined with %1: the results would come from the "
                    "simulated mainframe, not from %2.",
                    "选项 --simulate 不能与 %1 同时使用：测试结果将来自模拟主机，而不是 %2。")
                     .arg(QLatin1String(parsed.com1.isEmpty() ? "--com2" : "--com1"),
                          parsed.com1.isEmpty() ? parsed.com2 : parsed.com1);
        return false;
    }
    // From here one of three cases applies: a batch run, batch options without --batch, or a run
    // for at most one document.
    if (!endsAtOnce && batchOptions.given()) {
        if (parsed.exportFormat || parsed.print) {
            *error = tx("The option --batch cannot be combined with %1.", "选项 --batch 不能与 %1 同时使用。")
                         .arg(QLatin1String(parsed.exportFormat ? "--export" : "--print"));
            return false;
        }
        if (!parsed.documentPath.isEmpty()) {
            *error =
                tx("A batch run opens no document: %1", "批量运行不打开文档：%1").arg(parsed.documentPath);
            return false;
        }
        // The PDF name moves into the batch request and is then cleared, in that order. Afterwards
        // a pdfPath left in the options of an accepted run, help and version aside, belongs to a
        // named document.
        parsed.batch = batchOptions.request(parsed.pdfPath);
        parsed.pdfPath.clear();
    } else if (!endsAtOnce && !batchOptions.firstOption().isEmpty()) {
        *error = tx("The option %1 needs --batch.", "选项 %1 需要 --batch。").arg(batchOptions.firstOption());
        return false;
    } else if (!endsAtOnce) {
        // Counts the kinds of output asked for: "--export json --pdf a.pdf x.vlk" gives 2 and is
        // refused, a document alone gives 0 and is simply accepted. Repeating one option still
        // counts as 1.
        const int outputs =
            (parsed.exportFormat ? 1 : 0) + (parsed.pdfPath.isEmpty() ? 0 : 1) + (parsed.print ? 1 : 0);
        if (outputs > 1) {
            *error = tx("Only one of --export, --pdf and --print can be given.",
                        "--export、--pdf 和 --print 只能给出其中一个。");
            return false;
        }
        // Names the single output for the message below. With no output at all it ends up as
        // "--print", which is not used, because the message needs outputs to be 1.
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

// Tells from the raw words whether the line is to be handled without a window. It does not know
// which words are values of other options, and a line that ParseCommandLine would refuse can give
// either answer. "--simulate a.vlk" gives false, "--export json a.vlk" true.
bool IsHeadlessCommandLine(const QStringList &arguments)
{
    bool simulate = false;
    bool device = false;
    // A pass of its own, because the two options may stand in either order and anywhere before
    // "--"; only after it is the conflict known.
    for (const QString &arg : arguments) {
        if (arg == QLatin1String("--"))
            break;
        // Each flag keeps its value once set. "--simulate --com1 /dev/ttyUSB0" sets both and gives
        // true, although neither option alone does.
        simulate = simulate || arg == QLatin1String("--simulate");
        device = device || arg == QLatin1String("--com1") || arg == QLatin1String("--com2");
    }
    // Refused on standard error before any window, as a batch run's wrong command line is.
    if (simulate && device)
        return true;
    for (const QString &arg : arguments) {
        // Nothing behind "--" is an option, so a document called "--export" does not make the run
        // windowless.
        if (arg == QLatin1String("--"))
            return false;
        // A batch run's options without --batch are a wrong command line, said on standard error.
        for (const char *option :
             {"--help", "-h", "--version", "--export", "--pdf", "--print", "--watch", "--batch", "--save",
              "--json", "--product", "--history-sql", "--history-upgrade", "--stats",
              "--set-engineer-password", "--audit", "--golden", "--make-golden"}) {
            // The whole word must match, case included. The list is separate from the parser's
            // branches: a new option that runs without a window has to be added here as well, or
            // this function will not recognize it.
            if (arg == QLatin1String(option))
                return true;
        }
    }
    return false;
}

// Tells whether a test report is asked for, on paper or as PDF. A --pdf of a batch run counts too,
// since --batch is not looked at.
bool IsReportCommandLine(const QStringList &arguments)
{
    for (const QString &arg : arguments) {
        // The first deciding word settles the answer: "--help --pdf a.pdf" gives false, as the
        // parser would stop at the help, and so does "-- --pdf".
        if (arg == QLatin1String("--") || arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return false;
        if (arg == QLatin1String("--pdf") || arg == QLatin1String("--print"))
            return true;
    }
    return false;
}

// Returns the full help text, ending in a line break. Nothing is generated from the parser, so a
// changed option, value list or default has to be edited here by hand, in both languages.
QString CommandLineUsage()
{
    // tx gets exactly two arguments, the English and the Chinese text, each joined by the compiler
    // from many adjacent literals. The one comma between them is the separator; a comma left after
    // any other line would split the text into a further argument.
    return tx(
        "Usage: orvalt [OPTION]... [DOCUMENT.vlk]\n"
        "       orvalt --batch TESTS [--com1 DEVICE | --simulate] [--save FILE.vlk] [--pdf FILE.pdf]\n"
        "              [--json FILE|-] [--product KEY=VALUE...]\n"
        "Tests electronic ballasts; opens DOCUMENT.vlk when it is given.\n"
        "\n"
        "  --simulate           talk to the built-in simulated mainframe on COM1\n"
        "  --com1 DEVICE        the serial device behind COM1 for this run (e.g. /dev/ttyUSB0)\n"
        "  --com2 DEVICE        the serial device behind COM2 for this run\n"
        "  --station            start in station mode: scan a unit, it is tested, judged and\n"
        "                       kept, with no dialog for each unit\n"
        "  --export json|csv|csv-long DOCUMENT.vlk\n"
        "                       write the document's data to standard output as JSON, as CSV\n"
        "                       blocks or as one long CSV table, without a window\n"
        "  --pdf OUT.pdf DOCUMENT.vlk\n"
        "                       write the document's test report to the PDF file OUT.pdf,\n"
        "                       without a window\n"
        "  --print DOCUMENT.vlk print the document's test report on the default printer,\n"
        "                       without a window\n"
        "  --batch TESTS        run tests without a window, one after the other, answering yes\n"
        "                       to their questions; TESTS is a comma-separated list of input,\n"
        "                       output, start, input-start, io (input and output) and full,\n"
        "                       e.g. input,output; on the port of --com1, --com2 or --simulate,\n"
        "                       else the one chosen in the window\n"
        "  --save FILE.vlk      with --batch: save the results in the document FILE.vlk\n"
        "  --pdf FILE.pdf       with --batch: write the test report to FILE.pdf\n"
        "  --json FILE|-        with --batch: write the product record and each test's status,\n"
        "                       verdict and results as JSON to FILE, or to standard output\n"
        "  --product KEY=VALUE...\n"
        "                       with --batch: set product record fields for this run: type,\n"
        "                       number, manufacturer, temperature, humidity, inspector, checker,\n"
        "                       printNames (0 or 1)\n"
        "  --history-sql        print the results history's schema for the configured database,\n"
        "                       with PostgreSQL's roles orvalt_bench and orvalt_reader and their\n"
        "                       grants\n"
        "  --history-upgrade    make the results history's schema, or upgrade an older one in\n"
        "                       place, on the configured connection (a plant's administrator's)\n"
        "  --stats [--type PATTERN] [--station NAME] [--kind KIND] [--since ISO] [--until ISO]\n"
        "          [--quantity NAME]... --json FILE|-\n"
        "                       write the yield, the failures and each quantity's mean, standard\n"
        "                       deviation, Cp and Cpk of the results history's rows as JSON to\n"
        "                       FILE, or to standard output; PATTERN as in the limits file (* and\n"
        "                       ?), KIND one of input, output, start, input-start; exit status 0,\n"
        "                       1 when the history cannot be read, 2 for a wrong command line\n"
        "  --set-engineer-password\n"
        "                       read the engineer password from standard input (twice, unshown,\n"
        "                       from a terminal) and keep only its hash beside the settings\n"
        "  --make-golden DOCUMENT.vlk\n"
        "                       make the document's test the golden reference of its product\n"
        "                       type (the engineer password on standard input when one is set)\n"
        "  --golden             with --batch: the tests are a golden check of the reference unit,\n"
        "                       judged against its golden values instead of the limits\n"
        "  --audit --json FILE|-\n"
        "                       write the audit trail of the results history as JSON to FILE,\n"
        "                       or to standard output\n"
        "  --watch [TOPIC-PATTERN]\n"
        "                       print one line per bench state and result published to the\n"
        "                       MQTT broker of the settings (default pattern orvalt/#), without\n"
        "                       a window, until Ctrl+C\n"
        "  -h, --help           show this help and end\n"
        "  --version            show the version and end\n"
        "  --                   what follows is the document, even if it starts with '-'\n"
        "\n"
        "Exit status of --batch: 0 when every test succeeded, 1 when a test failed (link,\n"
        "acquisition, analysis) or a file could not be written, 2 for a wrong command line,\n"
        "3 when every test ran and one failed its acceptance limits, 4 when every test ran\n"
        "and one was not judged (NOT JUDGED: the limits file is there but cannot be used), 5 when\n"
        "the results of a completed test could be kept neither in the results history nor in its\n"
        "queue, 6 when a production test was refused (the calibration is overdue, or a golden\n"
        "check is due).\n",
        "用法：orvalt [选项]... [文档.vlk]\n"
        "      orvalt --batch 测试 [--com1 设备 | --simulate] [--save 文件.vlk] [--pdf 文件.pdf]\n"
        "             [--json 文件|-] [--product 键=值...]\n"
        "测试电子镇流器；给出 文档.vlk 时打开它。\n"
        "\n"
        "  --simulate           与内置的模拟主机通信（COM1）\n"
        "  --com1 设备          本次运行中 COM1 对应的串口设备（例如 /dev/ttyUSB0）\n"
        "  --com2 设备          本次运行中 COM2 对应的串口设备\n"
        "  --station            以工位模式启动：扫描产品编码即测试、判定并保存，每个产品无需对话框\n"
        "  --export json|csv|csv-long 文档.vlk\n"
        "                       不打开窗口，把文档的数据以 JSON、分块 CSV 或一张长 CSV 表格式写到标准输出\n"
        "  --pdf 输出.pdf 文档.vlk\n"
        "                       不打开窗口，把文档的测试报告写入 PDF 文件 输出.pdf\n"
        "  --print 文档.vlk     不打开窗口，在默认打印机上打印文档的测试报告\n"
        "  --batch 测试         不打开窗口，依次运行测试，对测试的提问一律回答“是”；测试为以逗号分隔的\n"
        "                       input、output、start、input-start、io（输入和输出）、full，\n"
        "                       例如 input,output；使用 --com1、--com2 或 --simulate 给出的通信口，\n"
        "                       否则使用窗口中选定的通信口\n"
        "  --save 文件.vlk      与 --batch 一起：把结果保存到文档 文件.vlk\n"
        "  --pdf 文件.pdf       与 --batch 一起：把测试报告写入 文件.pdf\n"
        "  --json 文件|-        与 --batch 一起：把产品记录和每项测试的状态、判定与结果以 JSON 格式\n"
        "                       写入 文件，或写到标准输出\n"
        "  --product 键=值...\n"
        "                       与 --batch 一起：设定本次运行的产品记录字段：type、number、\n"
        "                       manufacturer、temperature、humidity、inspector、checker、\n"
        "                       printNames（0 或 1）\n"
        "  --history-sql        打印所配置数据库的测试结果历史记录结构，PostgreSQL 还包括角色\n"
        "                       orvalt_bench 和 orvalt_reader 及其权限\n"
        "  --history-upgrade    用所配置的连接（工厂管理员的连接）建立测试结果历史记录的结构，\n"
        "                       或就地升级旧的结构\n"
        "  --stats [--type 模式] [--station 工位] [--kind 类型] [--since 时间] [--until 时间]\n"
        "          [--quantity 名称]... --json 文件|-\n"
        "                       把测试结果历史记录中记录的合格率、不合格项以及各量的平均值、标准差、\n"
        "                       Cp 和 Cpk 以 JSON 格式写入 文件，或写到标准输出；模式同限值文件（* 和 ?），\n"
        "                       类型为 input、output、start、input-start 之一；退出状态 0，\n"
        "                       无法读取历史记录时为 1，命令行有误时为 2\n"
        "  --set-engineer-password\n"
        "                       从标准输入读取工程师密码（在终端上不显示地输入两次），只在设置旁\n"
        "                       保存其散列值\n"
        "  --make-golden 文档.vlk\n"
        "                       把文档中的测试设为其产品型号的标准样品（设有工程师密码时从标准输入读取）\n"
        "  --golden             与 --batch 一起：测试为标准样品校验，按标准样品的数值而不按验收限值判定\n"
        "  --audit --json 文件|-\n"
        "                       把测试结果历史记录中的审计记录以 JSON 格式写入 文件，或写到标准输出\n"
        "  --watch [主题模式]\n"
        "                       不打开窗口，为设置中 MQTT 服务器上发布的每个测试台状态和结果各显示\n"
        "                       一行（默认模式 orvalt/#），直到按 Ctrl+C\n"
        "  -h, --help           显示本帮助并退出\n"
        "  --version            显示版本并退出\n"
        "  --                   其后是文档名，即使它以“-”开头\n"
        "\n"
        "--batch 的退出状态：0 表示所有测试成功，1 表示有测试失败（通讯、采集、分析）或文件无法写入，\n"
        "2 表示命令行有误，3 表示所有测试都已运行但有测试不符合验收限值，4 表示所有测试都已运行\n"
        "但有测试未判定（限值文件存在但无法使用），5 表示有已完成测试的结果既未写入测试结果历史记录，\n"
        "也未能保存在其本机队列中，6 表示生产测试被拒绝（校准已过期，或需要标准样品校验）。\n");
}
