/*
 * Covers the way from a scanned code to the files of a unit, and the settings behind it.
 * ScanPattern turns a code into a type and a number, the type becomes a folder name, and
 * NextUnitFiles picks a document and report name that is still free. The settings tests read and
 * write through an in-memory store. Two globals are shared with other tests, the language flag and
 * the settings store, and the tests that set them put them back at their end.
 */
#include "platform/Language.h"
#include "station/ScanCode.h"
#include "station/StationSettings.h"
#include "station/UnitFiles.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kDefault = QString::fromLatin1(StationSettings::kDefaultScanPattern);

// The type before the semicolon is optional and the number has one to nine digits, so 999999999 is
// the largest that fits. Leading zeros count as digits but not towards the value: "T8;000017"
// gives 17.
TEST(ScanPattern, TheDefaultPatternReadsATypedCodeOrABareNumber)
{
    const ScanPattern pattern(kDefault);
    ASSERT_TRUE(pattern.valid());
    const struct {
        const char *code;
        const char *type;
        int number;
    } accepted[] = {
        {"T8-36W;1042", "T8-36W", 1042},   {"1042", "T5-14W", 1042}, // a bare number keeps the current type
        {"a/b\\c;7", "a/b\\c", 7}, // the type is kept as scanned; only its folder is made safe
        {"T8;999999999", "T8", 999999999}, {"T8;000017", "T8", 17},
    };
    for (const auto &c : accepted) {
        SCOPED_TRACE(c.code);
        ScannedUnit unit;
        QString reason;
        // "T5-14W" is the current type in every row, yet it shows up only for the bare "1042"; a
        // type in the code wins.
        ASSERT_TRUE(pattern.read(QString::fromUtf8(c.code), QStringLiteral("T5-14W"), &unit, &reason))
            << reason.toStdString();
        // The serial is the whole code as scanned, so it keeps the zeros that the number loses.
        EXPECT_EQ(unit.serial, QString::fromUtf8(c.code));
        EXPECT_EQ(unit.type, QString::fromUtf8(c.type));
        EXPECT_EQ(unit.number, c.number);
    }
}

// A code can fail at several stages. "T8;1234567890" does not match the pattern, "T8;0" matches
// but is out of range, a bare number may find no current type, and a type such as ".." matches but
// gives no usable folder.
TEST(ScanPattern, CodesThatDoNotFitAreRefusedWithTheirReason)
{
    const ScanPattern pattern(kDefault);
    const struct {
        QString code;
        QString currentType;
        const char *says;
    } refused[] = {
        {"", "T8", "is not a unit's code"},
        {"T8;", "T8", "is not a unit's code"},
        {";1042", "T8", "is not a unit's code"},
        {"T8;12a", "T8", "is not a unit's code"},
        {"T8;1234567890", "T8", "is not a unit's code"}, // ten digits
        {"T8;0", "T8", "from 1 to 999999999"},
        {"1042", "", "has no product type"},
        {"..;1042", "T8", "cannot name a folder"},
        {".;1042", "T8", "cannot name a folder"},
        {".hidden;1042", "T8", "cannot name a folder"},
        {"1042", "../up", "cannot name a folder"}, // the current type is checked too
        {QString(100000, 'x') + ";1", "T8", "is not a unit's code"},
    };
    // The expected phrases are English, so the language is fixed for the loop and set back after
    // it.
    g_english = 1;
    for (const auto &c : refused) {
        // The last code is 100002 characters long, so the trace shows only its start.
        SCOPED_TRACE(c.code.left(40).toStdString());
        ScannedUnit unit;
        // The pattern takes digits only, so -5 cannot come from a scan; finding it afterwards
        // shows that a refusal leaves the unit alone.
        unit.number = -5;
        QString reason;
        EXPECT_FALSE(pattern.read(c.code, c.currentType, &unit, &reason));
        EXPECT_TRUE(reason.contains(QLatin1String(c.says))) << reason.left(300).toStdString();
        EXPECT_LT(reason.size(), 400); // a huge code is not shown whole
        EXPECT_EQ(unit.number, -5);
    }
    g_english = 0;
}

TEST(ScanPattern, ABrokenPatternRefusesEveryCodeAndSaysWhy)
{
    g_english = 1;
    // Two patterns lack a closing bracket and "*" has nothing to repeat. The third is a valid
    // expression but names its group `nummer`, and without a group called `number` there is
    // nothing to read.
    for (const char *text : {"(?<number>[0-9]+", "[", "^(?<type>.*);(?<nummer>[0-9]+)$", "*"}) {
        SCOPED_TRACE(text);
        const ScanPattern pattern(QString::fromLatin1(text));
        EXPECT_FALSE(pattern.valid());
        EXPECT_TRUE(pattern.patternProblem().contains(QLatin1String(text)));
        ScannedUnit unit;
        QString reason;
        EXPECT_FALSE(pattern.read(QStringLiteral("T8;12"), QStringLiteral("T8"), &unit, &reason));
        // "T8;12" would fit the default pattern, so the reason has to speak of the pattern and not
        // of the code.
        EXPECT_EQ(reason, pattern.patternProblem());
    }
    g_english = 0;
    // A pattern of the plant's own: the number only, before a check letter.
    const ScanPattern own(QStringLiteral("^U(?<number>[0-9]+)[A-Z]$"));
    ASSERT_TRUE(own.valid());
    ScannedUnit unit;
    QString reason;
    ASSERT_TRUE(own.read(QStringLiteral("U77K"), QStringLiteral("T8"), &unit, &reason));
    EXPECT_EQ(unit.type, "T8");
    EXPECT_EQ(unit.number, 77);
}

