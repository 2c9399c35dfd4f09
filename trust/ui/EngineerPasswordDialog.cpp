/*
 * Guards a command with a modal password prompt: the dialog only collects text, while
 * RequireEngineer decides whether to open it and has EngineerAccess judge the entry.
 */
#include "trust/ui/EngineerPasswordDialog.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "trust/EngineerAccess.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

EngineerPasswordDialog::EngineerPasswordDialog(QWidget *parent) : QDialog(parent), edit(new QLineEdit(this))
{
    setWindowTitle(tx("Engineer password", "工程师密码"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tx("Engineer password", "工程师密码"), this));
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // Nothing is checked here, so OK on an empty field still accepts and sends an empty password
    // to unlock().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QByteArray EngineerPasswordDialog::password() const
{
    return edit->text().toUtf8();
}

bool RequireEngineer(QWidget *parent, EngineerAccess &access, const std::function<void()> &refused)
{
    if (!access.needsPassword()) {
        access.activity();
        return true;
    }
    EngineerPasswordDialog dialog(parent);
    // Cancelling is not a wrong password: it returns false without calling `refused` or showing
    // the error box.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QByteArray given = dialog.password();
    dialog.field()->clear();
    const bool right = access.unlock(given);
    // Must follow unlock(), which needs the real bytes.
    given.fill('\0');
    if (right)
        return true;
    // The default `refused` is empty, and calling an empty std::function throws.
    if (refused)
        refused();
    showMessage(tx("Wrong engineer password.", "工程师密码错误。"), tx("Engineer password", "工程师密码"),
                MsgIcon::Error, MsgButtons::Ok);
    return false;
}
