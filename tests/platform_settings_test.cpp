#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "tests/support/MemorySettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SettingsStore, IniSectionsIgnoreCaseAndSurviveReopen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Orvalt.ini");
    {
        IniSettingsStore store(path);
        store.writeText("Save", "CalHarm", "CSA");
        store.writeInt("save", "ShowMAW", 1);
        store.writeText("INI", "Communication Port", "COM2");
        store.writeText("INI", "Manufacturer", "厂家, Ltd.");
    }
    IniSettingsStore store(path);
    EXPECT_EQ(store.readText("SAVE", "CalHarm", "IEC"), "CSA");
    EXPECT_EQ(store.readInt("Save", "ShowMAW", 0), 1);
    EXPECT_EQ(store.readText("ini", "Communication Port", "COM1"), "COM2");
    EXPECT_EQ(store.readText("INI", "Manufacturer", ""), "厂家, Ltd.");
    EXPECT_EQ(store.readText("INI", "Type", "none"), "none");
    // One section, whatever spelling wrote it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_EQ(text.count("[Save]") + text.count("[save]"), 1);
}

TEST(SettingsStore, GarbageGivesTheCallersDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Orvalt.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[INI]\nNumber=12abc\nTemperature=1,2,3\n[Save]\nShowMAW=99999999999\nOther=\n"
            "\x01\xff garbage line\n[broken\n");
    f.close();
    IniSettingsStore store(path);
    struct Case {
        const char *section, *key;
        int def, expected;
    };
    const Case cases[] = {
        {"INI", "Number", 1, 1},   {"Save", "ShowMAW", 0, 0},   {"Save", "Other", 7, 7},
        {"Save", "Missing", 5, 5}, {"Nowhere", "Number", 3, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(store.readInt(c.section, c.key, c.def), c.expected) << c.key;
    EXPECT_EQ(store.readText("INI", "Temperature", "25"), "1, 2, 3");
}

// "\x" escapes can spell half of a surrogate pair, which no file can hold: such a text must read
// the same before and after the program writes it back, or a name changes at every run.
TEST(SettingsStore, HalfASurrogatePairReadsAsTheReplacementAndSurvivesWritingBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Orvalt.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A lone high half, a lone low half, an escape too long for 16 bits, and a whole pair.
        f.write("[INI]\nOperator=A\\xd800-Z\nType=\\xdc00\nManufacturer=\\x53dddddd41\n"
                "Humidity=\\xd83d\\xde00\n");
    }
    const QString replacement(QChar::ReplacementCharacter);
    const struct {
        const char *key;
        QString expected;
    } cases[] = {
        {"Operator", "A" + replacement + "-Z"},
        {"Type", replacement},
        {"Manufacturer", replacement},
        {"Humidity", QString::fromUcs4(U"😀")},
    };
    for (int run = 0; run < 2; ++run) {
        IniSettingsStore store(path);
        for (const auto &c : cases) {
            const QString text = store.readText("INI", c.key, "missing");
            EXPECT_EQ(text, c.expected) << c.key << " in run " << run;
            store.writeText("INI", c.key, text);
        }
    }
}

TEST(SettingsStore, ParseStoredInt)
{
    int v = 0;
    EXPECT_TRUE(parseStoredInt(" -12 ", &v));
    EXPECT_EQ(v, -12);
    EXPECT_TRUE(parseStoredInt("2147483647", &v));
    EXPECT_EQ(v, 2147483647);
    EXPECT_FALSE(parseStoredInt("2147483648", &v));
    EXPECT_FALSE(parseStoredInt("1e3", &v));
    EXPECT_FALSE(parseStoredInt("", &v));
}

TEST(SettingsStore, MemoryStoreFoldsSectionCase)
{
    MemorySettingsStore store;
    store.writeInt("save", "ShowMAW", 1);
    EXPECT_EQ(store.readInt("Save", "ShowMAW", 0), 1);
    store.writeText("Save", "ShowMAW", "x");
    EXPECT_EQ(store.readInt("SAVE", "ShowMAW", 4), 4);
}

TEST(SettingsStore, WithoutAStoreNothingIsKept)
{
    MemorySettingsStore store;
    setSettingsStore(&store);
    setSettingsStore(nullptr);
    settings().writeInt("Save", "ShowMAW", 1);
    settings().writeText("INI", "Type", "YZ36");
    EXPECT_EQ(settings().readInt("Save", "ShowMAW", 7), 7);
    EXPECT_EQ(settings().readText("INI", "Type", "none"), "none");
    EXPECT_TRUE(store.values.empty()) << "a removed store gets nothing";
}

TEST(TextCodec, GbkBytesAndNoLoss)
{
    EXPECT_EQ(TextCodec::toGbk(QStringLiteral("就绪")), QByteArray("\xbe\xcd\xd0\xf7"));
    EXPECT_EQ(TextCodec::gbkLength(QStringLiteral("灯管A")), 5);
    // A character outside GBK still comes back.
    const QString rare = QString::fromUcs4(U"€😀\u0080");
    EXPECT_EQ(TextCodec::fromGbk(TextCodec::toGbk(rare)), rare);
}

TEST(TextCodec, TheCodePagesEuroAndBytesThatAreNoCharacter)
{
    const QString euro = QStringLiteral("€");
    const QString bad = QString(QChar::ReplacementCharacter);
    const struct {
        const char *hex;
        QString text;
        bool writtenBack; // whether the text is written as the same bytes again
    } cases[] = {
        {"80", euro, true},
        {"418042", "A" + euro + "B", true},
        {"bbaa80b9e2", QStringLiteral("华€光"), true},
        // 0x80 as the trail byte of a character is no euro.
        {"8180", QStringLiteral("亐"), true},
        {"81808080", QStringLiteral("亐€€"), true},
        // GB18030's four-byte form next to the euro.
        {"8130813080", QStringLiteral("\u0080€"), true},
        {"9439fc363880", QString::fromUcs4(U"😀") + "8" + euro, true},
        // A cut-off character at the end, a bad trail byte and 0xFF show as U+FFFD.
        {"4181", "A" + bad, false},
        {"81", bad, false},
        {"ff", bad, false},
        {"80ff80", euro + bad + euro, false},
        {"", QString(), true},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = QByteArray::fromHex(c.hex);
        const QString text = TextCodec::fromGbk(bytes);
        EXPECT_EQ(text, c.text) << c.hex;
        EXPECT_EQ(TextCodec::toGbk(text) == bytes, c.writtenBack) << c.hex;
    }
    // A typed euro is the code page's own byte, not GB18030's A2 E3.
    EXPECT_EQ(TextCodec::toGbk(QStringLiteral("12€")), QByteArray("12\x80"));
    // A bad trail byte after a lead byte: the lead reads as U+FFFD, the trail as itself.
    EXPECT_EQ(TextCodec::fromGbk(QByteArray::fromHex("8120")), bad + " ");
}

} // namespace
