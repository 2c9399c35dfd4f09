/*
 * Checks how the program picks its language at start-up and how the language commands store a new
 * choice. InitInstance takes the number in set.lang, the user's file before the one in the program
 * folder: other than 0 means English, while 0 or no usable file leaves the system language to
 * decide. English also needs Orvalt_En.qm beside the program. The commands rewrite a file for the
 * next start, so the running window keeps its language and the menu marks show the stored choice.
 * The cases share process-wide state (g_english, g_appDir, the environment, installed
 * translators), so the folder fixtures must stand before a CVelkApp is made.
 */
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "app/LanguageFile.h"
#include "app/Resources.h"
#include "control/CommandIds.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Sets or removes an environment variable for the scope.
class ScopedEnv {
public:
    // A null value removes the variable, while "" sets it to an empty string. The old state is
    // taken in the initialisers, before the body changes anything.
    ScopedEnv(const char *name, const char *value)
        : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Scopes for the same variable may nest: locals are destroyed in reverse order, so the inner
    // one puts back what the outer one had set.
    ~ScopedEnv()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char *name;
    // qgetenv() gives an empty array both for an unset and for an empty variable; this flag tells
    // them apart when restoring.
    bool had;
    QByteArray old;
};

// A configuration folder of the user's own for the scope, where the user's set.lang goes.
struct UserConfig {
    // Declared before env, whose initialiser needs the path. On the way out the variable is
    // restored first and the folder is removed after it.
    QTemporaryDir tmp;
    ScopedEnv env{"XDG_CONFIG_HOME", QFile::encodeName(tmp.path()).constData()};
    // Asks UserLanguageDir() at each call, so the answer follows XDG_CONFIG_HOME as it stands at
    // that moment.
    QString languageFile() const { return UserLanguageDir() + QStringLiteral("set.lang"); }
};

// A program directory of its own for each case, so set.lang and the resource set can be laid out,
// and a user of its own.
struct ProgramDir {
    // Needed even by cases that expect no user file: the user's set.lang wins over the program's,
    // so one in the real configuration folder would decide the result.
    UserConfig user;
    QTemporaryDir tmp;
    // Ends in a separator, as the language file functions expect of a folder.
    QString dir() const { return tmp.path() + '/'; }
    // Nothing is created at this path; the program only has to derive its folder from it.
    QString program() const { return dir() + QStringLiteral("orvalt"); }
    // QFile::copy() does not overwrite, so call this once per folder. A failed ASSERT_TRUE leaves
    // only this helper, not the test that called it.
    void withEnglishModule() const
    {
        ASSERT_TRUE(QFile::copy(testsupport::binDir() + "Orvalt_En.qm", dir() + "Orvalt_En.qm"));
    }
};

// Returns the menu action after refreshing its mark. The refresh relies on the action's parent
// being its QMenu; with another parent no signal is sent and the mark may be stale. An unknown id
// gives null, which the callers do not expect.
QAction *helpItem(CMainFrame *frame, int id)
{
    QAction *a = frame->menuAction(id);
    // Opening the menu is what re-reads the file for the marks.
    if (auto *menu = qobject_cast<QMenu *>(a ? a->parent() : nullptr))
        emit menu->aboutToShow();
    return a;
}

// One start-up: what set.lang holds and what the system speaks, then the language and the mark
// expected from them.
struct LanguageCase {
    const char *name;
    std::optional<QByteArray> file; // nullopt: no set.lang at all
    QLocale::Language system;
    bool english;
    // Kept apart from english because the mark shows the stored number, not the running language:
    // "English:0" on a German system runs in English with the Chinese item marked.
    int markedItem;
};

class LanguageChoice : public ::testing::TestWithParam<LanguageCase> {};

