#include "sim/PtyServer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

class PtyServer::Channel : public SimChannel {
public:
    explicit Channel(PtyServer &server) : server(server) {}

    int readByte(std::uint8_t *byte, int timeoutMs) override
    {
        const int master = server.master;
        if (master < 0)
            return -1;
        pollfd p[2] = {{master, POLLIN, 0}, {server.wake, POLLIN, 0}};
        const int r = ::poll(p, 2, timeoutMs);
        if (r < 0)
            return errno == EINTR ? 0 : -1;
        if (p[1].revents & POLLIN)
            return -1;
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(master, byte, 1);
            if (n == 1)
                return 1;
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return 0;
            return -1;
        }
        if (p[0].revents & (POLLERR | POLLNVAL))
            return -1;
        return 0;
    }

    bool write(const std::uint8_t *bytes, std::size_t count) override
    {
        const int master = server.master;
        std::size_t done = 0;
        while (done < count) {
            if (master < 0)
                return false;
            const ssize_t n = ::write(master, bytes + done, count - done);
            if (n > 0) {
                done += std::size_t(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            // The PC is not reading: wait for room, or for the stop.
            pollfd p[2] = {{master, POLLOUT, 0}, {server.wake, POLLIN, 0}};
            ::poll(p, 2, 100);
            if (p[1].revents & POLLIN)
                return false;
        }
        return true;
    }

    // Closing both sides removes the device node, as unplugging an adapter does. The bytes
    // already sent are left to the PC first (for a second at most), so the cut comes where the
    // fault says.
    void hangUp() override
    {
        // The bytes reach the line's queue a moment after they were written.
        bool queuedSeen = false;
        for (int waited = 0; waited < 100 && server.slave >= 0; ++waited) {
            int queued = 0;
            if (::ioctl(server.slave, FIONREAD, &queued) != 0)
                break;
            queuedSeen = queuedSeen || queued > 0;
            if (queued == 0 && (queuedSeen || waited >= 10))
                break;
            pollfd p{server.wake, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0)
                break;
        }
        for (int *fd : {&server.slave, &server.master}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

private:
    PtyServer &server;
};

PtyServer::PtyServer(const SimOptions &options) : opts(options) {}

PtyServer::~PtyServer()
{
    stop();
}

bool PtyServer::start()
{
    if (running())
        return true;
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        failure = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        stop();
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(master, name, sizeof name) != 0) {
        failure = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        stop();
        return false;
    }
    path = name;
    // Holding the slave open keeps the line alive between the PC's opens and closes.
    slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (slave < 0 || ::tcgetattr(slave, &t) != 0) {
        failure = std::string("cannot open ") + name + ": " + std::strerror(errno);
        stop();
        return false;
    }
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    ::tcsetattr(slave, TCSANOW, &t);
    wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        failure = std::string("cannot create an event: ") + std::strerror(errno);
        stop();
        return false;
    }
    stopping = false;
    channel = std::make_unique<Channel>(*this);
    engine = std::make_unique<MainframeEngine>(*channel, opts);
    worker = std::thread([this] {
        // The line's pace is kept to the microsecond: the system may otherwise let a sleep run
        // on by its default slack (50 µs), and the frame's last byte would come that much late.
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        engine->serve(stopping);
    });
    return true;
}

void PtyServer::stop()
{
    stopping = true;
    if (wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }
    if (worker.joinable())
        worker.join();
    engine.reset();
    channel.reset();
    for (int *fd : {&slave, &master, &wake}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void PtyServer::operatorSwitched()
{
    if (engine)
        engine->operatorSwitched();
}

int PtyServer::commandsServed() const
{
    return engine ? engine->commandsServed() : 0;
}
