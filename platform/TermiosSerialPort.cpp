#include "platform/TermiosSerialPort.h"

#include "platform/PortDiagnosis.h"
#include "platform/PortNames.h"
#include "platform/PortOpenWatch.h"

#include <QFile>

#include <algorithm>
#include <chrono>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct SpeedEntry {
    speed_t code;
    int baud;
};
// clang-format off
constexpr SpeedEntry kSpeeds[] = {
    {B300, 300},     {B600, 600},     {B1200, 1200},     {B2400, 2400},     {B4800, 4800},
    {B9600, 9600},   {B19200, 19200}, {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
    {B230400, 230400},
};
// clang-format on

int baudOf(speed_t code)
{
    for (const SpeedEntry &e : kSpeeds)
        if (e.code == code)
            return e.baud;
    return 0;
}

bool speedOf(int baud, speed_t *code)
{
    for (const SpeedEntry &e : kSpeeds)
        if (e.baud == baud) {
            *code = e.code;
            return true;
        }
    return false;
}

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(std::min<long long>(left, 1 << 30));
}

} // namespace

// The wake-up event exists from the start: interrupt() may come from another thread at any time,
// so the descriptor it writes to must never change under it.
TermiosSerialPort::TermiosSerialPort(double timeScale)
    : wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), scale(timeScale > 0 ? timeScale : 1.0)
{}

TermiosSerialPort::~TermiosSerialPort()
{
    close();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

PortOpenResult TermiosSerialPort::open(const QString &name)
{
    close();
    if (wakeFd >= 0) {
        std::uint64_t drained;
        while (::read(wakeFd, &drained, sizeof drained) > 0) {
        }
    }
    const QString device = portDevicePath(name);
    PortOpenWatch &watch = PortOpenWatch::instance();
    const bool quiet = watch.quietBefore(device);
    const int f = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) {
        watch.forget();
        return portOpenFailure(device, errno);
    }
    // A port is a terminal line. A mapping or a stored port name that points at a document, a
    // folder, a pipe or a device of another kind must not have command bytes written into it.
    struct stat st {};
    if (::fstat(f, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(f)) {
        ::close(f);
        watch.forget();
        return notASerialDevice(device, st.st_mode);
    }
    // A program that opened the line without locking it (a terminal program, a logger) would
    // take the mainframe's bytes from under us; the lock files of terminal programs say the same.
    // Once the line was found free, its descriptors need a look again only when somebody opened
    // it since; the lock files are read every time.
    const bool unchanged = quiet && watch.onlyOwnOpen(f);
    if (!unchanged)
        watch.watchFrom(device, f);
    const PortHolder holder = unchanged ? findPortLockHolder(device) : findPortHolder(device);
    // TIOCEXCL keeps other programs out but does not stop a privileged one; the advisory lock
    // also refuses a second open of the same line from any process, this one included.
    if (holder.pid != 0 || ::flock(f, LOCK_EX | LOCK_NB) != 0) {
        ::close(f);
        watch.forget();
        return portBusy(device, holder);
    }
    if (!unchanged)
        watch.foundFree();
    ::ioctl(f, TIOCEXCL);
    // A fresh open starts with empty buffers, as a serial driver's open does.
    ::tcflush(f, TCIOFLUSH);
    fd = f;
    return {};
}

bool TermiosSerialPort::readLineSettings(LineSettings &settings)
{
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0)
        return false;
    settings.baudRate = baudOf(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5: settings.dataBits = 5; break;
    case CS6: settings.dataBits = 6; break;
    case CS7: settings.dataBits = 7; break;
    default: settings.dataBits = 8; break;
    }
    settings.parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    settings.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return true;
}

bool TermiosSerialPort::writeLineSettings(const LineSettings &settings)
{
    termios t{};
    speed_t speed;
    if (fd < 0 || ::tcgetattr(fd, &t) != 0 || !speedOf(settings.baudRate, &speed))
        return false;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB);
    switch (settings.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    if (settings.parity == 'E' || settings.parity == 'O')
        t.c_cflag |= PARENB;
    if (settings.parity == 'O')
        t.c_cflag |= PARODD;
    if (settings.stopBits == 2)
        t.c_cflag |= CSTOPB;
    // Frames are binary: no line editing, no echo, no translation and no XON/XOFF eating bytes.
    // Hardware flow control stays as the port has it.
    t.c_cflag |= CREAD | CLOCAL;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | INPCK);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

void TermiosSerialPort::setReadTimeouts(const ReadTimeouts &t)
{
    timeouts = t;
}

bool TermiosSerialPort::writeByte(std::uint8_t byte)
{
    if (fd < 0)
        return false;
    // Write time-outs are the port's own; a stuck line still must not hang the program.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    for (;;) {
        const ssize_t n = ::write(fd, &byte, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const int left = msLeft(deadline);
        if (left == 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, std::min(left, 50));
    }
}

int TermiosSerialPort::readByte(std::uint8_t *byte)
{
    if (fd < 0)
        return 0;
    // A shortened wait stays long enough for a prompt answer on a loaded machine.
    const double ownMs = double(timeouts.multiplier) + double(timeouts.constant);
    const double totalMs = std::max(ownMs * scale, std::min(ownMs, 50.0));
    const bool unbounded = timeouts.multiplier == 0 && timeouts.constant == 0 && timeouts.interval == 0;
    const auto deadline =
        Clock::now() + std::chrono::microseconds((long long)(std::max(totalMs, 1.0) * 1000.0));
    bool deviceGone = false;
    for (;;) {
        pollfd p[2] = {{deviceGone ? -1 : fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int wait = unbounded ? 1000 : msLeft(deadline);
        const int r = ::poll(p, 2, wait);
        if (r < 0 && errno != EINTR)
            return 0;
        if (p[1].revents & POLLIN)
            return 0;
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(fd, byte, 1);
            if (n == 1)
                return 1;
            // Readable but nothing to read is an end of file: a hung-up line.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                deviceGone = true;
        } else if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // An adapter pulled out mid-transfer: the rest of the wait passes as a time-out.
            deviceGone = true;
        }
        if (!unbounded && msLeft(deadline) == 0)
            return 0;
    }
}

void TermiosSerialPort::close()
{
    if (fd < 0)
        return;
    // A serial driver's close waits (up to half a minute) for unsent output; with the mainframe
    // gone and flow control holding the line, a command byte nobody will answer would keep the
    // program waiting.
    ::tcflush(fd, TCOFLUSH);
    ::ioctl(fd, TIOCNXCL);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    fd = -1;
}

void TermiosSerialPort::interrupt()
{
    if (wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
}