// Starts the program once per table row and checks that the flag, the loaded translations, the
// menu, the title and the marks agree.
TEST_P(LanguageChoice, FlagResourceSetAndMark)
{
    const LanguageCase &c = GetParam();
    ProgramDir pd;
    pd.withEnglishModule();
    // An empty array still writes a file of no bytes; only nullopt leaves the file out.
    if (c.file) {
        ASSERT_TRUE(writeFile(pd.dir() + "set.lang", *c.file));
    }
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);

    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({}, c.system, &store));
    // Compared with zero because only zero or not matters: "English:2" chooses English just as -1
    // does.
    EXPECT_EQ(g_english != 0, c.english);
    EXPECT_EQ(app.englishModule() != nullptr, c.english);
    // The toolkit's Chinese texts and the English module exclude each other, so exactly one of the
    // two is loaded.
    EXPECT_EQ(app.platformChinese() != nullptr, !c.english);
    EXPECT_TRUE(sink.boxes.empty());

    CMainFrame *frame = app.mainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->menuBar()->actions().first()->text(),
              c.english ? QStringLiteral("&File") : QStringLiteral("文件(&F)"));
    EXPECT_EQ(testsupport::shownTitle(*frame),
              c.english ? QStringLiteral("Untitled - Orvalt") : QStringLiteral("无标题 - Orvalt"));
    const int other = c.markedItem == Cmd::LangChinese ? Cmd::LangEnglish : Cmd::LangChinese;
    EXPECT_TRUE(helpItem(frame, c.markedItem)->isChecked());
    EXPECT_FALSE(helpItem(frame, other)->isChecked());
    // Taking the program down must also let go of the window, which the null frame shows.
    app.ExitInstance(0);
    EXPECT_EQ(app.mainFrame(), nullptr);
}

const QLocale::Language zh = QLocale::Chinese;
const QLocale::Language de = QLocale::German;
const int kZh = Cmd::LangChinese;
const int kEn = Cmd::LangEnglish;

// Most contents are tried on a Chinese and on a German system, since only 0 lets the system
// decide. "Chinese:1" is not the format and so reads as 0: Chinese on the first, English on the
// second. The binary row passes its length because a plain C string would end at the NUL after the
// first byte. QLocale::C counts as not Chinese. The names become part of the test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AppStartUp, LanguageChoice,
    ::testing::Values(LanguageCase{"MissingChinese", std::nullopt, zh, false, kZh},
                      LanguageCase{"MissingOther", std::nullopt, de, true, kZh},
                      LanguageCase{"ZeroChinese", QByteArray("English:0\n"), zh, false, kZh},
                      LanguageCase{"ZeroOther", QByteArray("English:0\n"), de, true, kZh},
                      LanguageCase{"MinusOneChinese", QByteArray("English:-1\n"), zh, true, kEn},
                      LanguageCase{"MinusOneOther", QByteArray("English:-1\n"), de, true, kEn},
                      LanguageCase{"TwoChinese", QByteArray("English:2\n"), zh, true, kEn},
                      LanguageCase{"TwoOther", QByteArray("English:2\n"), de, true, kEn},
                      LanguageCase{"GarbageChinese", QByteArray("Chinese:1\n"), zh, false, kZh},
                      LanguageCase{"GarbageOther", QByteArray("Chinese:1\n"), de, true, kZh},
                      LanguageCase{"EmptyChinese", QByteArray(""), zh, false, kZh},
                      LanguageCase{"BinaryChinese", QByteArray("\xff\x00\x01English:1", 12), zh, false, kZh},
                      LanguageCase{"CLocale", QByteArray("English:0\n"), QLocale::C, true, kZh}),
    [](const ::testing::TestParamInfo<LanguageCase> &info) { return std::string(info.param.name); });

