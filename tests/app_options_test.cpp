#include "app/AppOptions.h"
#include "platform/Language.h"

#include <gtest/gtest.h>

namespace {

TEST(AppCommandLineParsing, AcceptedForms)
{
    struct Case {
        QStringList args;
        bool simulate;
        const char *com1, *com2, *document;
    } cases[] = {
        {{}, false, "", "", ""},
        {{"/data/lamp 1.vlk"}, false, "", "", "/data/lamp 1.vlk"},
        {{"--simulate"}, true, "", "", ""},
        {{"--com1", "/dev/ttyUSB0", "--com2", "/dev/pts/7"}, false, "/dev/ttyUSB0", "/dev/pts/7", ""},
        {{"--com2", "/dev/ttyS1", "a.vlk"}, false, "", "/dev/ttyS1", "a.vlk"},
        {{"a.vlk", "--simulate"}, true, "", "", "a.vlk"},
        {{"--", "--odd-name.vlk"}, false, "", "", "--odd-name.vlk"},
        {{"-"}, false, "", "", "-"},
        {{"--export", "json", "a.vlk"}, false, "", "", "a.vlk"},
        {{"--", "--export"}, false, "", "", "--export"},
    };
    for (const Case &c : cases) {
        AppOptions o;
        QString error;
        ASSERT_TRUE(ParseCommandLine(c.args, &o, &error)) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.simulate, c.simulate);
        EXPECT_EQ(o.com1, QString::fromUtf8(c.com1));
        EXPECT_EQ(o.com2, QString::fromUtf8(c.com2));
        EXPECT_EQ(o.documentPath, QString::fromUtf8(c.document));
        EXPECT_TRUE(error.isEmpty());
    }
}

TEST(AppCommandLineParsing, HelpExportAndReports)
{
    struct Case {
        QStringList args;
        // Help wins over the rest of the line: `a.vlk -h --bogus` is accepted although --bogus is
        // no known option.
        bool help;
        std::optional<ExportFormat> format;
        // --pdf takes the next argument as it stands, even with leading dashes: `--pdf
        // --print.pdf` names the file "--print.pdf".
        const char *pdf;
        bool print;
        // The two differ for --help and --export, which are headless but no report; --pdf and
        // --print are both, and --simulate alone is neither.
        bool headless, report;
    } cases[] = {
        {{"--help"}, true, {}, "", false, true, false},
        {{"a.vlk", "-h", "--bogus"}, true, {}, "", false, true, false},
        {{"--export", "csv", "a.vlk"}, false, ExportFormat::Csv, "", false, true, false},
        {{"a.vlk", "--export", "json"}, false, ExportFormat::Json, "", false, true, false},
        {{"--pdf", "out.pdf", "a.vlk"}, false, {}, "out.pdf", false, true, true},
        {{"a.vlk", "--pdf", "--print.pdf"}, false, {}, "--print.pdf", false, true, true},
        {{"a.vlk", "--print"}, false, {}, "", true, true, true},
        {{"--simulate"}, false, {}, "", false, false, false},
        {{"--", "--help"}, false, {}, "", false, false, false},
        {{"--", "--pdf"}, false, {}, "", false, false, false},
    };
    for (const Case &c : cases) {
        const std::string args = c.args.join(' ').toStdString();
        AppOptions o;
        QString error;
        ASSERT_TRUE(ParseCommandLine(c.args, &o, &error)) << args;
        EXPECT_EQ(o.help, c.help) << args;
        // An empty optional equals only an unset one, so rows without --export also check that no
        // format was set.
        EXPECT_EQ(o.exportFormat, c.format) << args;
        EXPECT_EQ(o.pdfPath, QString::fromUtf8(c.pdf)) << args;
        EXPECT_EQ(o.print, c.print) << args;
        EXPECT_EQ(IsHeadlessCommandLine(c.args), c.headless) << args;
        EXPECT_EQ(IsReportCommandLine(c.args), c.report) << args;
    }
}

