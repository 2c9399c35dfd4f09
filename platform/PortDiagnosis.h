#pragma once
#include "platform/SerialPort.h"

#include <QString>
#include <sys/types.h>

// Another process that holds a device.
struct PortHolder {
    long pid = 0;     // 0: nobody was found
    QString program;  // its name as the system lists it, empty when that cannot be read
    QString lockFile; // set when it was found through a terminal program's lock file
};

// Looks for another program using the device, as fuser and terminal programs do: the open
// descriptors of every process this user may inspect, then a lock file (/var/lock/LCK..NAME or
// /run/lock/LCK..NAME) naming a live process. This process never counts (the simulator it runs
// holds its own line), and neither does a process that holds the master side of the
// pseudo-terminal: on the other end of the line it is the instrument, not a competitor.
PortHolder findPortHolder(const QString &devicePath);
// The lock files alone: a quick look for when the descriptors need no look (PortOpenWatch).
PortHolder findPortLockHolder(const QString &devicePath);

// The results of a failed open, each naming the device and the cause for the operator.
// `error` is the errno of open(); the reason gives the system's words where they help, the
// device's group to join for a permission, the holder of a busy device.
PortOpenResult portOpenFailure(const QString &devicePath, int error);
PortOpenResult portBusy(const QString &devicePath, const PortHolder &holder);
// The path opened but is no serial line (not a terminal); `mode` is its st_mode.
PortOpenResult notASerialDevice(const QString &devicePath, mode_t mode);
