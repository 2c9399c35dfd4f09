/*
 * Turns one message request into a modal QMessageBox and the pressed button back into a MsgResult.
 * The icon and button choices are mapped first, then the box is built over the active window and
 * run, so show blocks its caller until the user has answered.
 */
#include "app/GuiMessageSink.h"

#include <QApplication>
#include <QMessageBox>

MsgResult GuiMessageSink::show(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons)
{
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::None: break;
    case MsgIcon::Error: qicon = QMessageBox::Critical; break;
    case MsgIcon::Warning: qicon = QMessageBox::Warning; break;
    case MsgIcon::Question: qicon = QMessageBox::Question; break;
    case MsgIcon::Information: qicon = QMessageBox::Information; break;
    }
    QMessageBox::StandardButtons qbuttons = QMessageBox::Ok;
    // The button that Enter presses: Ok unless the question offers Yes, so OkCancel keeps this
    // initial value.
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    switch (buttons) {
    case MsgButtons::Ok: break;
    case MsgButtons::OkCancel: qbuttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MsgButtons::YesNo:
        qbuttons = QMessageBox::Yes | QMessageBox::No;
        defaultButton = QMessageBox::Yes;
        break;
    case MsgButtons::YesNoCancel:
        qbuttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        defaultButton = QMessageBox::Yes;
        break;
    }
    // An empty caption falls back to the program name. With no active window the parent is null
    // and the box stands alone.
    QMessageBox box(qicon, caption.isEmpty() ? QStringLiteral("Orvalt") : caption, text, qbuttons,
                    QApplication::activeWindow());
    box.setDefaultButton(defaultButton);
    // Messages carry file names, which may look like markup; they are shown as typed.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Cancel: return MsgResult::Cancel;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Ok: return MsgResult::Ok;
    default:
        // Closing the box by its title bar counts as its escape button.
        return buttons == MsgButtons::Ok      ? MsgResult::Ok
               : buttons == MsgButtons::YesNo ? MsgResult::No
                                              : MsgResult::Cancel;
    }
}
