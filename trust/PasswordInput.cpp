/*
 * Reads a password as one line from a pipe or file, or as prompted lines from a terminal.
 * ReadPassword chooses by isatty; on a terminal one EchoOff object spans both entries, and its
 * destructor restores the saved settings on each way out. Prompts go to stderr, which keeps them
 * out of the standard output.
 */
#include "trust/PasswordInput.h"

#include "platform/Language.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

// One line from fd, byte by byte so that nothing after it is taken from the input.
bool readLine(int fd, QByteArray *line, QString *reason)
{
    line->clear();
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = tx("Cannot read the password: %1", "无法读取密码：%1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // End of input closes the line as a newline does: a last line without one is accepted, and
        // empty input gives an empty password and true.
        if (n == 0 || c == '\n')
            break;
        // Tested before appending, so 1024 bytes are accepted and one more is refused.
        if (line->size() >= kMaxPasswordBytes) {
            line->fill('\0');
            *reason =
                tx("The password is longer than %1 bytes.", "密码超过 %1 个字节。").arg(kMaxPasswordBytes);
            return false;
        }
        line->append(c);
    }
    // Input with CRLF line ends leaves a CR here, which is not part of the password.
    if (line->endsWith('\r'))
        line->chop(1);
    return true;
}

void prompt(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Echo off for the scope, put back whatever happens.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd(fd)
    {
        if (::tcgetattr(fd, &saved) != 0)
            return;
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // With ECHO off the Enter key would not show either; ECHONL still echoes the newline, so
        // the next prompt starts on its own line.
        quiet.c_lflag |= ECHONL;
        active = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (active)
            ::tcsetattr(fd, TCSAFLUSH, &saved);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    int fd;
    termios saved{};
    bool active = false;
};

} // namespace

bool ReadPassword(int fd, bool confirm, QByteArray *password, QString *reason)
{
    if (!::isatty(fd))
        return readLine(fd, password, reason);
    EchoOff quiet(fd);
    prompt(tx("Engineer password: ", "工程师密码："));
    if (!readLine(fd, password, reason))
        return false;
    if (!confirm)
        return true;
    prompt(tx("Engineer password again: ", "再次输入工程师密码："));
    QByteArray again;
    if (!readLine(fd, &again, reason))
        return false;
    const bool same = again == *password;
    again.fill('\0');
    if (!same) {
        password->fill('\0');
        *reason = tx("The two passwords differ.", "两次输入的密码不同。");
        return false;
    }
    return true;
}
