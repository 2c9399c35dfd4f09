#pragma once
#include <QString>
#include <QStringList>

// The device path behind a port name: a one-run override first, then the settings (section
// "Ports", keys "COM1" and "COM2"), then /dev/ttyS0 and /dev/ttyS1.
QString portDevicePath(const QString &name);
QString defaultPortDevice(const QString &name);
// Where the device behind a port name comes from.
enum class PortSource { Settings, CommandLine, Simulator };
// Maps a port name to a device for this run only; an empty device removes the override.
void setPortOverride(const QString &name, const QString &device, PortSource source = PortSource::CommandLine);
void clearPortOverrides();
PortSource portDeviceSource(const QString &name);
// The operator's choice of device for a port name: stored in the settings and used from the next
// operation on, in place of any one-run override. An empty device means the default one.
void choosePortDevice(const QString &name, const QString &device);
// The serial devices the system lists (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* ...), sorted.
QStringList availableSerialDevices();
