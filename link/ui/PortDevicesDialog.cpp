/*
 * Builds a form with one editable device box per port, filled from the system's device list and
 * the devices in use. The constructor records the path each port had when the dialog opened, and
 * store() later compares the boxes with those records. Closing the dialog with OK changes nothing
 * by itself: EditPortDevices() calls store() after exec() reports acceptance.
 */
#include "link/ui/PortDevicesDialog.h"

#include "platform/Language.h"
#include "platform/PortNames.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QComboBox *makeBox(const QString &current, const QStringList &devices, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems(devices);
    // Set after addItems(), which selects the first entry of an empty box, and after
    // setEditable(), without which text missing from the list would be ignored.
    box->setCurrentText(current);
    box->setMinimumWidth(220);
    return box;
}

QLabel *makeSourceLabel(const QString &port, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const QString option = QStringLiteral("--") + port.toLower();
    switch (portDeviceSource(port)) {
    // An explicit hide keeps the label hidden when the dialog is shown.
    case PortSource::Settings: label->hide(); break;
    case PortSource::CommandLine:
        label->setText(
            tx("Given on the command line (%1) for this run.", "本次运行由命令行（%1）指定。").arg(option));
        break;
    case PortSource::Simulator:
        label->setText(tx("The simulated mainframe (--simulate).", "模拟主机（--simulate）。"));
        break;
    }
    return label;
}

void apply(const QString &port, const QComboBox *box, const QString &shown)
{
    const QString chosen = box->currentText().trimmed();
    // Without this return, pressing OK on an untouched box would turn a device meant for one run
    // into the stored one.
    if (portDeviceSource(port) != PortSource::Settings && chosen == shown)
        return;
    choosePortDevice(port, chosen);
}

} // namespace

PortDevicesDialog::PortDevicesDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tx("Port Devices", "通信口设备"));
    shown1 = portDevicePath(QStringLiteral("COM1"));
    shown2 = portDevicePath(QStringLiteral("COM2"));
    // The devices in use are offered to both ports, so a port moved off the simulator can go back.
    QStringList devices = availableSerialDevices();
    // Prepending in this order puts COM1's device first: with A listed, shown1 X and shown2 Y, the
    // list becomes X, Y, A. A device shared by both ports is added once.
    for (const QString &inUse : {shown2, shown1})
        if (!devices.contains(inUse))
            devices.prepend(inUse);
    com1 = makeBox(shown1, devices, this);
    com2 = makeBox(shown2, devices, this);
    source1 = makeSourceLabel(QStringLiteral("COM1"), this);
    source2 = makeSourceLabel(QStringLiteral("COM2"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("COM1:"), com1);
    form->addRow(QString(), source1);
    form->addRow(QStringLiteral("COM2:"), com2);
    form->addRow(QString(), source2);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tx("Serial device used for each port:", "各通信口使用的串口设备："), this));
    layout->addLayout(form);
    layout->addWidget(new QLabel(tx("A device chosen here is used at once and kept for the next start.",
                                    "在此选择的设备立即生效，并保存供下次启动使用。"),
                                 this));
    layout->addWidget(buttons);
}

void PortDevicesDialog::store() const
{
    apply(QStringLiteral("COM1"), com1, shown1);
    apply(QStringLiteral("COM2"), com2, shown2);
}

bool EditPortDevices(QWidget *parent)
{
    PortDevicesDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The boxes still exist here, since exec() only hides the dialog.
    dialog.store();
    return true;
}
