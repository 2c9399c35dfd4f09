/*
 * Drives GuiMessageSink against real QMessageBox windows and checks that text, caption and icon
 * reach the box and that the pressed button comes back as the matching MsgResult. showBox queues a
 * callback before the sink opens its box; the callback runs in the box's event loop, reads and
 * clicks the box, and so lets show() return. What the callbacks saw is copied into locals and
 * compared once the box is gone.
 */
#include "app/GuiMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Shows one box through the sink and lets `act` look at it and close it.
MsgResult showBox(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons,
                  const std::function<void(QMessageBox &)> &act)
{
    // Must be queued before show(), which does not return until the box is closed.
    QTimer::singleShot(0, [&act] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        act(*box);
        // An `act` that leaves the box open would keep show() waiting, so it is ended here as
        // Cancel.
        if (box->isVisible())
            box->done(QMessageBox::Cancel);
    });
    GuiMessageSink sink;
    return sink.show(text, caption, icon, buttons);
}

TEST(AppMessageBox, TextCaptionIconAndAnswers)
{
    // A file name that looks like markup is shown as it is, not interpreted.
    const QString text = QStringLiteral("Cannot open the document \"/tmp/<b>bold</b>.vlk\".\nreason");
    QString shown, caption;
    Qt::TextFormat format = Qt::AutoText;
    // The start values differ from the expected ones, so a callback that never ran fails the
    // checks.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    EXPECT_EQ(showBox(text, QString(), MsgIcon::Error, MsgButtons::Ok,
                      [&](QMessageBox &box) {
                          shown = box.text();
                          caption = box.windowTitle();
                          format = box.textFormat();
                          icon = box.icon();
                          box.button(QMessageBox::Ok)->click();
                      }),
              MsgResult::Ok);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
    // The empty caption passed in is replaced by this title.
    EXPECT_EQ(caption, QStringLiteral("Orvalt"));
    EXPECT_EQ(icon, QMessageBox::Critical);

    const struct {
        MsgButtons buttons;
        // Has to belong to the row's button set, as box.button() returns null otherwise.
        QMessageBox::StandardButton press;
        MsgResult expected;
    } answers[] = {
        {MsgButtons::YesNoCancel, QMessageBox::Yes, MsgResult::Yes},
        {MsgButtons::YesNoCancel, QMessageBox::No, MsgResult::No},
        {MsgButtons::YesNoCancel, QMessageBox::Cancel, MsgResult::Cancel},
        {MsgButtons::YesNo, QMessageBox::No, MsgResult::No},
        {MsgButtons::OkCancel, QMessageBox::Cancel, MsgResult::Cancel},
    };
    for (const auto &a : answers) {
        QString title;
        EXPECT_EQ(showBox(QStringLiteral("?"), QStringLiteral("提醒！"), MsgIcon::Question, a.buttons,
                          [&](QMessageBox &box) {
                              title = box.windowTitle();
                              box.button(a.press)->click();
                          }),
                  a.expected);
        EXPECT_EQ(title, QStringLiteral("提醒！"));
    }
}

} // namespace
