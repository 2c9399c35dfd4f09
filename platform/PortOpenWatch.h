#pragma once
#include <QString>

#include <future>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>

// Tells whether anybody may have opened a serial device since this process last found it free,
// so that the look through every process's open descriptors (findPortHolder), which costs tens
// of milliseconds on a busy machine, is needed only then. The system reports every open of the
// device node (inotify); the watch follows the last device found free. Two opens that nobody has
// read in between are reported as one, so the watch reads the reports right before and right
// after each open of this process: whatever arrives in between is somebody else's.
class PortOpenWatch {
public:
    static PortOpenWatch &instance();
    ~PortOpenWatch();
    PortOpenWatch(const PortOpenWatch &) = delete;
    PortOpenWatch &operator=(const PortOpenWatch &) = delete;

    // Right before this process opens `device`: true when it was found free and nobody has
    // opened it since.
    bool quietBefore(const QString &device);
    // Right after that open, as `fd`: true when it is the node watched and this open is the only
    // one since quietBefore().
    bool onlyOwnOpen(int fd);
    // Before looking for a holder of `device`, open as `fd`: from now on every open is reported.
    void watchFrom(const QString &device, int fd);
    // The look found nobody: later opens may skip it while the watch stays quiet.
    void foundFree();
    // The device was found busy, or could not be used: the next open looks again.
    void forget();

    // Looks for a holder of `device` on a thread of its own (at start-up), so that the first
    // open finds the answer ready.
    void lookAhead(const QString &device);

    // How often a look was needed (watchFrom and lookAhead), for tests.
    int looks() const;

private:
    PortOpenWatch() = default;
    // Reads every pending report; returns how many opens they tell of, or -1 when anything else
    // happened to the node (removed, changed, reports lost).
    int drain();
    // Watches the node `st` at `devicePath` from now on and forgets what was reported before.
    void watchNode(const QString &devicePath, const struct stat &st);
    // Waits for a look-ahead that is still under way.
    void finishLookAhead();

    mutable std::mutex mutex;
    int notify = -1;
    int watch = -1;
    QString path;
    dev_t device = 0;
    ino_t node = 0;
    bool free = false;
    int lookCount = 0;
    std::mutex aheadMutex;
    std::future<void> ahead;
};
