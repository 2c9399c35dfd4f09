/*
 * Builds the main frame and drives it the way a user does, through menus, keys, tool bar and
 * pointer, checking texts, enabled states and which command runs. The fixture points the program's
 * global state at a temporary folder and a settings store in memory, and puts the language flag
 * and the store back after each test. Tests about routing replace the real commands by recorders,
 * so a key can be checked without its effect. Texts are checked in Chinese and in English. A test
 * that needs both destroys the Chinese frame before it makes the English one, because the language
 * has to be in place when the frame is built.
 */
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/HelpPage.h"
#include "app/Resources.h"
#include "app/ToolBarImages.h"
#include "control/CommandIds.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include "Version.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QWhatsThis>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

// Owns at most one frame at a time. reachableIds(), recordAll() and toolBar() dereference it, so
// make() or showActive() has to come first.
class AppFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QTemporaryDir gives its path without a closing slash, so one is added.
        g_appDir = tmp.path() + '/';
        g_english = 0;
        setSettingsStore(&store);
    }
    void TearDown() override
    {
        // The frame goes first, while its translator and settings store are still in place. After
        // that the globals are reset, since the next test runs in the same process.
        frame.reset();
        if (english)
            QCoreApplication::removeTranslator(english.get());
        g_english = 0;
        setSettingsStore(nullptr);
    }

    // Installs the translator and sets the language flag before the frame is built. Nothing takes
    // them back before TearDown, so after make(true) a plain make() in the same test would still
    // be English.
    CMainFrame &make(bool inEnglish = false)
    {
        if (inEnglish) {
            english = std::make_unique<QTranslator>();
            EXPECT_TRUE(english->load(testsupport::binDir() + "Orvalt_En.qm"));
            QCoreApplication::installTranslator(english.get());
            g_english = 1;
        }
        // The new frame is built before the assignment deletes the old one. Tests that make a
        // second frame reset the first beforehand, so that the two do not overlap.
        frame = std::make_unique<CMainFrame>();
        return *frame;
    }

    // Shortcuts act in the active window, so tests that send keys wait here for the activation. A
    // frame that already exists is used again, which keeps the language it was made in.
    CMainFrame &showActive()
    {
        CMainFrame &f = frame ? *frame : make();
        f.show();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }

    // Every command the menus, keys and tool bar can reach.
    std::set<int> reachableIds()
    {
        // A set, because many commands appear both in a menu and on the tool bar.
        std::set<int> ids;
        std::vector<QMenu *> menus;
        for (QAction *a : frame->menuBar()->actions())
            menus.push_back(a->menu());
        // Walks the menus with a stack of those still to visit. An item that opens a submenu adds
        // that submenu and not an id of its own.
        while (!menus.empty()) {
            QMenu *m = menus.back();
            menus.pop_back();
            for (QAction *a : m->actions()) {
                if (a->menu())
                    menus.push_back(a->menu());
                else if (!a->isSeparator())
                    ids.insert(a->data().toInt());
            }
        }
        for (QAction *a : toolBar()->actions())
            if (!a->isSeparator())
                ids.insert(a->data().toInt());
        // ContextHelp has neither a menu item nor a button and is reached by its key alone. Help
        // is in a menu as well, and the set drops the repeat.
        for (int id : {Cmd::Help, Cmd::ContextHelp})
            ids.insert(id);
        return ids;
    }

    // Replaces every reachable command by one that only notes that it ran.
    void recordAll()
    {
        // No enabling rule is passed, so the recorder can run whatever state the document or the
        // bench is in.
        for (int id : reachableIds())
            frame->commands().define(id, [this, id] { ran.push_back(id); });
        // Without this, items that were disabled under the replaced rules would stay so and could
        // not be picked from a menu.
        frame->refreshCommandUi();
    }

    QToolBar *toolBar() { return frame->findChild<QToolBar *>(); }

    QTemporaryDir tmp;
    MemorySettingsStore store;
    // Collects message boxes in place of the screen. It is declared before the scoped setter that
    // points to it and is therefore destroyed after it.
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    std::unique_ptr<QTranslator> english;
    std::unique_ptr<CMainFrame> frame;
    std::vector<int> ran;
};

// The menu bar as indented lines; "-" is a separator.
QString dumpMenus(QMenuBar *bar)
{
    QStringList lines;
    // A std::function, because the lambda has to call itself for submenus. Each level adds two
    // blanks: COM&1, in a submenu of the test menu, is at depth 2 and gets four.
    std::function<void(QMenu *, int)> walk = [&](QMenu *m, int depth) {
        for (QAction *a : m->actions()) {
            const QString indent(depth * 2, ' ');
            if (a->isSeparator()) {
                lines << indent + '-';
            } else {
                lines << indent + a->text();
                if (a->menu())
                    walk(a->menu(), depth + 1);
            }
        }
    };
    for (QAction *a : bar->actions()) {
        // A menu's title is written without indentation. The text is taken raw, so the "&" marks
        // and the tab before a key are part of the comparison.
        lines << a->text();
        walk(a->menu(), 1);
    }
    // There is no line break after the last line, which is why the expected texts below end
    // without one.
    return lines.join('\n');
}

