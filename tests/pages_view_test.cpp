/*
 * Exercises the view as a whole: where its controls stand, what each page shows, which page a
 * document opens on, how pages are redrawn, and which settings are read and written over its life.
 * Most tests build a view, set its record or section flags, switch pages, and compare the visible
 * tags with expectedSet or look at the canvas images. Small event filters count hides, shows and
 * paints, and a logging store notes the order of settings access. The language is a process-wide
 * flag plus an installed translator, so tests that depend on it set it before they build the view.
 */
#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "pages/PageTable.h"
#include "pages/ui/CVelkView.h"
#include "pages/ui/PageCommands.h"
#include "platform/Language.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GroupBox.h"
#include "tests/pages_fixture.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QTranslator>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// Sets the language for one scope and puts the former flag back at the end. Declare it before the
// view: the view then takes its captions in this language, and is destroyed before the translator
// goes.
struct Language {
    explicit Language(int english) : saved(g_english)
    {
        g_english = english;
        if (english) {
            // The result is kept rather than checked, so only a test that needs translated form
            // captions has to fail when the file is not found.
            loaded = translator.load(testsupport::binDir() + QStringLiteral("Orvalt_En.qm"));
            QCoreApplication::installTranslator(&translator);
        }
    }
    ~Language()
    {
        // In Chinese nothing was installed; Qt then merely returns false, so no branch is needed.
        QCoreApplication::removeTranslator(&translator);
        g_english = saved;
    }
    int saved;
    bool loaded = false;
    QTranslator translator;
};

// A widget that is neither a label nor a group box gives a null string, which would not match a
// real caption in the comparisons below.
QString captionOf(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *group = qobject_cast<QGroupBox *>(w))
        return group->title();
    return QString();
}

// The controls shown, as (tag, is a form control) pairs.
std::multiset<std::pair<int, bool>> visibleControls(const CVelkView &view)
{
    // A multiset, because tag 124 stands on two controls and a plain set would not notice if one
    // of them were missing.
    std::multiset<std::pair<int, bool>> out;
    for (const ViewControl &c : view.controls())
        if (c.widget->isVisibleTo(&view))
            out.insert({c.id, c.formControl});
    return out;
}

std::multiset<std::pair<int, bool>> formSet(std::initializer_list<int> ids)
{
    std::multiset<std::pair<int, bool>> out;
    for (int id : ids)
        out.insert({id, true});
    return out;
}

// The tags a page must show, written out by hand so that the page table is not checked against
// itself. Output and start share one set.
std::multiset<std::pair<int, bool>> expectedSet(int page)
{
    switch (page) {
    case PageInput:
        return formSet({1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1005, 1009, 1000, 1001, 1002, 1003,
                        1004, 1006, 1007, 1018, 1008});
    case PageOutput:
    case PageStart: return formSet({101, 102, 103, 104, 105, 106, 107, 108});
    case PageInputStart: return formSet({1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1024, 1033});
    case PageInputOutput: {
        std::multiset<std::pair<int, bool>> s;
        // Every created control but the harmonics pair; there is no 112, 124 tags two, and 150
        // and 151 hold the THD tags.
        for (int id = 109; id <= 147; ++id)
            if (id != 112)
                s.insert({id, false});
        s.insert({124, false});
        s.insert({150, false});
        s.insert({151, false});
        return s;
    }
    case PageHarmonics: return {{148, false}, {149, false}};
    // PageNone ends here: with no page chosen, no control may be visible.
    default: return {};
    }
}

// Counts the hide and show events of the widgets it watches.
class HideCounter : public QObject {
public:
    // Both counts start at zero and are not reset, so a test installs the filter only after the
    // set-up whose events it does not want counted.
    int hides = 0;
    int shows = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        if (event->type() == QEvent::Show)
            ++shows;
        // False passes the event on, so the watched widget behaves as it would without the filter.
        return false;
    }
};

