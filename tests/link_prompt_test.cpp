// The operator prompt: its two-line layout and the window in the view.
#include "link/PromptText.h"
#include "link/ui/PromptWindow.h"
#include "link/ui/QtLinkUi.h"
#include "platform/Language.h"
#include "platform/TextCodec.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

// Lengths count in code-page bytes, two for a Chinese character. Up to 15 bytes stay on one line;
// a longer text splits after half its bytes plus one. "Please turn    off the lamp!" has 28 bytes,
// so the first line takes 14 + 1 = 15.
TEST(PromptLayout, LinesOfTheStartPrompts)
{
    struct Case {
        const char *text;
        const char *line1;
        const char *line2;
        // Start of the first line. x is 150 less 5 for each byte of that line: 22 bytes give 40, 9
        // bytes give 105, and an empty text gives 150. y is 50 for a single line and 35 for two.
        int x, y;
    };
    const Case cases[] = {
        {"为确保被测灯处于冷态后进行测试,请将灯熄灭!", "为确保被测灯处于冷态后", "进行测试,请将灯熄灭!", 40,
         35},
        {"确保被测灯处于冷态后,请按下负载开关,将灯点燃!", "确保被测灯处于冷态后,请", "按下负载开关,将灯点燃!",
         35, 35},
        {"Please turn off       the lamp!", "Please turn off ", "      the lamp!", 70, 35},
        {"While the lamp is ok,    Please turn on the lamp!", "While the lamp is ok,    ",
         "Please turn on the lamp!", 25, 35},
        {"请断开负载开关!", "请断开负载开关!", "", 75, 50},
        {"请连接负载开关!", "请连接负载开关!", "", 75, 50},
        {"Please turn    off the lamp!", "Please turn    ", "off the lamp!", 75, 35},
        {"Please turn     on the lamp!", "Please turn    ", " on the lamp!", 75, 35},
        // 15 bytes stay on one line; 16 split 9 + 7.
        {"abcdefghijklmno", "abcdefghijklmno", "", 75, 50},
        {"abcdefghijklmnop", "abcdefghi", "jklmnop", 105, 35},
        {"", "", "", 150, 50},
        // A split that would fall inside a two-byte character moves to the character's end.
        {"ab灯灯灯灯灯灯灯", "ab灯灯灯灯", "灯灯灯", 100, 35},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const PromptLayout l = layoutPromptText(QString::fromUtf8(c.text));
        EXPECT_EQ(l.line1, QString::fromUtf8(c.line1));
        EXPECT_EQ(l.line2, QString::fromUtf8(c.line2));
        EXPECT_EQ(l.x, c.x);
        EXPECT_EQ(l.y, c.y);
    }
}

TEST(PromptLayout, CharactersOutsideTheCodePageAreNeverTorn)
{
    // A character outside the basic plane is one surrogate pair and four code-page bytes.
    const QString text = QString::fromUtf8("abcdefgh😀ijklmnop");
    // The text has 8 + 4 + 8 = 20 bytes, so the split would come after byte 11, inside the four
    // bytes of the emoji. It moves on to byte 12, the end of the character.
    const PromptLayout l = layoutPromptText(text);
    // Joined again, the lines must give the whole text, so the split neither drops nor repeats a
    // character.
    EXPECT_EQ(l.line1 + l.line2, text);
    EXPECT_FALSE(l.line1.endsWith(QChar(0xD83D)));
    EXPECT_EQ(l.line1, QString::fromUtf8("abcdefgh😀"));
    EXPECT_EQ(TextCodec::gbkLength(l.line1), 12);
}

// The widgets made in SetUp are children of the frame and go with it, so TearDown has just the
// language to reset. The frame is shown and its events processed first, because the tests measure
// real positions.
class PromptWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_english = 1;
        frame.resize(800, 600);
        view = new QWidget(&frame);
        frame.setCentralWidget(view);
        progress = new QProgressBar(&frame);
        progress->hide();
        // This permanent label takes the place of the indicators at the right of the status bar.
        // The progress tests check that pane 0 ends before it.
        frame.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("NUM"), &frame));
        frame.show();
        QApplication::processEvents();
    }
    void TearDown() override { g_english = 0; }

    QMainWindow frame;
    QWidget *view = nullptr;
    QProgressBar *progress = nullptr;
};

