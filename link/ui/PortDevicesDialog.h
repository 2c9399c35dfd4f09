#pragma once
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;

// Sets the devices behind "COM1" and "COM2", offering the serial devices the system lists; any
// other path can be typed. Each box shows the device in use, and says so when it comes from the
// command line or the simulated mainframe rather than the settings. A device chosen here is used
// at once and stored (settings section "Ports").
class PortDevicesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDevicesDialog(QWidget *parent = nullptr);
    QComboBox *deviceBox(int which) const { return which == 2 ? com2 : com1; }
    // Where the box's device comes from; hidden when it is the stored mapping.
    QLabel *sourceLabel(int which) const { return which == 2 ? source2 : source1; }
    // Applies the choice: a port whose box still shows its one-run device keeps it; any other is
    // stored and used from now on. An empty entry means the default device.
    void store() const;

private:
    QComboBox *com1 = nullptr;
    QComboBox *com2 = nullptr;
    QLabel *source1 = nullptr;
    QLabel *source2 = nullptr;
    QString shown1;
    QString shown2;
};

// Runs the dialog; true when the operator accepted and the choice was applied.
bool EditPortDevices(QWidget *parent);
