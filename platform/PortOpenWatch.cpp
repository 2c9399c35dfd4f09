#include "platform/PortOpenWatch.h"

#include "platform/PortDiagnosis.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

PortOpenWatch &PortOpenWatch::instance()
{
    static PortOpenWatch watch;
    return watch;
}

PortOpenWatch::~PortOpenWatch()
{
    finishLookAhead();
    if (notify >= 0)
        ::close(notify);
}

void PortOpenWatch::finishLookAhead()
{
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (ahead.valid())
        ahead.get();
}

void PortOpenWatch::lookAhead(const QString &devicePath)
{
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (ahead.valid()) {
        if (ahead.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        ahead.get();
    }
    ahead = std::async(std::launch::async, [this, devicePath] {
        struct stat st {};
        if (::stat(QFile::encodeName(devicePath).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            watchNode(devicePath, st);
        }
        const bool nobody = findPortHolder(devicePath).pid == 0;
        std::lock_guard<std::mutex> lock(mutex);
        // An open during the look is reported and makes the first open look again.
        free = nobody && watch >= 0 && path == devicePath;
    });
}

int PortOpenWatch::drain()
{
    int opens = 0;
    bool other = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(notify, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->wd == watch && (event->mask & IN_OPEN) && !(event->mask & ~IN_OPEN))
                ++opens;
            else
                other = true;
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    return other ? -1 : opens;
}

bool PortOpenWatch::quietBefore(const QString &devicePath)
{
    finishLookAhead();
    std::lock_guard<std::mutex> lock(mutex);
    if (!free || devicePath != path)
        return false;
    free = drain() == 0;
    return free;
}

bool PortOpenWatch::onlyOwnOpen(int fd)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!free)
        return false;
    struct stat st {};
    // Another node at the same path (a USB adapter plugged in again) is not the one watched.
    free = ::fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == node && drain() == 1;
    return free;
}

void PortOpenWatch::watchFrom(const QString &devicePath, int fd)
{
    std::lock_guard<std::mutex> lock(mutex);
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        watchNode(devicePath, st);
    } else {
        ++lookCount;
        free = false;
    }
}

void PortOpenWatch::watchNode(const QString &devicePath, const struct stat &st)
{
    ++lookCount;
    free = false;
    if (notify < 0)
        notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify < 0)
        return;
    // The node at the path now: the same watch when it is still the one watched, a new one for a
    // new node (a line closed and made again may come back under its old name and number).
    const int added = ::inotify_add_watch(notify, QFile::encodeName(devicePath).constData(), IN_OPEN);
    if (watch >= 0 && watch != added)
        ::inotify_rm_watch(notify, watch);
    watch = added;
    path = devicePath;
    device = st.st_dev;
    node = st.st_ino;
    // What was reported before, this process's own open included, is older than the look.
    drain();
}

void PortOpenWatch::foundFree()
{
    std::lock_guard<std::mutex> lock(mutex);
    free = watch >= 0;
}

void PortOpenWatch::forget()
{
    std::lock_guard<std::mutex> lock(mutex);
    free = false;
}

int PortOpenWatch::looks() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lookCount;
}