// A store that notes every read and write, in order, as "read Section/Key" or "write Section/Key".
class LoggingStore : public MemorySettingsStore {
public:
    // Holds accesses in call order; a test clears it between the phases it wants to tell apart.
    QStringList log;
    QString readText(const QString &section, const QString &key, const QString &def) override
    {
        note(QStringLiteral("read "), section, key);
        return MemorySettingsStore::readText(section, key, def);
    }
    // The access is noted first and the guard set afterwards. In the other order the depth would
    // already be 1 and the read would go unlogged.
    int readInt(const QString &section, const QString &key, int def) override
    {
        note(QStringLiteral("read "), section, key);
        const Nested nested(*this);
        return MemorySettingsStore::readInt(section, key, def);
    }
    void writeText(const QString &section, const QString &key, const QString &value) override
    {
        note(QStringLiteral("write "), section, key);
        MemorySettingsStore::writeText(section, key, value);
    }
    void writeInt(const QString &section, const QString &key, int value) override
    {
        note(QStringLiteral("write "), section, key);
        const Nested nested(*this);
        MemorySettingsStore::writeInt(section, key, value);
    }

private:
    // The integer calls of the memory store may go through its text calls; one access is one entry.
    struct Nested {
        // Raises the depth for as long as the base call runs; the destructor lowers it again on
        // return, so the next outer access is logged.
        explicit Nested(LoggingStore &s) : store(s) { ++store.depth; }
        ~Nested() { --store.depth; }
        LoggingStore &store;
    };
    // Logs only at depth 0. If the base readInt calls the overridden readText, that inner call
    // arrives with depth 1 and adds no second entry.
    void note(const QString &what, const QString &section, const QString &key)
    {
        if (depth == 0)
            log << what + section + QLatin1Char('/') + key;
    }
    int depth = 0;
};

using pagesfixture::HasColor;

} // namespace

// Pins the places, kinds and captions of a sample of controls, in Chinese, where the captions are
// those written in the source.
TEST(ViewLayout, FormControlsAtTheirPlacesWithExactCaptions)
{
    Language lang(0);
    CVelkView view;
    int form = 0, created = 0;
    for (const ViewControl &c : view.controls())
        ++(c.formControl ? form : created);
    // The 37 form controls are 19 of the input page, 8 shared by output and start, and 10 of the
    // input start page. The 43 created ones are the 41 of the summary page and the harmonics pair.
    EXPECT_EQ(form, 37);
    EXPECT_EQ(created, 43);

    struct Case {
        int id;
        QRect rect;
        const char *caption;
    };
    const Case cases[] = {
        {1012, {271, 10, 123, 25}, "  功    率"},           {1013, {399, 10, 123, 25}, "  功率因数"},
        {1014, {517, 10, 123, 25}, "   频   率"},           {1018, {670, 10, 123, 25}, "频带宽度"},
        {1015, {10, 70, 770, 205}, "电压和电流波形"},       {1017, {410, 280, 150, 25}, "电流频谱"},
        {1033, {10, 480, 200, 25}, "输入启动电压电流波形"},
    };
    for (const Case &c : cases) {
        QWidget *w = view.captionControl(c.id);
        // The lines below use the pointer, so a missing control has to end the test here.
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_EQ(w->geometry(), c.rect) << c.id;
        EXPECT_EQ(captionOf(w), QString::fromUtf8(c.caption)) << c.id;
    }
    struct Area {
        int id;
        QRect rect;
        CanvasKind kind;
    };
    const Area areas[] = {
        {1004, {527, 35, 113, 30}, CanvasKind::ValueBox},
        {1005, {15, 100, 440, 170}, CanvasKind::DrawingArea},
        {1009, {460, 85, 310, 180}, CanvasKind::TextArea},
        {1007, {400, 305, 380, 180}, CanvasKind::DrawingArea},
        {101, {10, 2, 440, 121}, CanvasKind::DrawingArea},
        {108, {460, 368, 320, 120}, CanvasKind::EdgedArea},
        {1031, {450, 40, 120, 25}, CanvasKind::ValueBox},
        {1024, {10, 70, 760, 400}, CanvasKind::DrawingArea},
        {124, {30, 285, 100, 30}, CanvasKind::ThinValueBox},
        {148, {10, 52, 770, 438}, CanvasKind::PlotWindow},
    };
    for (const Area &a : areas) {
        // Canvases and captions are looked up by separate calls because a tag may name one of
        // each: 124 is a value box here and a label in the next test.
        Canvas *canvas = view.canvas(a.id);
        ASSERT_NE(canvas, nullptr) << a.id;
        EXPECT_EQ(canvas->geometry(), a.rect) << a.id;
        EXPECT_EQ(canvas->kind(), a.kind) << a.id;
    }
    // Only the drawing areas and plot windows are white.
    for (int id : {1005, 1024, 1006, 1007, 101, 102, 103, 104, 109, 110, 111, 148})
        EXPECT_TRUE(view.canvas(id)->whiteBackground()) << id;
    for (int id : {1000, 1009, 105, 1029, 115, 149})
        EXPECT_FALSE(view.canvas(id)->whiteBackground()) << id;

    // QFontInfo reports the font really in use, not the one asked for. A machine without the first
    // family may substitute another CJK font, and that is accepted.
    const QFontInfo font(view.captionControl(1010)->font());
    EXPECT_TRUE(font.family() == QStringLiteral("宋体") || font.family().contains(QStringLiteral("CJK")))
        << font.family().toStdString();
    EXPECT_EQ(view.captionControl(1010)->font().pointSize(), 12);
}

