#pragma once
#include <QString>
#include <QStringList>

// The device path behind a port name: a one-run override first, then the settings (section
// "Ports", keys "COM1" and "COM2"), then /dev/ttyS0 and /dev/ttyS1.
QString portDevicePath(const QString &name);
QString defaultPortDevice(const QString &name);
// Maps a port name to a device for this run only; an empty device removes the override.
void setPortOverride(const QString &name, const QString &device);
void clearPortOverrides();
// The serial devices the system lists (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* ...), sorted.
QStringList availableSerialDevices();
