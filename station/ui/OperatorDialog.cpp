/*
 * Asks for a name in a modal dialog and hands it back trimmed. The starting text is cut to
 * kLongestName, OK can be pressed only while the trimmed text is not empty, and AskOperatorName
 * writes the caller's string only after OK.
 */
#include "station/ui/OperatorDialog.h"

#include "platform/Language.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The product record dialog's longest inspector.
constexpr int kLongestName = 10;
} // namespace

OperatorDialog::OperatorDialog(const QString &name, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tx("Station mode", "工位模式"));
    setObjectName(QStringLiteral("OperatorDialog"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tx("Operator's name:", "操作员姓名："), this);
    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("OperatorName"));
    field->setMaxLength(kLongestName);
    field->setText(name.left(kLongestName));
    // With the old name selected, the first key typed replaces it.
    field->selectAll();
    label->setBuddy(field);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A record without an inspector says nothing about who tested the unit.
    const auto follow = [this] { ok->setEnabled(!this->name().isEmpty()); };
    connect(field, &QLineEdit::textChanged, this, follow);
    // The starting text was set before the connection, so OK gets its first state here: an empty
    // name opens with OK disabled.
    follow();
}

QString OperatorDialog::name() const
{
    // Trimming makes a name of spaces count as empty.
    return field->text().trimmed();
}

bool AskOperatorName(QWidget *parent, QString *name)
{
    OperatorDialog dialog(*name, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *name = dialog.name();
    return true;
}