// Some created controls have a place of their own in each language, others differ only in caption,
// so both are listed per language. Label 124, for example, starts at x 478 in English and at 445
// in Chinese.
TEST(ViewLayout, CreatedControlsByLanguage)
{
    struct Case {
        int id;
        QRect english, chinese;
        const char *englishCaption, *chineseCaption;
    };
    const Case cases[] = {
        {124, {478, 30, 105, 20}, {445, 30, 105, 20}, "Vrms", "电压有效值"},
        {126, {591, 30, 74, 20}, {560, 30, 105, 20}, "   Vp", "    电压峰值"},
        {130, {445, 150, 105, 20}, {445, 150, 105, 20}, "        Power", "      功     率"},
        {145, {694, 260, 84, 20}, {658, 260, 120, 20}, "Alcf", "灯电流波峰比"},
        {133, {55, 260, 75, 20}, {30, 260, 100, 20}, "  Vlrms", "   灯管电压"},
        {114, {20, 230, 760, 255}, {20, 230, 760, 255}, "Steady State Characteristics", "稳态特性"},
    };
    for (int english : {0, 1}) {
        Language lang(english);
        // A new view for each language, built after the flag is set, so that neither places nor
        // captions carry over from the pass before.
        CVelkView view;
        for (const Case &c : cases) {
            QWidget *w = view.captionControl(c.id);
            ASSERT_NE(w, nullptr) << c.id;
            EXPECT_EQ(w->geometry(), english ? c.english : c.chinese) << c.id;
            EXPECT_EQ(captionOf(w), QString::fromUtf8(english ? c.englishCaption : c.chineseCaption)) << c.id;
        }
        // The value boxes stand in the same place in both forms.
        EXPECT_EQ(view.canvas(115)->geometry(), QRect(445, 55, 105, 25));
    }
}

TEST(ViewLayout, EnglishFormCaptionsComeFromTheResourceSet)
{
    Language lang(1);
    // Checked first, since without the translations every caption below would fail and hide the
    // real cause.
    ASSERT_TRUE(lang.loaded) << "Orvalt_En.qm is built beside the program";
    CVelkView view;
    EXPECT_EQ(captionOf(view.captionControl(1012)), QStringLiteral("  Power"));
    EXPECT_EQ(captionOf(view.captionControl(1014)), QStringLiteral("   Frequency"));
    EXPECT_EQ(captionOf(view.captionControl(1015)), QStringLiteral("Voltage and Current Waveforms"));
    EXPECT_EQ(captionOf(view.captionControl(1033)), QStringLiteral("Input Start Waveforms"));
}

