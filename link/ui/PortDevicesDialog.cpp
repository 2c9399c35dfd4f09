#include "link/ui/PortDevicesDialog.h"

#include "platform/Language.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QComboBox *makeBox(const QString &port, const QStringList &devices, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems(devices);
    const QString current = settings().readText(QStringLiteral("Ports"), port, defaultPortDevice(port));
    if (box->findText(current) < 0)
        box->insertItem(0, current);
    box->setCurrentText(current);
    box->setMinimumWidth(220);
    return box;
}
} // namespace

PortDevicesDialog::PortDevicesDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tx("Port Devices", "通信口设备"));
    const QStringList devices = availableSerialDevices();
    com1 = makeBox(QStringLiteral("COM1"), devices, this);
    com2 = makeBox(QStringLiteral("COM2"), devices, this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("COM1:"), com1);
    form->addRow(QStringLiteral("COM2:"), com2);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tx("Serial device used for each port:", "各通信口使用的串口设备："), this));
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void PortDevicesDialog::store() const
{
    const QString d1 = com1->currentText().trimmed();
    const QString d2 = com2->currentText().trimmed();
    settings().writeText(QStringLiteral("Ports"), QStringLiteral("COM1"),
                         d1.isEmpty() ? defaultPortDevice("COM1") : d1);
    settings().writeText(QStringLiteral("Ports"), QStringLiteral("COM2"),
                         d2.isEmpty() ? defaultPortDevice("COM2") : d2);
}

bool EditPortDevices(QWidget *parent)
{
    PortDevicesDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.store();
    return true;
}