// The stored choice is English, but the module is absent, unreadable or a folder. InitInstance
// must then return false after a single box, rather than fall back to Chinese, although the system
// is Chinese.
TEST(AppStartUp, EnglishWithoutResourceSetStopsBeforeAnyWindow)
{
    enum Module { Missing, Garbage, Folder };
    for (Module module : {Missing, Garbage, Folder}) {
        ProgramDir pd;
        ASSERT_TRUE(writeFile(pd.dir() + "set.lang", "English:1\n"));
        if (module == Garbage) {
            ASSERT_TRUE(writeFile(pd.dir() + "Orvalt_En.qm", QByteArray(64, '\x5a')));
        } else if (module == Folder) {
            // A folder passes a plain check that the name exists, yet it cannot be loaded as a
            // translation.
            ASSERT_TRUE(QDir(pd.dir()).mkdir("Orvalt_En.qm"));
        }
        MemorySettingsStore store;
        RecordingMessageSink sink;
        ScopedMessageSink scoped(&sink);
        // Compared as a difference, because widgets of other tests in the same process may still
        // be alive.
        const qsizetype windowsBefore = QApplication::topLevelWidgets().size();

        CVelkApp app(pd.program());
        EXPECT_FALSE(app.InitInstance({}, QLocale::Chinese, &store)) << module;
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text, QStringLiteral("Unable to load resource DLL!"));
        EXPECT_EQ(sink.boxes[0].caption, QStringLiteral("Orvalt"));
        EXPECT_EQ(sink.boxes[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(app.mainFrame(), nullptr);
        EXPECT_EQ(app.englishModule(), nullptr);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    }
}

// The counterpart of the case above: with Chinese chosen, the missing module must not even be
// mentioned.
TEST(AppStartUp, ChineseNeedsNoEnglishResourceSet)
{
    ProgramDir pd; // neither set.lang nor Orvalt_En.qm
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    EXPECT_TRUE(app.InitInstance({}, QLocale::Chinese, &store));
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(g_english, 0);
}

// The translator is installed for the whole process, so ExitInstance has to remove it again. With
// none installed, translate() returns its source text, hence "Cancel" at the end.
TEST(AppStartUp, ChineseModeSpeaksChineseInTheToolkitDialogs)
{
    ProgramDir pd;
    MemorySettingsStore store;
    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese, &store));
    ASSERT_NE(app.platformChinese(), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    app.ExitInstance(0);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// The folder is everything up to and including the last slash, so "/orvalt" gives "/". The long
// path has 1 + 600 + 3 = 604 characters, and its 600-character name is beyond the 255 bytes that
// usual file systems allow, so that folder cannot exist.
TEST(AppStartUp, ProgramDirectoryKeepsItsSeparatorAtAnyLength)
{
    EXPECT_EQ(CVelkApp::programDirectory("/opt/orvalt/bin/orvalt"), QStringLiteral("/opt/orvalt/bin/"));
    EXPECT_EQ(CVelkApp::programDirectory("/orvalt"), QStringLiteral("/"));
    const QString deep = QStringLiteral("/") + QString(600, 'd') + QStringLiteral("/x/");
    EXPECT_EQ(CVelkApp::programDirectory(deep + "orvalt"), deep);

    UserConfig user;
    CVelkApp app(deep + "orvalt");
    // InitInstance has not run: the constructor alone sets g_appDir, which the two choice
    // functions below depend on.
    EXPECT_EQ(g_appDir, deep);
    // Nothing can be read or written there: the choice falls back to the user's own file.
    EXPECT_EQ(ReadLanguageChoice(), 0);
    EXPECT_TRUE(StoreLanguageChoice(1));
    EXPECT_EQ(readFile(user.languageFile()), QByteArray("English:1\n"));
    EXPECT_EQ(ReadLanguageChoice(), 1);
}

// LC_ALL goes before LC_MESSAGES and that before LANG; an empty variable counts as unset, as the
// last row shows. Territory, encoding and modifier do not matter: zh_TW, zh_SG.GB18030 and
// zh_CN.UTF-8@pinyin are all Chinese. A nullptr in the table means the variable is removed.
TEST(AppStartUp, SystemLanguageFollowsLocaleVariables)
{
    struct Case {
        const char *all, *messages, *lang;
        QLocale::Language expected;
    } cases[] = {
        {"zh_TW.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", QLocale::Chinese},
        {nullptr, "zh_HK.UTF-8", "de_DE.UTF-8", QLocale::Chinese},
        {nullptr, "de_DE.UTF-8", "zh_CN.UTF-8", QLocale::German},
        {nullptr, nullptr, "zh_SG.GB18030", QLocale::Chinese},
        {nullptr, nullptr, "zh_CN.UTF-8@pinyin", QLocale::Chinese},
        {nullptr, nullptr, "C", QLocale::C},
        {"", "", "en_US.UTF-8", QLocale::English},
    };
    for (const Case &c : cases) {
        // All three are set in each round, so the locale of the machine running the tests cannot
        // leak in.
        ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(CVelkApp::systemLanguage(), c.expected)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << c.lang;
    }
}

// The text must begin with exactly "English:", so a leading space, another case or a byte order
// mark gives 0. White space before the number is skipped and reading stops at the first non-digit:
// "12abc" is 12. The sign is dropped, so -1 gives 1; -2147483648 would give 2147483648, one more
// than an int holds, and is held at INT_MAX.
TEST(AppLanguageFile, ReadsTheFormatAndNothingElse)
{
    struct Case {
        QByteArray text;
        int expected;
    } cases[] = {
        {"English:0\n", 0},
        {"English:1\n", 1},
        {"English:1", 1},
        {"English:-1\n", 1},
        {"English:+3\n", 3},
        {"English: 7\n", 7},
        {"English:\n 5", 5},
        {"English:12abc", 12},
        {"English:-2147483648\n", INT_MAX},
        {"English:99999999999999999999\n", INT_MAX},
        {" English:1\n", 0},
        {"english:1\n", 0},
        {"English 1\n", 0},
        {"English:\n", 0},
        {"English:-\n", 0},
        {"English:x1\n", 0},
        {"\xEF\xBB\xBF"
         "English:1\n",
         0},
        {"", 0},
    };
    QTemporaryDir tmp;
    const QString dir = tmp.path() + '/';
    for (const Case &c : cases) {
        ASSERT_TRUE(writeFile(dir + "set.lang", c.text));
        EXPECT_EQ(ReadLanguageFile(dir), c.expected) << c.text.toStdString();
    }
    // A missing file reads as 0, the same as one that holds no number.
    QFile::remove(dir + "set.lang");
    EXPECT_EQ(ReadLanguageFile(dir), 0);
}

// The old text is longer than the new line, so a write that did not truncate the file would leave
// its tail behind.
TEST(AppLanguageFile, WritesExactlyOneLineReplacingTheOld)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + '/';
    ASSERT_TRUE(writeFile(dir + "set.lang", "English:-12345 and a long tail of older text\n"));
    WriteLanguageFile(dir, 1);
    EXPECT_EQ(readFile(dir + "set.lang"), QByteArray("English:1\n"));
    WriteLanguageFile(dir, 0);
    EXPECT_EQ(readFile(dir + "set.lang"), QByteArray("English:0\n"));
}

