/*
 * Turns two signals into an ordinary call from the event loop by way of a non-blocking pipe. The
 * constructor stores the write end before it installs the handler, the handler sends the signal's
 * number, and readPipe passes it on. The write end and the previous handlers are shared by the
 * whole process, so one object at a time can be installed.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};
std::atomic<int> g_writeEnd{-1};
struct sigaction g_previous[2];

extern "C" void onTerminationSignal(int signal)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const char byte = char(signal);
        // A full pipe already holds a wake-up; nothing else is needed.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> endedBy, QObject *parent)
    : QObject(parent), ended(std::move(endedBy))
{
    static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
    if (g_writeEnd.load() >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEnd = pipeFds[1];
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // A system call the signal interrupts goes on, so no read of the serial line fails for it.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
    notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier) {
        for (int fd : pipeFds)
            if (fd >= 0)
                ::close(fd);
        return;
    }
    // The old handlers return before the pipe closes; otherwise a signal could write to a
    // descriptor number already reused.
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_writeEnd = -1;
    delete notifier;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// Empties the pipe and reports only the last signal: SIGTERM then SIGHUP gives one call, with
// SIGHUP.
void TerminationSignals::readPipe()
{
    char bytes[16];
    ssize_t n = 0;
    int last = 0;
    while ((n = ::read(pipeFds[0], bytes, sizeof bytes)) > 0)
        last = bytes[n - 1];
    if (last && ended)
        ended(last);
}
