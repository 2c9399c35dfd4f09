#pragma once
#include <QDialog>

class QComboBox;

// Sets the devices behind "COM1" and "COM2" (settings section "Ports"), offering the serial
// devices the system lists; any other path can be typed.
class PortDevicesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDevicesDialog(QWidget *parent = nullptr);
    QComboBox *deviceBox(int which) const { return which == 2 ? com2 : com1; }
    // Writes the chosen paths to the settings; an empty entry restores the default device.
    void store() const;

private:
    QComboBox *com1 = nullptr;
    QComboBox *com2 = nullptr;
};

// Runs the dialog; true when the operator accepted and the settings were written.
bool EditPortDevices(QWidget *parent);