// The writer reports failure through its result and the optional reason, and shows no box itself;
// telling the user is left to the caller.
TEST(AppLanguageFile, UnwritableFileIsLeftSilently)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + '/';
    // A folder in the file's place cannot be opened for writing.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("set.lang"));
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    QString reason;
    EXPECT_FALSE(WriteLanguageFile(dir, 1, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(ReadLanguageFile(dir), 0);
    // A missing folder is not created on the way, and the reason may be left out.
    EXPECT_FALSE(WriteLanguageFile(dir + "missing/", 1));
    EXPECT_FALSE(QFile::exists(dir + "missing"));
}

TEST(AppLanguageFile, PipeInTheFilesPlaceDoesNotHang)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + '/';
    // Mode 0600 lets the owner read and write, so it is the kind of file, not its permissions,
    // that must make both calls give up.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "set.lang").constData(), 0600), 0);
    // Opening a pipe without a partner would block both calls for ever.
    EXPECT_EQ(ReadLanguageFile(dir), 0);
    EXPECT_FALSE(WriteLanguageFile(dir, 1));
    // The refused write must not have put a regular file in the pipe's place either.
    EXPECT_FALSE(QFileInfo(dir + "set.lang").isFile());
}

// No English module is laid out here, and the command still succeeds, because it only stores the
// choice. Storing the same choice twice leaves the same single line.
TEST(AppLanguageCommands, RewriteTheFileOnlyAndMarkTheStoredChoice)
{
    ProgramDir pd;
    MemorySettingsStore store;
    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese, &store));
    CMainFrame *frame = app.mainFrame();

    EXPECT_TRUE(frame->commands().execute(Cmd::LangEnglish));
    EXPECT_EQ(readFile(pd.dir() + "set.lang"), QByteArray("English:1\n"));
    EXPECT_TRUE(frame->commands().execute(Cmd::LangEnglish));
    EXPECT_EQ(readFile(pd.dir() + "set.lang"), QByteArray("English:1\n"));
    // The running program stays Chinese; only the marks follow the file.
    EXPECT_EQ(g_english, 0);
    EXPECT_EQ(frame->menuBar()->actions().first()->text(), QStringLiteral("文件(&F)"));
    EXPECT_TRUE(helpItem(frame, Cmd::LangEnglish)->isChecked());
    EXPECT_FALSE(helpItem(frame, Cmd::LangChinese)->isChecked());

    // Someone else edits the file while the program runs: the marks follow when the menu opens.
    ASSERT_TRUE(writeFile(pd.dir() + "set.lang", "English:0\n"));
    EXPECT_TRUE(helpItem(frame, Cmd::LangChinese)->isChecked());
    EXPECT_FALSE(helpItem(frame, Cmd::LangEnglish)->isChecked());

    EXPECT_TRUE(frame->commands().execute(Cmd::LangChinese));
    EXPECT_EQ(readFile(pd.dir() + "set.lang"), QByteArray("English:0\n"));
    // A program folder that takes the file needs no file of the user's.
    EXPECT_FALSE(QFile::exists(pd.user.languageFile()));
}