// Compared character by character, including the capitals of "ALT+X" and the blank before
// "CTRL+A". A key named here is text only: Ctrl+W and Alt+X are bound to nothing, as the tests on
// keys below check.
const char kChineseMenu[] = "文件(&F)\n"
                            "  新建(&N)\tCtrl+N\n"
                            "  打开(&O)...\tCtrl+O\n"
                            "  保存(&S)\tCtrl+S\n"
                            "  另存为(&A)...\n"
                            "  导出数据...\n"
                            "  -\n"
                            "  打印(&P)...\tCtrl+P\n"
                            "  打印预览\n"
                            "  导出PDF...\n"
                            "  -\n"
                            "  退出(&X)\tALT+X\n"
                            "测试(&T)\n"
                            "  输入特性(&I)\tF3\n"
                            "  启动特性(&S)\tF4\n"
                            "  输出特性(&R)\tF5\n"
                            "  输入+输出(&N)\tF6\n"
                            "  启动+输出+输入(&T)\tF7\n"
                            "  输入启动特性(&U)\n"
                            "  设为标准样品\n"
                            "  总谐波计算\n"
                            "    IEC方法\n"
                            "    CSA方法\n"
                            "  -\n"
                            "  连续测试(&C)\n"
                            "    输入特性\n"
                            "    输出特性\n"
                            "    输入+输出\n"
                            "  停止连续测试\tF9\n"
                            "  通信口(&P)\n"
                            "    COM&1\n"
                            "    COM&2\n"
                            "    -\n"
                            "    设备(&D)...\n"
                            "观看(&V)\n"
                            "  输入特性(&I)\tCtrl+I\n"
                            "  启动特性(&T)\tCtrl+T\n"
                            "  输出特性(&R)\tCtrl+R\n"
                            "  输入和输出特性(W)\tCtrl+W\n"
                            "  输入启动特性(&P)\n"
                            "  -\n"
                            "  谐波含量(&H)\tCtrl+H\n"
                            "  在谐波窗口显示 每瓦谐波电流(&S)\n"
                            "  -\n"
                            "  宽频(K)\n"
                            "  -\n"
                            "  历史记录...\n"
                            "  -\n"
                            "  工位模式\n"
                            "编辑(&E)\n"
                            "  产品记录(&M)\tCTRL+M\n"
                            "  -\n"
                            "  编号加一(&A)\t CTRL+A\n"
                            "  -\n"
                            "  验收限值...\n"
                            "  锁定工程师权限\n"
                            "帮助(&H)\n"
                            "  帮助主题(&H)\tF1\n"
                            "  -\n"
                            "  中文版\n"
                            "  英文版\n"
                            "  -\n"
                            "  关于Orvalt(&A)...";

// Has the same items in the same order as the Chinese set, but names only keys that work: Exit and
// the input and output page carry none. A new menu item has to be added to both texts.
const char kEnglishMenu[] = "&File\n"
                            "  &New\tCtrl+N\n"
                            "  &Open...\tCtrl+O\n"
                            "  &Save\tCtrl+S\n"
                            "  Save &As...\n"
                            "  &Export Data...\n"
                            "  -\n"
                            "  &Print...\tCtrl+P\n"
                            "  Print Pre&view\n"
                            "  Export P&DF...\n"
                            "  -\n"
                            "  E&xit\n"
                            "&Test\n"
                            "  &Input Characteristics\tF3\n"
                            "  &Start Characteristics\tF4\n"
                            "  &Output Characteristics\tF5\n"
                            "  Input &and Output\tF6\n"
                            "  &Full Test (Start, Output, Input)\tF7\n"
                            "  Inp&ut Start Characteristics\n"
                            "  Make &Golden\n"
                            "  Total &Harmonic Distortion\n"
                            "    &IEC Method\n"
                            "    &CSA Method\n"
                            "  -\n"
                            "  &Continuous Testing\n"
                            "    &Input Characteristics\n"
                            "    &Output Characteristics\n"
                            "    Input &and Output\n"
                            "  S&top Continuous Testing\tF9\n"
                            "  Communication &Port\n"
                            "    COM&1\n"
                            "    COM&2\n"
                            "    -\n"
                            "    &Devices...\n"
                            "&View\n"
                            "  &Input Characteristics\tCtrl+I\n"
                            "  &Start Characteristics\tCtrl+T\n"
                            "  &Output Characteristics\tCtrl+R\n"
                            "  Input &and Output Characteristics\n"
                            "  In&put Start Characteristics\n"
                            "  -\n"
                            "  &Harmonic Content\tCtrl+H\n"
                            "  Harmonic Current per &Watt\n"
                            "  -\n"
                            "  Wide &Band\n"
                            "  -\n"
                            "  Histor&y...\n"
                            "  -\n"
                            "  Station &mode\n"
                            "&Edit\n"
                            "  &Mark Product...\tCtrl+M\n"
                            "  -\n"
                            "  &Next Number\tCtrl+A\n"
                            "  -\n"
                            "  Acceptance &Limits...\n"
                            "  Loc&k Engineer Access\n"
                            "&Help\n"
                            "  &Help Topics\tF1\n"
                            "  -\n"
                            "  &Chinese (中文版)\n"
                            "  &English\n"
                            "  -\n"
                            "  &About Orvalt...";