// Measures the captions with the fonts really in use, so a longer translation or a changed font
// shows up here as a failure. Each page is switched to and drawn in turn, with a filled record.
TEST(ViewLayout, EveryCaptionReadsWholeInsideItsControlInBothLanguages)
{
    for (int english : {0, 1}) {
        Language lang(english);
        CVelkView view;
        view.state().record = *pagesfixture::HealthyBallastRecord();
        for (const PageRow &row : PageTable()) {
            // Drawn, so that captions a page sets (the summary page's group) are checked too.
            view.SwitchToPage(row.page);
            view.OnDraw();
            std::vector<const ViewControl *> shown;
            // Picks controls by tag from the page's row, so both controls tagged 124 are taken
            // when the page lists that tag.
            for (const ViewControl &c : view.controls())
                if (std::find(row.controls.begin(), row.controls.end(), c.id) != row.controls.end())
                    shown.push_back(&c);
            for (const ViewControl *c : shown) {
                SCOPED_TRACE("page " + std::to_string(row.page) + " control " + std::to_string(c->id) +
                             " english " + std::to_string(english));
                const QFontMetrics fm(c->widget->font());
                if (auto *label = qobject_cast<QLabel *>(c->widget)) {
                    // Neither the end of a caption nor its descenders are cut off.
                    EXPECT_LE(fm.horizontalAdvance(label->text()), label->width())
                        << label->text().toStdString();
                    EXPECT_LE(fm.height(), label->height()) << label->text().toStdString();
                }
                auto *group = qobject_cast<GroupBox *>(c->widget);
                // A control laid out as a group box has to be the platform's own class, as the
                // title and frame positions used below come from it.
                if (c->kind == ControlKind::GroupBox) {
                    ASSERT_NE(group, nullptr);
                }
                if (!group)
                    continue;
                const QRect box = group->geometry();
                // The title rectangle is in the group's own coordinates; moving it by the group's
                // corner makes it comparable with the geometry of the other controls.
                const QRect title = group->titleRect().translated(box.topLeft());
                EXPECT_LE(title.right(), box.right());
                // What the group holds lies inside its frame and clear of its title.
                for (const ViewControl *other : shown) {
                    const QRect r = other->widget->geometry();
                    // Only controls wholly inside the frame count as held by it. Group 1015 at
                    // (10, 70), 770 by 205, contains area 1005 at (15, 100), 440 by 170, so the
                    // area's top, 100, must be greater than 70 plus the frame's top offset.
                    if (other == c || !box.contains(r))
                        continue;
                    EXPECT_GT(r.top(), box.top() + group->frameTop()) << other->id;
                    EXPECT_FALSE(r.intersects(title)) << other->id;
                }
            }
        }
    }
}

// Switches one view through all the pages, so controls left over from the page before would show
// up as extra tags.
TEST(ViewPages, EachPageShowsExactlyItsControlSet)
{
    CVelkView view;
    EXPECT_TRUE(visibleControls(view).empty());
    // Input and harmonics come round again to test going back to a page already seen, and PageNone
    // at the end must leave nothing visible.
    const int order[] = {PageInput,     PageOutput, PageStart,     PageInputStart, PageInputOutput,
                         PageHarmonics, PageInput,  PageHarmonics, PageNone};
    for (int page : order) {
        view.SwitchToPage(page);
        EXPECT_EQ(view.state().displayPage, page);
        EXPECT_EQ(visibleControls(view), expectedSet(page)) << page;
    }
    // The 39 controls of the form's summary page and the two tags.
    EXPECT_EQ(expectedSet(PageInputOutput).size(), 41u);
}

TEST(ViewPages, OutputAndStartShareTheirAreasWithoutHidingThem)
{
    CVelkView view;
    view.resize(790, 510);
    // The view has to be on screen, as the counter relies on hide events that Qt sends when a
    // shown widget is hidden.
    view.show();
    // Declared after the view and so destroyed first; Qt drops a destroyed filter by itself, and
    // the view's teardown is not counted.
    HideCounter counter;
    view.SwitchToPage(PageOutput);
    for (int id = 101; id <= 108; ++id)
        view.canvas(id)->installEventFilter(&counter);
    view.SwitchToPage(PageStart);
    // The repeated switch covers a page that is already shown, besides the change between two
    // pages with the same areas.
    view.SwitchToPage(PageStart);
    view.SwitchToPage(PageOutput);
    EXPECT_EQ(counter.hides, 0);
    EXPECT_EQ(visibleControls(view), expectedSet(PageOutput));
    view.SwitchToPage(PageInput);
    // One hide for each of the canvases 101 to 108, which also proves that the counter was really
    // watching when it read zero above.
    EXPECT_EQ(counter.hides, 8);
}