TEST_F(PromptWindowTest, CentredCaptionedAndBlendingIn)
{
    // The view's pages draw in fonts of their own; the prompt keeps the default one.
    QFont pageFont(QStringLiteral("Serif"), 19);
    // A child widget normally inherits its parent's font, so this odd font would show up in the
    // prompt if the window did not set its own.
    view->setFont(pageFont);
    QtLinkUi ui(view, frame.statusBar(), progress);
    ui.setPromptText(QStringLiteral("Please turn off       the lamp!"));
    ui.showPrompt();
    PromptWindow *w = ui.promptWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), view);
    EXPECT_EQ(w->size(), QSize(300, 150));
    EXPECT_TRUE(w->isVisible());
    const QRect client = view->rect();
    // 150 and 75 are half of the window's 300 by 150, which puts its middle on the middle of the
    // view.
    EXPECT_EQ(w->pos(), QPoint(client.width() / 2 - 150, client.height() / 2 - 75));
    EXPECT_EQ(w->font(), QApplication::font());
    EXPECT_EQ(w->caption(), QStringLiteral("ready"));
    // The window is not rebuilt between these checks, so the caption has to follow the language at
    // the time of the call.
    g_english = 0;
    EXPECT_EQ(w->caption(), QStringLiteral("启动准备"));
    g_english = 1;

    const QImage image = w->renderClient();
    // The point (5, 5) lies above and to the left of the text, which starts at x = 70 and y = 35
    // for this prompt, so it samples the plain background.
    const QColor background = image.pixelColor(5, 5);
    // The text cells are painted in the window's own colour, and the text itself is there.
    const PromptLayout l = w->layout();
    EXPECT_EQ(l.line1, QStringLiteral("Please turn off "));
    // Counts the pixels that differ from the background in the 50 rows from the first line down.
    // The low threshold shows that text was drawn without depending on the font's exact shapes.
    int textPixels = 0;
    for (int y = l.y; y < l.y + 50 && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c != background)
                ++textPixels;
        }
    EXPECT_GT(textPixels, 50);
    EXPECT_EQ(image.pixelColor(l.x + 1, l.y + 1), background) << "opaque text background matches (5, 5)";

    // For a person to look at: the prompt over its view, in Chinese.
    g_english = 0;
    ui.setPromptText(QStringLiteral("为确保被测灯处于冷态后进行测试,请将灯熄灭!"));
    ui.repaintPrompt();
    EXPECT_TRUE(frame.grab().save(testsupport::outputDir() + QStringLiteral("link_prompt.png")));
    g_english = 1;
}

TEST_F(PromptWindowTest, ShowRepaintRemoveLifecycle)
{
    QtLinkUi ui(view, frame.statusBar(), progress);
    ui.setPromptText(QStringLiteral("first"));
    ui.showPrompt();
    // A QPointer turns null when its object is destroyed, which is how the test sees below that
    // removePrompt() really deletes the window.
    QPointer<PromptWindow> first = ui.promptWindow();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor) << "the operator is asked to act";
    ui.setPromptText(QStringLiteral("second text, long enough"));
    ui.showPrompt();
    EXPECT_EQ(ui.promptWindow(), first.data()) << "a second show leaves the window in place";
    ui.repaintPrompt();
    EXPECT_EQ(first->layout().line1 + first->layout().line2, QStringLiteral("second text, long enough"));
    ui.removePrompt();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(ui.promptWindow(), nullptr);
    // Two shows and one removal must leave no override cursor behind, or the arrow would stay on
    // for the rest of the program.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Removing a prompt that is already gone must do nothing and must not stop the next show from
    // creating a window.
    ui.removePrompt();
    ui.showPrompt();
    ASSERT_NE(ui.promptWindow(), nullptr);
    EXPECT_NE(ui.promptWindow(), first.data());
}