// Fixes the complete menu tree, so an item that is added, moved or renamed fails here until the
// expected text is changed with it.
TEST_F(AppFrame, MenuBarInBothResourceSets)
{
    EXPECT_EQ(dumpMenus(make().menuBar()).toStdString(), kChineseMenu);
    // Chinese has to be dumped first, since the English translator stays installed until the test
    // ends.
    frame.reset();
    EXPECT_EQ(dumpMenus(make(true).menuBar()).toStdString(), kEnglishMenu);
}

// Checks rules that the fixed text above cannot express: mnemonics are unique within a menu, and a
// key that is named also works.
TEST_F(AppFrame, EnglishMenusReadAsEnglish)
{
    CMainFrame &f = make(true);
    std::set<QKeySequence> working;
    for (const Accelerator &acc : Accelerators())
        working.insert(QKeySequence(acc.key));
    std::vector<QMenu *> menus;
    for (QAction *a : f.menuBar()->actions())
        menus.push_back(a->menu());
    // The null entry makes the loop below treat the bar's own titles as one more menu, because
    // their mnemonics must differ from each other as well.
    menus.push_back(nullptr); // the menu bar itself
    // Runs by index because submenus are appended during the loop, which could invalidate an
    // iterator.
    for (size_t m = 0; m < menus.size(); ++m) {
        QMenu *menu = menus[m];
        const QList<QAction *> items = menu ? menu->actions() : f.menuBar()->actions();
        if (menu)
            for (QAction *a : items)
                if (a->menu())
                    menus.push_back(a->menu());
        // Starts empty for each menu: the same letter may serve in two menus, but not twice in
        // one.
        std::set<QChar> mnemonics;
        for (QAction *a : items) {
            if (a->isSeparator())
                continue;
            const QString text = a->text();
            SCOPED_TRACE(text.toStdString());
            // A standard mnemonic: one "&" before a letter or digit inside the text, no "(X)" after it.
            const qsizetype amp = text.indexOf('&');
            // Has to stop the test, because the character after the "&" is read below.
            ASSERT_GE(amp, 0) << "no mnemonic";
            EXPECT_EQ(text.count('&'), 1);
            // Rejects a single capital in brackets, with or without "&", as in the Chinese "(&N)"
            // or "(W)". Longer brackets such as "(Start, Output, Input)" pass.
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\((&)?[A-Z]\\)"))));
            // Upper case on both sides makes "&a" and "&A" collide, as they do on the keyboard.
            // insert() reports false when the letter is already there.
            EXPECT_TRUE(mnemonics.insert(text[amp + 1].toUpper()).second) << "the mnemonic is taken twice";
            // A key named in the text is one that works, written as the key sequence writes it.
            const QString key = text.section('\t', 1);
            // Takes what follows the first tab. "E&xit" has no tab, gives an empty string and is
            // skipped.
            if (!key.isEmpty()) {
                // Parsing and writing back must return the same text: "CTRL+M" is understood as a
                // key but comes back as "Ctrl+M", so it would fail.
                EXPECT_EQ(QKeySequence(key).toString(), key);
                // Looked up among the frame's accelerators, so the menu and the key table cannot
                // drift apart unnoticed.
                EXPECT_TRUE(working.count(QKeySequence(key))) << "names a key that does nothing";
            }
        }
    }
    // The overflow message of Next Number sends the operator to an item that is there.
    const QString edit = f.menuAction(Cmd::ProductRecord)->text();
    EXPECT_TRUE(edit.startsWith(QStringLiteral("&Mark Product...")));
    EXPECT_EQ(qobject_cast<QMenu *>(f.menuAction(Cmd::ProductRecord)->parent())->title(),
              QStringLiteral("&Edit"));
    // The page buttons' tips speak of pages.
    for (int id :
         {Cmd::ViewInput, Cmd::ViewOutput, Cmd::ViewStart, Cmd::ViewInputOutput, Cmd::ViewHarmonics}) {
        EXPECT_TRUE(f.toolBarAction(id)->toolTip().endsWith(QStringLiteral(" Page"))) << id;
        EXPECT_TRUE(f.toolBarAction(id)->statusTip().contains(QStringLiteral("page"))) << id;
        EXPECT_FALSE(
            f.toolBarAction(id)->statusTip().contains(QStringLiteral("report"), Qt::CaseInsensitive));
    }
    EXPECT_EQ(f.toolBarAction(Cmd::NumberPlusOne)->toolTip(), QStringLiteral("Next Number"));
}

