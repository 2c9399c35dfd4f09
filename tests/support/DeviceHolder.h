#pragma once
#include <QString>

#include <sys/types.h>

// A second program on the bench: a child process that holds a device open until the holder is
// destroyed. It keeps no other descriptor of this process (the simulator's side of a line in
// particular), and its name is `program`.
class DeviceHolder {
public:
    enum class Mode {
        Plain,     // opened without any lock, as a terminal program or a logger may
        Exclusive, // with TIOCEXCL
        Flock,     // with an advisory lock
        LockFile,  // not opened: the process only owns a lock file in /var/lock naming the device
        Idle,      // nothing: a live process whose id a test may write where it likes
    };
    DeviceHolder(const QString &devicePath, Mode mode, const char *program = "bench-holder");
    ~DeviceHolder();
    DeviceHolder(const DeviceHolder &) = delete;
    DeviceHolder &operator=(const DeviceHolder &) = delete;

    // True once the child holds the device (or its lock file was written, or it runs).
    bool holding() const { return ready; }
    pid_t pid() const { return child; }
    // LockFile: the lock file's path.
    QString lockFile() const { return lockPath; }

private:
    pid_t child = -1;
    int release = -1; // closing it lets the child go
    bool ready = false;
    QString lockPath;
};