TEST(AppCommandLineParsing, RejectedFormsSayWhyInTheRunningLanguage)
{
    struct Case {
        QStringList args;
        const char *english, *chinese;
    } cases[] = {
        {{"--com1"}, "The option --com1 needs a device name.", "选项 --com1 需要一个设备名。"},
        {{"--com2", ""}, "The option --com2 needs a device name.", "选项 --com2 需要一个设备名。"},
        {{"--fax"}, "Unknown command-line option: --fax", "无法识别的命令行选项：--fax"},
        {{"--print"}, "The option --print needs a document.", "选项 --print 需要一个文档。"},
        {{"--pdf"},
         "The option --pdf needs the name of the PDF file to write.",
         "选项 --pdf 需要要写入的 PDF 文件名。"},
        {{"--pdf", "out.pdf"}, "The option --pdf needs a document.", "选项 --pdf 需要一个文档。"},
        {{"--pdf", "out.pdf", "--print", "a.vlk"},
         "Only one of --export, --pdf and --print can be given.",
         "--export、--pdf 和 --print 只能给出其中一个。"},
        {{"a.vlk", "b.vlk"}, "Only one document can be opened: b.vlk", "只能打开一个文档：b.vlk"},
        {{""}, "The document name is empty.", "文档名为空。"},
        {{"--export", "pdf", "a.vlk"},
         "Unknown export format \"pdf\": the formats are json, csv and csv-long.",
         "无法识别的导出格式“pdf”：格式为 json、csv 和 csv-long。"},
        {{"--export"},
         "The option --export needs a format: json, csv or csv-long.",
         "选项 --export 需要一个格式：json、csv 或 csv-long。"},
        {{"--export=json", "a.vlk"},
         "Unknown command-line option: --export=json",
         "无法识别的命令行选项：--export=json"},
        {{"--export", "json"}, "The option --export needs a document.", "选项 --export 需要一个文档。"},
    };
    for (int english : {0, 1}) {
        g_english = english;
        for (const Case &c : cases) {
            AppOptions o;
            o.documentPath = "untouched";
            QString error;
            EXPECT_FALSE(ParseCommandLine(c.args, &o, &error));
            EXPECT_EQ(error, QString::fromUtf8(english ? c.english : c.chinese));
            EXPECT_EQ(o.documentPath, QStringLiteral("untouched"));
        }
    }
    g_english = 0;
}

TEST(AppCommandLineParsing, BatchRunsWithTheirOptions)
{
    struct Case {
        QStringList args;
        std::vector<BatchTest> tests;
        const char *save, *pdf, *json;
        QStringList product;
        bool report;
    } cases[] = {
        {{"--batch", "input"}, {Cmd::TestInput}, "", "", "", {}, false},
        {{"--batch", " io , full,INPUT-START,start,output", "--simulate", "--save", "u.vlk", "--pdf", "r.pdf",
          "--json", "-"},
         {Cmd::TestInputOutput, Cmd::TestFull, Cmd::TestInputStart, Cmd::TestStart, Cmd::TestOutput},
         "u.vlk",
         "r.pdf",
         "-",
         {},
         true},
        // Several fields after one --product, up to the next option; --batch anywhere.
        {{"--product", "type=T8 36W", "number=17", "--batch", "input,input", "--product", "manufacturer=a=b"},
         {Cmd::TestInput, Cmd::TestInput},
         "",
         "",
         "",
         {"type=T8 36W", "number=17", "manufacturer=a=b"},
         false},
    };
    for (const Case &c : cases) {
        const std::string args = c.args.join(' ').toStdString();
        AppOptions o;
        QString error;
        ASSERT_TRUE(ParseCommandLine(c.args, &o, &error)) << args << ": " << error.toStdString();
        ASSERT_TRUE(o.batch) << args;
        EXPECT_EQ(o.batch->tests, c.tests) << args;
        EXPECT_EQ(o.batch->savePath, QString::fromUtf8(c.save)) << args;
        EXPECT_EQ(o.batch->pdfPath, QString::fromUtf8(c.pdf)) << args;
        EXPECT_EQ(o.batch->jsonPath, QString::fromUtf8(c.json)) << args;
        EXPECT_EQ(o.batch->product, c.product) << args;
        // A batch run's report is no document's report.
        EXPECT_TRUE(o.pdfPath.isEmpty()) << args;
        EXPECT_TRUE(IsHeadlessCommandLine(c.args)) << args;
        EXPECT_EQ(IsReportCommandLine(c.args), c.report) << args;
    }
    AppOptions o;
    QString error;
    ASSERT_TRUE(ParseCommandLine({"a.vlk"}, &o, &error));
    EXPECT_FALSE(o.batch);
}