// The size has to hold against both the program and the window system, so equal minimum and
// maximum sizes are checked along with the missing maximize button.
TEST_F(AppFrame, FixedSizeAtTheTopLeftWithoutMaximize)
{
    CMainFrame &f = showActive();
    EXPECT_EQ(f.size(), QSize(800, 600));
    EXPECT_EQ(f.minimumSize(), QSize(800, 600));
    EXPECT_EQ(f.maximumSize(), QSize(800, 600));
    EXPECT_EQ(f.pos(), QPoint(0, 0));
    // Both calls would enlarge an ordinary window. The fixed limits have to hold it at 800 by 600.
    f.resize(1024, 700);
    f.showMaximized();
    // Lets pending window events take effect, so that the size is not read before a change could
    // have happened.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.size(), QSize(800, 600));
    const Qt::WindowFlags flags = f.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
}

// An unnamed document shows a placeholder in the running language. A named one shows its file name
// with the extension but without the folder.
TEST_F(AppFrame, TitleFollowsTheDocument)
{
    CMainFrame &f = make();
    EXPECT_EQ(testsupport::shownTitle(f), QStringLiteral("无标题 - Orvalt"));
    f.document().setPathName(QStringLiteral("/data/镇流器 7.vlk"));
    // Called by hand, because the path was set on the document directly and not through a command
    // of the frame.
    f.updateTitle();
    EXPECT_EQ(testsupport::shownTitle(f), QStringLiteral("镇流器 7.vlk - Orvalt"));
    frame.reset();
    EXPECT_EQ(testsupport::shownTitle(make(true)), QStringLiteral("Untitled - Orvalt"));
}

// Sends each key to the active frame with recorders in place of the commands.
TEST_F(AppFrame, EveryAcceleratorReachesItsCommand)
{
    showActive();
    recordAll();
    // Written out here and not taken from Accelerators(), so a change to that table has to be
    // confirmed in this one.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int id;
    } keys[] = {
        {Qt::Key_A, Qt::ControlModifier, Cmd::NumberPlusOne},
        {Qt::Key_H, Qt::ControlModifier, Cmd::ViewHarmonics},
        {Qt::Key_I, Qt::ControlModifier, Cmd::ViewInput},
        {Qt::Key_M, Qt::ControlModifier, Cmd::ProductRecord},
        {Qt::Key_N, Qt::ControlModifier, Cmd::FileNew},
        {Qt::Key_O, Qt::ControlModifier, Cmd::FileOpen},
        {Qt::Key_P, Qt::ControlModifier, Cmd::FilePrint},
        {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, Cmd::FilePrintPreview},
        {Qt::Key_R, Qt::ControlModifier, Cmd::ViewOutput},
        {Qt::Key_S, Qt::ControlModifier, Cmd::FileSave},
        {Qt::Key_T, Qt::ControlModifier, Cmd::ViewStart},
        {Qt::Key_F1, Qt::NoModifier, Cmd::Help},
        {Qt::Key_F1, Qt::ShiftModifier, Cmd::ContextHelp},
        {Qt::Key_F3, Qt::NoModifier, Cmd::TestInput},
        {Qt::Key_F4, Qt::NoModifier, Cmd::TestStart},
        {Qt::Key_F5, Qt::NoModifier, Cmd::TestOutput},
        {Qt::Key_F6, Qt::NoModifier, Cmd::TestInputOutput},
        {Qt::Key_F7, Qt::NoModifier, Cmd::TestFull},
        {Qt::Key_F9, Qt::NoModifier, Cmd::StopContinuous},
    };
    for (const auto &k : keys) {
        ran.clear();
        QTest::keyClick(frame.get(), Qt::Key(k.key), k.mods);
        // Compares the whole list with a single id, so a key that runs nothing, runs twice or also
        // reaches another command fails.
        EXPECT_EQ(ran, std::vector<int>{k.id})
            << QKeySequence(k.key | k.mods.toInt()).toString().toStdString();
    }
}

// The counterpart of the test above: near misses, such as a bound key with another modifier, must
// not run a command.
TEST_F(AppFrame, KeysOutsideTheTableReachNothing)
{
    showActive();
    recordAll();
    // Ctrl+W and Alt+X are named in menu texts but bound to no key.
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_W, Qt::ControlModifier},
        {Qt::Key_X, Qt::AltModifier},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_F2, Qt::NoModifier},
        {Qt::Key_F8, Qt::NoModifier},
        {Qt::Key_F3, Qt::ControlModifier},
    };
    // The letters that have no Ctrl binding, leaving out W, which is already in the list. Qt's
    // letter keys are consecutive, so 'C' gives Key_A + 2, which is Key_C.
    for (char c : QByteArray("BCDEFGJKLQUVXYZ"))
        keys.push_back({Qt::Key_A + (c - 'A'), Qt::ControlModifier});
    for (const auto &[key, mods] : keys) {
        QTest::keyClick(frame.get(), Qt::Key(key), mods);
        EXPECT_TRUE(ran.empty()) << QKeySequence(key | mods.toInt()).toString().toStdString();
        // Emptied after each key, so that one stray command is reported once and not for the keys
        // after it too.
        ran.clear();
        // A key that opened something must not leave it open for the next one.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
}

