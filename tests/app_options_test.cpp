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

TEST(AppCommandLineParsing, HelpAndExport)
{
    struct Case {
        QStringList args;
        bool help;
        std::optional<ExportFormat> format;
        bool headless;
    } cases[] = {
        {{"--help"}, true, {}, true},
        {{"a.vlk", "-h", "--bogus"}, true, {}, true},
        {{"--export", "csv", "a.vlk"}, false, ExportFormat::Csv, true},
        {{"a.vlk", "--export", "json"}, false, ExportFormat::Json, true},
        {{"--simulate"}, false, {}, false},
        {{"--", "--help"}, false, {}, false},
    };
    for (const Case &c : cases) {
        AppOptions o;
        QString error;
        ASSERT_TRUE(ParseCommandLine(c.args, &o, &error)) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.exportFormat, c.format);
        EXPECT_EQ(IsHeadlessCommandLine(c.args), c.headless) << c.args.join(' ').toStdString();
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
        {{"--print"}, "Unknown command-line option: --print", "无法识别的命令行选项：--print"},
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