// The program's folder cannot take set.lang, as for an installed copy: a folder stands in the
// file's place (which stops root too) and the folder is read-only.
struct InstalledCopy : ProgramDir {
    // The order matters: the module and the blocking folder have to be in place before the write
    // permission is taken away.
    InstalledCopy()
    {
        withEnglishModule();
        EXPECT_TRUE(QDir(tmp.path()).mkdir("set.lang"));
        QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::ExeOwner);
    }
    // Runs before the base's temporary folder is destroyed. Without the write permission back, its
    // entries could not be deleted and the folder would stay on disk.
    ~InstalledCopy()
    {
        QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// The first menu's text serves as a sign of the language the window really runs in. It needs a
// main frame, so InitInstance must have succeeded.
QString firstMenu(CVelkApp &app)
{
    return app.mainFrame()->menuBar()->actions().first()->text();
}

// Two starts in a row share one user folder. The inner block destroys the first program before the
// second is made, so the choice can only travel through the file.
TEST(AppLanguageCommands, AnInstalledCopyKeepsTheChoiceInTheUsersOwnFile)
{
    InstalledCopy pd;
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    {
        CVelkApp app(pd.program());
        ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese, &store));
        EXPECT_TRUE(app.mainFrame()->commands().execute(Cmd::LangEnglish));
        EXPECT_TRUE(sink.boxes.empty());
        EXPECT_EQ(readFile(pd.user.languageFile()), QByteArray("English:1\n"));
        // The user's set.lang lies in the same folder as the program's settings file.
        EXPECT_TRUE(QFileInfo(pd.user.languageFile()).dir() ==
                    QFileInfo(IniSettingsStore::defaultPath()).dir());
        EXPECT_TRUE(helpItem(app.mainFrame(), Cmd::LangEnglish)->isChecked());
        EXPECT_FALSE(helpItem(app.mainFrame(), Cmd::LangChinese)->isChecked());
        EXPECT_EQ(firstMenu(app), QStringLiteral("文件(&F)"));
    }
    // The next start follows the choice.
    CVelkApp next(pd.program());
    ASSERT_TRUE(next.InitInstance({}, QLocale::Chinese, &store));
    EXPECT_EQ(firstMenu(next), QStringLiteral("&File"));
    EXPECT_TRUE(next.mainFrame()->commands().execute(Cmd::LangChinese));
    // Choosing Chinese stores 0, the value that also stands for no choice; the system is Chinese
    // here, so the next start would be Chinese too.
    EXPECT_EQ(readFile(pd.user.languageFile()), QByteArray("English:0\n"));
    EXPECT_TRUE(helpItem(next.mainFrame(), Cmd::LangChinese)->isChecked());
    EXPECT_TRUE(sink.boxes.empty());
}