// Exit names ALT+X in its menu text. What works is the X of "(&X)" as a mnemonic, and that needs
// the menu to be open.
TEST_F(AppFrame, AltXWorksOnlyInsideTheOpenFileMenu)
{
    showActive();
    recordAll();
    QTest::keyClick(frame.get(), Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(ran.empty());
    // Alt+F opens the file menu through the "&F" in its title.
    QTest::keyClick(frame.get(), Qt::Key_F, Qt::AltModifier);
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(qobject_cast<QMenu *>(popup), frame->menuAction(Cmd::AppExit)->parent());
    // Sent to the popup and not to the frame, since an open menu takes the keys itself. The
    // recorder stands in for Exit, so the frame stays open.
    QTest::keyClick(popup, Qt::Key_X);
    EXPECT_EQ(ran, std::vector<int>{Cmd::AppExit});
}

// A command can be started by key, menu item or button. The enabling rule must hold for all three,
// even if an item still looks usable.
TEST_F(AppFrame, DisabledCommandRunsFromNoSource)
{
    showActive();
    bool enabled = false;
    int runs = 0;
    // The rule reads the local flag by reference, so the test can change the answer without
    // telling the frame.
    frame->commands().define(
        Cmd::TestInput, [&] { ++runs; }, [&] { return enabled; });
    frame->refreshCommandUi();
    QAction *item = frame->menuAction(Cmd::TestInput);
    QAction *button = frame->toolBarAction(Cmd::TestInput);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(button->isEnabled());

    QTest::keyClick(frame.get(), Qt::Key_F3);
    item->trigger();
    QTest::mouseClick(toolBar()->widgetForAction(button), Qt::LeftButton);
    EXPECT_EQ(runs, 0);

    // The state changes after the last refresh: the stale item must still not run it.
    enabled = true;
    // The refresh runs while the rule says yes, and the flag falls right after it. Item and button
    // now look enabled although the command is not.
    frame->refreshCommandUi();
    enabled = false;
    // Without this, the two triggers below could do nothing simply because the actions were
    // disabled, and the check would prove nothing.
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    button->trigger();
    EXPECT_EQ(runs, 0);

    enabled = true;
    // Key, item and button each run it once, which makes 3. The key comes first: a command that
    // has run brings the items up to date, as the next test shows.
    QTest::keyClick(frame.get(), Qt::Key_F3);
    item->trigger();
    QTest::mouseClick(toolBar()->widgetForAction(button), Qt::LeftButton);
    EXPECT_EQ(runs, 3);
}

// Checks when the shown state is brought up to date: on building the frame, on opening a menu and
// after a command.
TEST_F(AppFrame, StatesFollowTheRulesWhenMenusOpenAndAfterCommands)
{
    CMainFrame &f = make();
    for (int id : reachableIds()) {
        // Either lookup may give null, because some commands have just a menu item and others just
        // a button.
        if (QAction *a = f.menuAction(id)) {
            EXPECT_EQ(a->isEnabled(), f.commands().isEnabled(id)) << id;
        }
        if (QAction *a = f.toolBarAction(id)) {
            EXPECT_EQ(a->isEnabled(), f.commands().isEnabled(id)) << id;
        }
        // A command nobody has defined yet is shown but cannot be used.
        if (!f.commands().isDefined(id)) {
            EXPECT_FALSE(f.commands().isEnabled(id)) << id;
        }
    }

    bool wide = false;
    // The empty third argument means no enabling rule, and the fourth tells whether the item is
    // checked.
    f.commands().define(
        Cmd::WideBand, [&] { wide = !wide; }, {}, [&] { return wide; });
    bool stopped = false;
    f.commands().define(
        Cmd::StopContinuous, [&] { stopped = true; }, [&] { return !stopped; });
    QAction *wideItem = f.menuAction(Cmd::WideBand);
    // Emitting the signal stands for opening the menu, without having to show one.
    emit qobject_cast<QMenu *>(wideItem->parent())->aboutToShow();
    EXPECT_FALSE(wideItem->isChecked());
    EXPECT_TRUE(f.toolBarAction(Cmd::StopContinuous)->isEnabled());

    // The item must follow without its menu being opened, so a command that has run refreshes the
    // display by itself.
    EXPECT_TRUE(f.commands().execute(Cmd::WideBand));
    EXPECT_TRUE(wideItem->isChecked());
    // The command's own effect switches its rule off, and both its item and its button have to go
    // grey.
    EXPECT_TRUE(f.commands().execute(Cmd::StopContinuous));
    EXPECT_FALSE(f.toolBarAction(Cmd::StopContinuous)->isEnabled());
    EXPECT_FALSE(f.menuAction(Cmd::StopContinuous)->isEnabled());

    // A change made outside any command shows once the menu opens.
    wide = false;
    // Nothing told the frame that wide changed, so this is the first moment the item can catch up.
    emit qobject_cast<QMenu *>(wideItem->parent())->aboutToShow();
    EXPECT_FALSE(wideItem->isChecked());
}

// The order is compared with separators included, as the grouping is part of the layout.
TEST_F(AppFrame, ToolBarOrderImagesAndTips)
{
    CMainFrame &f = make();
    std::vector<int> order;
    // A separator is noted as 0, which the loop over the images then skips.
    for (QAction *a : toolBar()->actions())
        order.push_back(a->isSeparator() ? 0 : a->data().toInt());
    const std::vector<int> expected = {Cmd::FileNew,
                                       Cmd::FileOpen,
                                       Cmd::FileSaveAs,
                                       0,
                                       Cmd::TestInput,
                                       Cmd::TestOutput,
                                       Cmd::TestStart,
                                       Cmd::TestInputOutput,
                                       Cmd::TestFull,
                                       0,
                                       Cmd::StartContinuous,
                                       Cmd::StopContinuous,
                                       0,
                                       Cmd::ViewInput,
                                       Cmd::ViewOutput,
                                       Cmd::ViewStart,
                                       Cmd::ViewInputOutput,
                                       Cmd::ViewHarmonics,
                                       0,
                                       Cmd::ProductRecord,
                                       Cmd::NumberPlusOne,
                                       0,
                                       Cmd::FilePrint,
                                       Cmd::AppAbout};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(toolBar()->iconSize(), QSize(16, 15));
    EXPECT_FALSE(toolBar()->isMovable());

    std::vector<QImage> images;
    for (int id : expected) {
        if (id == 0)
            continue;
        // The size equals the bar's icon size, so the images are drawn without scaling.
        const QImage img = ToolBarImage(id);
        EXPECT_EQ(img.size(), QSize(16, 15));
        // Compared pixel by pixel with those already seen, so a picture used for two commands is
        // caught.
        for (const QImage &other : images)
            EXPECT_NE(img, other) << id << " looks like another button";
        images.push_back(img);
    }

    const struct {
        int id;
        const char *flyBy, *tip;
    } tips[] = {
        {Cmd::FileNew, "创建一个新文档", "新建"},
        {Cmd::FileOpen, "打开一个已存在的文档", "打开"},
        {Cmd::FileSaveAs, "用一新文件名存储当前文档", "另存为"},
        {Cmd::FilePrint, "打印当前文档", "打印"},
        {Cmd::AppAbout, "显示程序信息、版本号与版权", "关于"},
        {Cmd::TestFull, "测试输入特性、启动特性与输出特性", "全性能测试"},
        {Cmd::StartContinuous, "开始连续测试", "开始"},
        {Cmd::ViewInputOutput, "同时观看输入与输出的主要参数", "输入、输出报告"},
        {Cmd::NumberPlusOne, "产品编号加一", "产品编号加一"},
    };
    for (const auto &t : tips) {
        // The longer text is the status tip, for the message pane, and the shorter one is the tool
        // tip at the pointer.
        QAction *a = f.toolBarAction(t.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(t.flyBy));
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(t.tip));
    }
    // Menu items show the same fly-by text; an item without a prompt shows none.
    EXPECT_EQ(f.menuAction(Cmd::AppExit)->statusTip(), QStringLiteral("退出应用程序"));
    EXPECT_EQ(f.menuAction(Cmd::LangEnglish)->statusTip(), QStringLiteral("英文版，需要重新启动软件"));
    EXPECT_TRUE(f.menuAction(Cmd::PortCom1)->statusTip().isEmpty());
    // The input-start page has a menu item only, with its prompt.
    EXPECT_EQ(f.menuAction(Cmd::ViewInputStart)->statusTip(), QStringLiteral("观看输入启动特性报告"));
    EXPECT_EQ(f.toolBarAction(Cmd::ViewInputStart), nullptr);

    frame.reset();
    CMainFrame &en = make(true);
    EXPECT_EQ(en.menuAction(Cmd::ViewInputStart)->statusTip(),
              QStringLiteral("Show the input start characteristics page"));
    EXPECT_EQ(en.toolBarAction(Cmd::FileNew)->toolTip(), QStringLiteral("New"));
    EXPECT_EQ(en.toolBarAction(Cmd::FileNew)->statusTip(), QStringLiteral("Create a new document"));
}