TEST(ViewPages, ThePageAlreadyShownIsRedrawnWithoutHidingOrShowingAnything)
{
    // Two roads to the same page: its page command (drawn by the repaint it asks for) and a test
    // that has just finished (switch, then draw at once).
    for (bool byCommand : {true, false}) {
        SCOPED_TRACE(byCommand ? "page command" : "test command");
        CVelkView view;
        CommandTable table;
        DefinePageCommands(table, view);
        view.state().record = *pagesfixture::HealthyBallastRecord();
        view.resize(790, 510);
        view.show();
        view.SwitchToPage(PageInput);
        view.OnDraw();
        // Kept to compare with the image after the change below. Without a changed value, a page
        // that was not redrawn could not be told from one that was.
        const QImage before = view.canvas(1001)->image();
        HideCounter counter;
        for (const ViewControl &c : view.controls())
            c.widget->installEventFilter(&counter);

        view.state().record.Arms = 0.5f;
        if (byCommand) {
            ASSERT_TRUE(table.execute(Cmd::ViewInput));
            // Rendering the view runs its paint handler, which does the drawing the command asked
            // for.
            view.grab();
        } else {
            // The road of a finished test: the switch alone does not stand for the drawing, so
            // both calls are made, in this order.
            view.testHost().switchToPage(PageInput);
            view.testHost().drawPage(PageInput);
        }
        EXPECT_EQ(counter.hides, 0);
        EXPECT_EQ(counter.shows, 0);
        EXPECT_EQ(view.state().displayPage, PageInput);
        EXPECT_EQ(visibleControls(view), expectedSet(PageInput));
        EXPECT_NE(view.canvas(1001)->image(), before);
    }
}

// Notes which watched controls were painted.
class PaintNotes : public QObject {
public:
    // A set, since it matters only whether a widget was painted, not how often.
    std::set<QObject *> painted;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted.insert(watched);
        return false;
    }
};

TEST(ViewPages, ATestsPageIsOnTheScreenWhenItHasBeenDrawn)
{
    // The page a test has just switched to is painted before the test goes on, its controls
    // shown for the first time included, and they take no second paint afterwards.
    for (bool firstShow : {true, false}) {
        SCOPED_TRACE(firstShow ? "first show" : "shown before");
        CVelkView view;
        view.state().record = *pagesfixture::HealthyBallastRecord();
        view.resize(790, 510);
        view.show();
        if (!firstShow) {
            view.SwitchToPage(PageInput);
            view.OnDraw();
        }
        // The condition is never true, so this just lets the event loop run up to its limit.
        // Paints still waiting from the set-up are thereby handled before the filter is installed.
        testsupport::processEventsUntil([] { return false; }, 50);
        PaintNotes notes;
        std::set<QObject *> pageControls;
        for (const ViewControl &c : view.controls()) {
            const auto &ids = FindPage(PageInput)->controls;
            if (std::find(ids.begin(), ids.end(), c.id) != ids.end()) {
                c.widget->installEventFilter(&notes);
                pageControls.insert(c.widget);
            }
        }

        // From here to the checks no events are processed by the test itself, so any paint noted
        // must have happened inside the two host calls.
        view.state().record.Arms = 0.5f;
        view.testHost().switchToPage(PageInput);
        view.testHost().drawPage(PageInput);
        // The canvases were drawn anew; the captions need a paint only when they were not shown.
        for (QObject *w : pageControls) {
            if (firstShow || qobject_cast<Canvas *>(w)) {
                EXPECT_TRUE(notes.painted.count(w)) << w->objectName().toStdString();
            }
        }

        // Starts a second phase: after the notes are cleared, a paint still waiting in the event
        // loop would be recorded and fail the test.
        notes.painted.clear();
        testsupport::processEventsUntil([] { return false; }, 50);
        EXPECT_TRUE(notes.painted.empty()) << notes.painted.size() << " controls painted again";
    }
}

