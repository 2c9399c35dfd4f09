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