// Waits up to two seconds for the message pane to show the text.
bool paneShows(CMainFrame &f, const QString &text)
{
    // The prompt may appear only after events have been handled, so the wait keeps them running
    // and returns as soon as the text matches.
    const bool shown = QTest::qWaitFor([&] { return f.messagePaneText() == text; }, 2000);
    // Reports the text actually found, which the caller's EXPECT_TRUE on a bool could not show.
    if (!shown)
        ADD_FAILURE() << "the pane shows \"" << f.messagePaneText().toStdString() << "\"";
    return shown;
}

// Hovering replaces the pane's text, and leaving must bring back the idle text and not whatever
// stood there before.
TEST_F(AppFrame, HoverShowsTheFlyByPromptThenReadyAgain)
{
    CMainFrame &f = showActive();
    EXPECT_EQ(f.messagePaneText(), QStringLiteral("就绪"));
    // An option command's text stays until the next prompt, which then ends with the idle text.
    f.commands().execute(Cmd::ThdCsa);
    // With this text in place, the ready text checked at the end has to have been set again and
    // cannot be left from the start.
    EXPECT_EQ(f.messagePaneText(), QStringLiteral("CSA方法测试总谐波。"));
    // The pointer enters and leaves a button as the window system reports it.
    QWidget *button = toolBar()->widgetForAction(f.toolBarAction(Cmd::FileOpen));
    // The event is built by hand, so the test does not depend on a real pointer. It needs the same
    // point in button, window and screen coordinates.
    QEnterEvent enter(QPointF(2, 2), button->mapTo(&f, QPointF(2, 2)), button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(paneShows(f, QStringLiteral("打开一个已存在的文档")));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_TRUE(paneShows(f, QStringLiteral("就绪")));

    // The same after a menu: its items' prompts, then the idle text once it closes.
    f.commands().execute(Cmd::ThdIec);
    EXPECT_EQ(f.messagePaneText(), QStringLiteral("IEC方法测试总谐波。"));
    auto *menu = qobject_cast<QMenu *>(f.menuAction(Cmd::FileNew)->parent());
    ASSERT_NE(menu, nullptr);
    f.menuBar()->setActiveAction(menu->menuAction());
    // The menu must be on screen before one of its items is made active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    menu->setActiveAction(f.menuAction(Cmd::FileNew));
    EXPECT_TRUE(paneShows(f, QStringLiteral("创建一个新文档")));
    menu->close();
    // Clears the title on the bar as well, so that nothing is left highlighted when the idle text
    // is awaited.
    f.menuBar()->setActiveAction(nullptr);
    EXPECT_TRUE(paneShows(f, QStringLiteral("就绪")));
}

// Needs no activation: the panes are filled as soon as the frame is built.
TEST_F(AppFrame, StatusBarPanesAndProgressWindow)
{
    CMainFrame &f = make();
    EXPECT_EQ(f.messagePaneText(), QStringLiteral("就绪"));
    // The offscreen desktop does not tell the lock states: the panes stay blank.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(f.indicatorPane(i), nullptr);
        EXPECT_TRUE(f.indicatorPane(i)->text().isEmpty());
        EXPECT_EQ(f.indicatorPane(i)->parentWidget(), f.statusBar());
    }
    EXPECT_LT(f.indicatorPane(0)->x(), f.indicatorPane(1)->x());

    QProgressBar *p = f.progressWindow();
    ASSERT_NE(p, nullptr);
    // A child of the frame and not of the status bar, so its geometry is in frame coordinates: it
    // ends at y = 550, inside the 600 high window.
    EXPECT_EQ(p->parentWidget(), &f);
    EXPECT_EQ(p->objectName(), QStringLiteral("ProgressWindow"));
    EXPECT_EQ(p->property("controlId").toInt(), 151);
    EXPECT_EQ(p->geometry(), QRect(80, 530, 250, 20));
    f.show();
    // Showing a parent also shows its children unless they were hidden explicitly, so the bar must
    // have been hidden on purpose.
    EXPECT_FALSE(p->isVisible());

    f.setMessagePaneText(QStringLiteral("通讯中..."));
    // A text set by the program stays until showReady() or another text replaces it.
    EXPECT_EQ(f.messagePaneText(), QStringLiteral("通讯中..."));
    f.showReady();
    EXPECT_EQ(f.messagePaneText(), QStringLiteral("就绪"));

    frame.reset();
    EXPECT_EQ(make(true).messagePaneText(), QStringLiteral("Ready"));
}