// Separators and control characters each become one underscore, so the five control characters
// after "T8" give five. The result is unusable when it is empty or starts with a dot, which is why
// ".._.._etc" is refused and "x_.._.._etc" is not.
TEST(UnitFiles, TheTypeBecomesOneSafeFolderName)
{
    const struct {
        QString type;
        QString folder;
        bool usable;
    } cases[] = {
        {"T8-36W", "T8-36W", true},
        {"a/b", "a_b", true},
        {"a\\b", "a_b", true},
        {"../../etc", ".._.._etc", false},
        {"x/../../etc", "x_.._.._etc", true}, // one name: no separator is left to climb with
        {QStringLiteral("T8\n\t\x01") + QChar(0x7f) + QChar(0x85), "T8_____", true},
        {"灯管 T5", "灯管 T5", true},
        {"", "", false},
        {".", ".", false},
        {"..", "..", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        EXPECT_EQ(TypeFolderName(c.type), c.folder);
        EXPECT_EQ(UsableTypeFolder(c.type), c.usable);
    }
}

// Files lie under type folder, day and unit number. A name counts as taken when either its
// document or its report exists, and the next try adds -2, then -3, to both, so that the pair
// keeps one stem.
TEST(UnitFiles, ASecondTestOfAUnitNeverOverwritesTheFirst)
{
    QTemporaryDir dir;
    const QDate day(2027, 1, 3);
    const UnitFiles first = NextUnitFiles(dir.path(), QStringLiteral("a/b"), day, 1042);
    EXPECT_EQ(first.document, dir.filePath("a_b/2027-01-03/1042.vlk"));
    EXPECT_EQ(first.report, dir.filePath("a_b/2027-01-03/1042.pdf"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a_b/2027-01-03")));
    ASSERT_TRUE(testsupport::writeFile(first.document, "x"));
    EXPECT_EQ(NextUnitFiles(dir.path(), QStringLiteral("a/b"), day, 1042).document,
              dir.filePath("a_b/2027-01-03/1042-2.vlk"));
    // A report left without its document takes the name too.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("a_b/2027-01-03/1042-2.pdf"), "x"));
    const UnitFiles third = NextUnitFiles(dir.path(), QStringLiteral("a/b"), day, 1042);
    EXPECT_EQ(third.document, dir.filePath("a_b/2027-01-03/1042-3.vlk"));
    EXPECT_EQ(third.report, dir.filePath("a_b/2027-01-03/1042-3.pdf"));
    // Another day, another folder.
    EXPECT_EQ(NextUnitFiles(dir.path(), QStringLiteral("a/b"), day.addDays(1), 1042).document,
              dir.filePath("a_b/2027-01-04/1042.vlk"));
}

TEST(StationSettings, DefaultsAndWhatIsWrittenReadsBack)
{
    MemorySettingsStore store;
    // The store is global and this one lives on the stack, so it must be taken out again before
    // the test returns. The checks in between are EXPECT for that reason too: a failing ASSERT
    // would return early and leave a dangling pointer.
    setSettingsStore(&store);
    // The store is still empty, so everything read here is a default.
    StationSettings s = ReadStationSettings();
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.tests, "input");
    EXPECT_EQ(s.folder, DefaultStationFolder());
    EXPECT_FALSE(s.pdf);
    EXPECT_FALSE(s.print);
    EXPECT_TRUE(s.failSound);
    EXPECT_EQ(s.scanPattern, "^(?:(?<type>[^;]+);)?(?<number>[0-9]{1,9})$");
    s.enabled = true;
    s.tests = QStringLiteral("io,start");
    s.folder = QStringLiteral("/srv/line3");
    s.pdf = true;
    s.print = true;
    s.failSound = false;
    s.scanPattern = QStringLiteral("^(?<number>\\d+)$");
    s.name = QStringLiteral("line 3");
    WriteStationSettings(s);
    // The raw values are checked as well, because a round trip alone would not notice a change in
    // how settings are stored.
    EXPECT_EQ(store.values["station"]["failSound"], "0");
    EXPECT_EQ(store.values["station"]["tests"], "io,start");
    const StationSettings back = ReadStationSettings();
    // Each flag was set to the opposite of its default, so a value that was not written or not
    // read would show.
    EXPECT_TRUE(back.enabled && back.pdf && back.print && !back.failSound);
    EXPECT_EQ(back.tests, s.tests);
    EXPECT_EQ(back.folder, s.folder);
    EXPECT_EQ(back.scanPattern, s.scanPattern);
    EXPECT_EQ(back.name, s.name);
    setSettingsStore(nullptr);
}

// Names are separated by commas; case and surrounding spaces do not matter.
TEST(StationSettings, TheTestsAreTheBatchRunsNames)
{
    std::vector<int> commands;
    QString error;
    EXPECT_TRUE(
        ParseStationTests(QStringLiteral(" Input, io,full ,start,output,input-start"), &commands, &error));
    // Only the count is checked here, not which command each name stands for.
    EXPECT_EQ(commands.size(), 6u);
    // The trailing comma leaves an empty name, which is refused like an unknown one, and a
    // semicolon does not separate names.
    for (const char *bad : {"", "input,", "inputs", "input;output"}) {
        SCOPED_TRACE(bad);
        // A marker value: a refused list must not touch `commands`, not even for the good name
        // before a bad one, as in "input,".
        commands = {1};
        EXPECT_FALSE(ParseStationTests(QString::fromLatin1(bad), &commands, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(commands, std::vector<int>{1});
    }
}

} // namespace