// Follows the settings through one life of the view: the constructor reads them and the destructor
// writes them. The store is installed before the view is built and taken away only after the view
// is gone, because both ends use it.
TEST(ViewLifecycle, StoredSettingsAreReadAtTheStartAndWrittenAtTheEndInOrder)
{
    LoggingStore store;
    setSettingsStore(&store);
    const QStringList ini = {QStringLiteral("Communication Port"),
                             QStringLiteral("Manufacturer"),
                             QStringLiteral("Type"),
                             QStringLiteral("Number"),
                             QStringLiteral("Operator"),
                             QStringLiteral("Temperature"),
                             QStringLiteral("Humidity")};
    QStringList expected = {QStringLiteral("read Save/CalHarm"), QStringLiteral("read Save/ShowMAW")};
    for (const QString &key : ini)
        expected << QStringLiteral("read INI/") + key;
    {
        // The inner scope ends the view's life at a known point, so that its writes are in the log
        // when the second comparison is made.
        CVelkView view;
        // Joined into one string, so a failure prints both sequences whole and a wrong order can
        // be seen.
        EXPECT_EQ(store.log.join(QLatin1Char('|')).toStdString(),
                  expected.join(QLatin1Char('|')).toStdString());
        // Drops the reads, leaving only what the destructor writes.
        store.log.clear();
    }
    // The window's keys go first, then the view's, in the section spelling each one uses.
    expected.clear();
    for (const QString &key : ini)
        expected << QStringLiteral("write INI/") + key;
    expected << QStringLiteral("write save/CalHarm") << QStringLiteral("write save/ShowMAW");
    EXPECT_EQ(store.log.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    setSettingsStore(nullptr);
}

// The flags are bits: 1 goes with input, 2 with start, 4 with output and 8 with input start. Input
// and output together give the summary page (5 and 7), either of them wins over start (3 and 6),
// start is chosen only without them (2), and 8 alone opens no page.
TEST(ViewPages, PageChosenForADocumentBySectionFlags)
{
    struct Case {
        std::uint8_t flags;
        int page;
    };
    const Case cases[] = {{0, PageNone},   {1, PageInput},       {2, PageStart},
                          {3, PageInput},  {4, PageOutput},      {5, PageInputOutput},
                          {6, PageOutput}, {7, PageInputOutput}, {8, PageNone}};
    CVelkView view;
    // One view serves every document in turn.
    for (const Case &c : cases) {
        view.state().record.sectionFlags = c.flags;
        // 17 is a marker set anew for each case, so that a cursor moved by the update can be
        // noticed.
        view.state().cursorIndex = 17;
        view.OnInitialUpdate();
        EXPECT_EQ(view.state().displayPage, c.page) << int(c.flags);
        EXPECT_EQ(visibleControls(view), expectedSet(c.page)) << int(c.flags);
        // Only the start page's choice and the drawing of the input page move the cursor.
        if (c.page != PageStart && c.page != PageInput) {
            EXPECT_EQ(view.state().cursorIndex, 17) << int(c.flags);
        }
    }
}

// The index is the time multiplied by 100 and cut toward zero, so 0.25 gives 25 and -0.287 gives
// -28. NaN and infinity give 0, while a finite time that is far too large stops at 1000000; the
// two cases must stay apart.
TEST(ViewPages, StartOnlyDocumentPutsTheCursorOnTheLampCurrentPeak)
{
    struct Case {
        float time;
        int index;
    };
    // The single-precision time is multiplied out and truncated: 4.99 is stored as 4.9899998.
    const Case cases[] = {{0.25f, 25},        {1.37f, 137},  {4.99f, 498},   {0.0f, 0},
                          {std::nanf(""), 0}, {INFINITY, 0}, {-0.287f, -28}, {3.4e38f, 1000000}};
    for (const Case &c : cases) {
        // A new view per case, so an index left by the case before cannot pass for a result.
        CVelkView view;
        view.state().record.sectionFlags = SectionStart;
        view.state().record.startAlPeakTime = c.time;
        view.OnInitialUpdate();
        EXPECT_EQ(view.state().cursorIndex, c.index) << c.time;
    }
}

TEST(ViewPages, PageCommandsFollowTheSections)
{
    CVelkView view;
    CommandTable table;
    DefinePageCommands(table, view);
    // The commands, the pages below and the enabled flags of each case run in parallel: index i
    // means the same command in all three, so they must be changed together.
    const int commands[] = {Cmd::ViewInput,  Cmd::ViewHarmonics,   Cmd::ViewStart,
                            Cmd::ViewOutput, Cmd::ViewInputOutput, Cmd::ViewInputStart};
    const int pages[] = {PageInput, PageHarmonics, PageStart, PageOutput, PageInputOutput, PageInputStart};
    struct Case {
        std::uint8_t flags;
        bool enabled[6];
    };
    // Input and harmonics need bit 1, start bit 2, output bit 4 and input start bit 8. The summary
    // page needs both 1 and 4, so it is enabled for 5 and 15 but not for 1 or 4.
    const Case cases[] = {
        {0, {false, false, false, false, false, false}}, {1, {true, true, false, false, false, false}},
        {2, {false, false, true, false, false, false}},  {4, {false, false, false, true, false, false}},
        {5, {true, true, false, true, true, false}},     {8, {false, false, false, false, false, true}},
        {15, {true, true, true, true, true, true}},
    };
    for (const Case &c : cases) {
        // The table was defined once, before this change, so it has to look at the record's
        // current flags whenever it is asked.
        view.state().record.sectionFlags = c.flags;
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(commands[i]));
            EXPECT_EQ(table.isEnabled(commands[i]), c.enabled[i]);
            EXPECT_FALSE(table.isChecked(commands[i]));
            // Puts the view back to no page and hides the controls by hand. Otherwise what the
            // previous command left visible could satisfy the checks for this one.
            view.state().displayPage = PageNone;
            for (const ViewControl &ctl : view.controls())
                ctl.widget->hide();
            // A disabled command must report false and leave the page as it was, at PageNone.
            EXPECT_EQ(table.execute(commands[i]), c.enabled[i]);
            EXPECT_EQ(view.state().displayPage, c.enabled[i] ? pages[i] : PageNone);
            if (c.enabled[i]) {
                EXPECT_EQ(visibleControls(view), expectedSet(pages[i]));
            }
        }
    }
}