// Runs a command that opens a modal box and reports the box it found, after closing it.
template <typename Box>
Box *runModal(CMainFrame &f, int id, std::function<void(Box *)> inspect)
{
    // Filled in by the timer below. It stays null if no box of the type Box was open, which is how
    // the caller learns that the command opened something else.
    Box *seen = nullptr;
    // Queued before the command runs, because execute() does not return while the box is open; the
    // timer fires inside the box's own event loop. It captures locals of this function, so id must
    // be a command that opens a modal box before it returns.
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<Box *>(QApplication::activeModalWidget());
        if (seen)
            inspect(seen);
        // Closes whatever modal window is open, even one of another type. Otherwise execute()
        // would wait for ever.
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    f.commands().execute(id);
    // Meant for a check against null only: the box has been closed and may already be destroyed.
    return seen;
}

// The Chinese box is opened through its command, the English one is built directly, since only its
// text is in question.
TEST_F(AppFrame, AboutBoxShowsNameVersionAndCopyright)
{
    CMainFrame &f = showActive();
    QString version, copyright;
    EXPECT_NE(runModal<CAboutDlg>(f, Cmd::AppAbout,
                                  [&](CAboutDlg *d) {
                                      // The texts are copied while the box is still open, because
                                      // the returned pointer must not be used to read them.
                                      version = d->versionLine();
                                      copyright = d->copyrightLine();
                                  }),
              nullptr);
    EXPECT_EQ(version, QStringLiteral("Orvalt " ORVALT_VERSION " 版"));
    EXPECT_TRUE(copyright.startsWith(QStringLiteral("版权所有 (C) ")));

    frame.reset();
    make(true);
    CAboutDlg box(frame.get());
    EXPECT_EQ(box.versionLine(), QStringLiteral("Orvalt Version " ORVALT_VERSION));
}