TEST(AppCommandLineParsing, BatchRunRefusalsSayWhyInTheRunningLanguage)
{
    struct Case {
        QStringList args;
        const char *english, *chinese;
    } cases[] = {
        {{"--batch"},
         "The option --batch needs the tests to run, separated by commas: input, output, start, input-start, io, "
         "full.",
         "选项 --batch 需要要运行的测试，以逗号分隔：input、output、start、input-start、io、full。"},
        {{"--batch", "input,,output"},
         "The option --batch needs the tests to run, separated by commas: input, output, start, input-start, io, "
         "full.",
         "选项 --batch 需要要运行的测试，以逗号分隔：input、output、start、input-start、io、full。"},
        {{"--batch", "inputs"},
         "Unknown test \"inputs\" for --batch: the tests are input, output, start, input-start, io, full.",
         "--batch 中无法识别的测试“inputs”：可用的测试为 input、output、start、input-start、io、full。"},
        {{"--batch", "input", "a.vlk"}, "A batch run opens no document: a.vlk", "批量运行不打开文档：a.vlk"},
        {{"--batch", "input", "--print"},
         "The option --batch cannot be combined with --print.",
         "选项 --batch 不能与 --print 同时使用。"},
        {{"--export", "json", "--batch", "io"},
         "The option --batch cannot be combined with --export.",
         "选项 --batch 不能与 --export 同时使用。"},
        {{"a.vlk", "--save", "b.vlk"}, "The option --save needs --batch.", "选项 --save 需要 --batch。"},
        {{"--product", "type=x", "--json", "-"},
         "The option --product needs --batch.",
         "选项 --product 需要 --batch。"},
        {{"--batch", "input", "--save"},
         "The option --save needs the name of the document to write.",
         "选项 --save 需要要写入的文档名。"},
        {{"--batch", "input", "--json", ""},
         "The option --json needs the name of the JSON file to write, or - for standard output.",
         "选项 --json 需要要写入的 JSON 文件名，或用 - 表示标准输出。"},
        {{"--batch", "input", "--product", "--simulate"},
         "The option --product needs KEY=VALUE, with KEY one of type, number, manufacturer, temperature, humidity, "
         "inspector, checker, printNames: --simulate",
         "选项 --product 需要“键=值”，键为 type、number、manufacturer、temperature、humidity、inspector、checker、"
         "printNames 之一：--simulate"},
        {{"--batch", "input", "--product", "colour=red"},
         "Unknown product field \"colour\" for --product: the fields are type, number, manufacturer, temperature, "
         "humidity, inspector, checker, printNames.",
         "--product 中无法识别的产品字段“colour”：字段为 type、number、manufacturer、temperature、humidity、"
         "inspector、checker、printNames。"},
        {{"--batch", "input", "--product", "number=0"},
         "--product number=0: Please enter an integer between 1 and 999999999.",
         "--product number=0：请输入一个介于 1 和 999999999 之间的整数。"},
        {{"--batch", "input", "--product", "type=T8", "number=12a"},
         "--product number=12a: Please enter an integer.",
         "--product number=12a：请输入一个整数。"},
        {{"--batch", "input", "--product", "checker=ABCDEFGHIJK"},
         "--product checker=ABCDEFGHIJK: Please enter no more than 10 characters.",
         "--product checker=ABCDEFGHIJK：请输入不超过 10 个字符。"},
        {{"--com1", "/dev/ttyUSB7", "--simulate"},
         "The option --simulate cannot be combined with --com1: the results would come from the simulated "
         "mainframe, not from /dev/ttyUSB7.",
         "选项 --simulate 不能与 --com1 同时使用：测试结果将来自模拟主机，而不是 /dev/ttyUSB7。"},
        {{"--batch", "input", "--simulate", "--com2", "/dev/ttyS1"},
         "The option --simulate cannot be combined with --com2: the results would come from the simulated "
         "mainframe, not from /dev/ttyS1.",
         "选项 --simulate 不能与 --com2 同时使用：测试结果将来自模拟主机，而不是 /dev/ttyS1。"},
        {{"--batch", "input", "--product", "printNames=yes"},
         "--product printNames=yes: printNames is 0 or 1.",
         "--product printNames=yes：printNames 为 0 或 1。"},
    };
    for (int english : {0, 1}) {
        g_english = english;
        for (const Case &c : cases) {
            AppOptions o;
            QString error;
            EXPECT_FALSE(ParseCommandLine(c.args, &o, &error)) << c.args.join(' ').toStdString();
            EXPECT_EQ(error, QString::fromUtf8(english ? c.english : c.chinese));
            EXPECT_TRUE(IsHeadlessCommandLine(c.args)) << "said on standard error, not in a box";
        }
    }
    g_english = 0;
}

} // namespace

TEST(AppCommandLineParsing, WatchTakesAPatternAndNothingElse)
{
    struct Accepted {
        QStringList args;
        const char *pattern;
    } accepted[] = {
        {{"--watch"}, ""},
        {{"--watch", "orvalt/+/result"}, "orvalt/+/result"},
        {{"--watch", "--com1", "/dev/ttyUSB0"}, ""},
    };
    for (const Accepted &c : accepted) {
        AppOptions o;
        QString error;
        ASSERT_TRUE(ParseCommandLine(c.args, &o, &error)) << error.toStdString();
        ASSERT_TRUE(o.watch.has_value());
        EXPECT_EQ(*o.watch, QString::fromUtf8(c.pattern));
        EXPECT_TRUE(IsHeadlessCommandLine(c.args));
    }
    g_english = 1;
    for (const QStringList &args :
         {QStringList{"--watch", "orvalt/#/state"}, QStringList{"--watch", "a+b"}}) {
        AppOptions o;
        QString error;
        EXPECT_FALSE(ParseCommandLine(args, &o, &error));
        EXPECT_EQ(error,
                  QStringLiteral(
                      "The option --watch needs a topic pattern (+ and # each a whole level, # last): ") +
                      args[1]);
    }
    for (const QStringList &args :
         {QStringList{"--watch", "orvalt/#", "a.vlk"}, QStringList{"--watch", "--batch", "input"},
          QStringList{"--watch", "--export", "json", "a.vlk"}}) {
        AppOptions o;
        QString error;
        EXPECT_FALSE(ParseCommandLine(args, &o, &error)) << args.join(' ').toStdString();
        EXPECT_EQ(error, QStringLiteral(
                             "The option --watch only watches: it takes no document and no other output."));
    }
    g_english = 0;
}