// The button and the Esc key must end in the same cancel request. Each turn has its own QtLinkUi
// and transaction, and the check before the key or click shows that no request is left over from
// the turn before.
TEST_F(PromptWindowTest, CancelButtonAndEscape)
{
    for (bool useEscape : {false, true}) {
        QtLinkUi ui(view, frame.statusBar(), progress);
        ui.beginTransaction();
        ui.setPromptText(QStringLiteral("Please turn    off the lamp!"));
        ui.showPrompt();
        EXPECT_FALSE(ui.cancelRequested());
        if (useEscape) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(ui.promptWindow()->cancelButton(), &press);
        } else {
            ui.promptWindow()->cancelButton()->click();
        }
        EXPECT_TRUE(ui.cancelRequested());
        ui.endTransaction();
    }
}

TEST_F(PromptWindowTest, ProgressSitsOverTheStatusPane)
{
    QtLinkUi ui(view, frame.statusBar(), progress);
    ui.placeProgress();
    // The numbers make the tenth step land exactly on the end: 5 + 10 × 103 = 1035. The eleventh
    // would pass it and wraps to 0.
    ui.setProgressRange(0, 1035);
    ui.setProgressStep(103);
    ui.setProgressPosition(5);
    ui.showProgress(true);
    // The bar and the pane are compared in screen coordinates, since their own positions may refer
    // to different parents.
    const QRect bar(progress->mapToGlobal(QPoint(0, 0)), progress->size());
    const QRect pane = ui.statusPaneRect();
    EXPECT_EQ(bar.left(), pane.left() + 80);
    EXPECT_EQ(bar.right(), pane.right() - 20);
    EXPECT_TRUE(pane.contains(bar)) << "inside the status bar's first pane";
    QLabel *indicator = frame.statusBar()->findChild<QLabel *>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_LT(pane.right(), indicator->mapToGlobal(QPoint(0, 0)).x())
        << "the indicators are not part of pane 0";
    EXPECT_GT(pane.width(), 600);
    for (int i = 0; i < 10; ++i)
        ui.stepProgress();
    EXPECT_EQ(progress->value(), 1035);
    ui.stepProgress();
    EXPECT_EQ(progress->value(), 0) << "stepping past the end starts over";
    ui.showProgress(false);
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(PromptWindowTest, ProgressStartsAfterTheStatusTextInEitherLanguage)
{
    QtLinkUi ui(view, frame.statusBar(), progress);
    QStatusBar *bar = frame.statusBar();
    for (const char *text : {"通讯中...", "Communicating...", "Communicating with the mainframe..."}) {
        SCOPED_TRACE(text);
        ui.setStatusText(QString::fromUtf8(text));
        // The picture is taken while the bar is hidden, so the ink found is that of the text and
        // not of the bar.
        const QImage shot = bar->grab().toImage();
        const QRect pane = ui.statusPaneRect();
        // The search is limited to the pane's width, which keeps the "NUM" label out of the
        // result.
        const int textRight = testsupport::rightmostInk(shot, pane.width());
        // Without this check a status bar that drew nothing would let the comparison with the
        // bar's left edge pass.
        ASSERT_GT(textRight, 20) << "the text is drawn";
        ui.placeProgress();
        ui.showProgress(true);
        const int barLeft = bar->mapFromGlobal(progress->mapToGlobal(QPoint(0, 0))).x();
        EXPECT_GT(barLeft, textRight);
        EXPECT_GE(barLeft, 80) << "as far in as the instrument's own screen put it";
        // The right edge stays 20 pixels inside the pane whatever the text, so a longer text makes
        // the bar narrower instead of pushing it over the indicators.
        EXPECT_EQ(progress->mapToGlobal(QPoint(progress->width() - 1, 0)).x(), pane.right() - 20);
        // Hides the bar again, so that the next turn's picture shows the new text alone.
        ui.showProgress(false);
    }
}

TEST_F(PromptWindowTest, StatusText)
{
    QtLinkUi ui(view, frame.statusBar(), progress);
    ui.setStatusText(QStringLiteral("通讯中..."));
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("通讯中..."));
}

} // namespace