// Chinese comes first in the loop, since the English translator cannot be taken out again within
// the test.
TEST_F(AppFrame, HelpInTheRunningLanguage)
{
    for (bool inEnglish : {false, true}) {
        frame.reset();
        make(inEnglish);
        CMainFrame &f = showActive();
        QString text;
        // The dialog blocks inside the key click further down, so reading and closing it must be
        // queued beforehand.
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<HelpDialog *>(QApplication::activeModalWidget())) {
                text = d->findChild<QTextBrowser *>()->toPlainText();
                d->close();
            }
        });
        QTest::keyClick(&f, Qt::Key_F1);
        // If no dialog came up, text is empty, and one of these two checks fails in either
        // language.
        EXPECT_EQ(text.contains(QStringLiteral("Orvalt drives")), inEnglish) << text.left(80).toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("测试主机")), !inEnglish);
        if (inEnglish) {
            // Every section has its English text: no Chinese is left but the quoted port message.
            const QString rest = QString(text).remove(QStringLiteral("通讯口可能已被其它设备使用!"));
            // The range covers the common Chinese characters. The port message is taken out first
            // because it is quoted as the program shows it.
            EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))));
        }

        // It tells only what works: every key it names reaches a command that has been built.
        for (const Accelerator &acc : Accelerators()) {
            const QString key = QKeySequence(acc.key).toString();
            // The key must not touch a letter, a digit, an underscore or a plus sign on either
            // side: F1 is not found in "Shift+F1" or in "F10". escape() keeps the "+" of "Ctrl+N"
            // from acting as a repeat sign.
            const QRegularExpression named(
                QStringLiteral("(?<![\\w+])%1(?![\\w+])").arg(QRegularExpression::escape(key)));
            if (text.contains(named)) {
                EXPECT_TRUE(f.commands().isDefined(acc.id)) << key.toStdString() << " does nothing yet";
            }
        }
        // Makes sure that the help names at least one key, so the loop above has had something to
        // check.
        EXPECT_TRUE(text.contains(QStringLiteral("F3")));
        // The port mapping and the Devices dialog.
        for (const char *word : {"COM1", "/dev/ttyS0", "/dev/ttyUSB", "--com1", "--simulate", "dialout"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
        EXPECT_TRUE(text.contains(inEnglish ? QStringLiteral("Devices...") : QStringLiteral("设备...")));
    }
}

// The prompt belongs to the mode: it appears on entering and gives way to the idle text on
// leaving, without a wait in between.
TEST_F(AppFrame, ShiftF1EntersWhatsThisModeWithItsPrompt)
{
    CMainFrame &f = showActive();
    QTest::keyClick(&f, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    EXPECT_EQ(f.messagePaneText(), QStringLiteral("选择要寻求帮助的对象"));
    // The mode applies to the whole application, so it also has to be ended for the tests that
    // follow.
    QWhatsThis::leaveWhatsThisMode();
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_EQ(f.messagePaneText(), QStringLiteral("就绪"));
}

// canClose decides whether the frame may go. Exit has to respect it just as closing the window
// would.
TEST_F(AppFrame, ExitAsksTheCloseHook)
{
    CMainFrame &f = showActive();
    int asked = 0;
    f.canClose = [&] {
        ++asked;
        return false;
    };
    // execute() reports that the command ran, not that the window closed, so it is true even when
    // the hook refuses.
    EXPECT_TRUE(f.commands().execute(Cmd::AppExit));
    EXPECT_TRUE(f.isVisible());
    f.canClose = [&] {
        ++asked;
        return true;
    };
    EXPECT_TRUE(f.commands().execute(Cmd::AppExit));
    EXPECT_FALSE(f.isVisible());
    // One question for each Exit, so the user is not asked twice about the same document.
    EXPECT_EQ(asked, 2);
}

} // namespace