// The two files disagree on purpose. A 0 in the user's file is an answer and does not pass the
// question on to the program's file, whose 2 would have started English.
TEST(AppLanguageCommands, TheUsersFileComesFirstAndIsTheOneRewritten)
{
    ProgramDir pd;
    pd.withEnglishModule();
    ASSERT_TRUE(writeFile(pd.dir() + "set.lang", "English:2\n"));
    // The fresh configuration folder may not hold the program's subfolder yet, and writing a file
    // does not create it.
    ASSERT_TRUE(QDir().mkpath(UserLanguageDir()));
    ASSERT_TRUE(writeFile(pd.user.languageFile(), "English:0\n"));
    MemorySettingsStore store;
    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese, &store));
    EXPECT_EQ(firstMenu(app), QStringLiteral("文件(&F)"));
    EXPECT_TRUE(helpItem(app.mainFrame(), Cmd::LangChinese)->isChecked());

    // Writing the program's file would change nothing at the next start: the user's file is.
    EXPECT_TRUE(app.mainFrame()->commands().execute(Cmd::LangEnglish));
    EXPECT_EQ(readFile(pd.user.languageFile()), QByteArray("English:1\n"));
    EXPECT_EQ(readFile(pd.dir() + "set.lang"), QByteArray("English:2\n"));
    EXPECT_TRUE(helpItem(app.mainFrame(), Cmd::LangEnglish)->isChecked());
}

// Both places refuse the file, so the command has to tell the user. The box names both paths, so
// that either can be put right.
TEST(AppLanguageCommands, NeitherFileWritableSaysSoInABox)
{
    InstalledCopy pd;
    // A configuration folder below a plain file can never be made.
    QTemporaryDir other;
    ASSERT_TRUE(writeFile(other.path() + "/plain", "x"));
    // Overrides the folder that pd.user has set; being declared later, it is undone first.
    ScopedEnv env("XDG_CONFIG_HOME", QFile::encodeName(other.path() + "/plain/config").constData());
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese, &store));
    // The command counts as handled even though nothing could be stored; the failure shows only in
    // the box.
    EXPECT_TRUE(app.mainFrame()->commands().execute(Cmd::LangEnglish));
    ASSERT_EQ(sink.boxes.size(), 1u);
    const QString text = sink.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("无法保存下次启动的语言。\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(pd.dir() + "set.lang")) << text.toStdString();
    EXPECT_TRUE(text.contains(UserLanguageDir() + "set.lang")) << text.toStdString();
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error);
    // Nothing was stored, so the mark stays on Chinese instead of following the click.
    EXPECT_TRUE(helpItem(app.mainFrame(), Cmd::LangChinese)->isChecked());
}

// product.vlk is not created, so it cannot be opened. The start then ends with one error box that
// names the file, and no main window is left.
TEST(AppCommandLine, DocumentPathIsReportedAndEndsTheStartUp)
{
    ProgramDir pd;
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    EXPECT_FALSE(app.InitInstance({pd.dir() + "product.vlk"}, QLocale::Chinese, &store));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_TRUE(sink.boxes[0].text.contains("product.vlk"));
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(app.mainFrame(), nullptr);
}

// --com1 takes a device name as its next argument, and here none follows. The box says which
// option is incomplete, and the start ends without a main window.
TEST(AppCommandLine, BadArgumentsAreReportedAndEndTheStartUp)
{
    ProgramDir pd;
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    EXPECT_FALSE(app.InitInstance({"--com1"}, QLocale::Chinese, &store));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, QStringLiteral("选项 --com1 需要一个设备名。"));
    EXPECT_EQ(app.mainFrame(), nullptr);
}

} // namespace

// Both names belong to the whole process, so they are saved first and put back before the checks,
// which work on a copy. The desktop name carries no ".desktop" suffix; it is added to find the
// file.
TEST(AppStartUp, TheWindowsApplicationIsNamedAfterItsDesktopEntry)
{
    const QString before = QGuiApplication::desktopFileName();
    const QString application = QCoreApplication::applicationName();
    CVelkApp::nameWindowApplication();
    const QString name = QGuiApplication::desktopFileName();
    QGuiApplication::setDesktopFileName(before);
    QCoreApplication::setApplicationName(application);
    EXPECT_EQ(name, QStringLiteral("orvalt"));
    // The name a Wayland compositor looks up is the entry the package installs.
    EXPECT_TRUE(QFileInfo::exists(testsupport::sourceDir() + QStringLiteral("resources/") + name +
                                  QStringLiteral(".desktop")));
}
