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
        {{"--com2", "/dev/ttyS1", "a.vlk", "--simulate"}, true, "", "/dev/ttyS1", "a.vlk"},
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
        bool help;
        std::optional<ExportFormat> format;
        const char *pdf;
        bool print;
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
         "The option --export needs a format: json or csv.",
         "选项 --export 需要一个格式：json 或 csv。"},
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

} // namespace
