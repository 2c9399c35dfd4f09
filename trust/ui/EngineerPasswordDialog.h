#pragma once
#include <QDialog>
#include <functional>

class EngineerAccess;
class QLineEdit;

// Asks for the engineer password: one field whose text is never shown.
class EngineerPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit EngineerPasswordDialog(QWidget *parent = nullptr);
    QByteArray password() const;
    QLineEdit *field() const { return edit; }

private:
    QLineEdit *edit;
};

// Before a protected command: asks for the password when `access` needs it and unlocks with a
// right one. A wrong one is refused with a box and reported to `refused` (the audit trail).
// Returns whether the command may go on; true at once when no password is set or the unlock holds.
bool RequireEngineer(QWidget *parent, EngineerAccess &access, const std::function<void()> &refused = {});