// Follows drawing through the canvases: none without a page, the input page on a repaint, and no
// loss of its image when another page is drawn.
TEST(ViewPages, RedrawingDrawsTheCurrentPageIntoItsCanvases)
{
    Language lang(0);
    CVelkView view;
    auto healthy = pagesfixture::HealthyBallastRecord();
    view.state().record = *healthy;
    view.resize(790, 510);
    view.show();
    const QColor teal(0, 128, 128);
    // Taken before any page is chosen, as the state that a draw without a page must leave
    // untouched.
    const QImage before = view.canvas(1005)->image();

    // Nothing is drawn while no page is chosen.
    view.OnDraw();
    EXPECT_EQ(view.canvas(1005)->image(), before);

    view.SwitchToPage(PageInput);
    view.InvalidateView();
    // Rendering the view runs its paint handler, as a repaint on screen would.
    view.grab();
    EXPECT_TRUE(HasColor(view.canvas(1005)->image(), teal));
    // Drawing the input page also places the cursor; 64 is the index it gets for this record.
    EXPECT_EQ(view.state().cursorIndex, 64);

    // Another page leaves the input canvases as they were.
    view.SwitchToPage(PageOutput);
    view.OnDraw();
    EXPECT_TRUE(HasColor(view.canvas(1005)->image(), teal));
}

TEST(ViewPages, InputPageRendering)
{
    // A picture of the page for a person to look at, in both languages.
    auto healthy = pagesfixture::HealthyBallastRecord();
    for (int english : {0, 1}) {
        Language lang(english);
        CVelkView view;
        view.state().record = *healthy;
        view.resize(790, 510);
        view.show();
        view.SwitchToPage(PageInput);
        view.OnDraw();
        const QImage shot = view.grab().toImage();
        // Each language has its own file name, so the second picture does not overwrite the first.
        const QString path = testsupport::outputDir() + (english ? QStringLiteral("input_page_en.png")
                                                                 : QStringLiteral("input_page_zh.png"));
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        // Purple in canvas 1007 and red in 1000 show that the page was really drawn, which a
        // successfully saved picture alone would not.
        EXPECT_TRUE(HasColor(view.canvas(1007)->image(), QColor(128, 0, 128)));
        EXPECT_TRUE(HasColor(view.canvas(1000)->image(), QColor(255, 0, 0)));
    }
}
