/*
 * Forks a child that opens or locks a device and keeps it until told to go. One pipe brings back
 * the child's one-character answer, so the outcome is known when the constructor returns. The
 * other carries no data: closing it in the destructor tells the child to exit, and the destructor
 * then reaps it.
 */
#include "tests/support/DeviceHolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

DeviceHolder::DeviceHolder(const QString &devicePath, Mode mode, const char *program)
{
    // Encoded before the fork, because the child must not allocate memory.
    const QByteArray path = QFile::encodeName(devicePath);
    int toParent[2], fromParent[2];
    if (::pipe(toParent) != 0)
        return;
    if (::pipe(fromParent) != 0) {
        ::close(toParent[0]);
        ::close(toParent[1]);
        return;
    }
    child = ::fork();
    if (child == 0) {
        // The child of a threaded process: system calls only, then _exit.
        ::dup2(fromParent[0], 0);
        ::dup2(toParent[1], 1);
        ::close_range(3, ~0U, 0);
        ::prctl(PR_SET_NAME, program);
        char answer = '1';
        if (mode != Mode::LockFile && mode != Mode::Idle) {
            const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd < 0 || (mode == Mode::Exclusive && ::ioctl(fd, TIOCEXCL) != 0) ||
                (mode == Mode::Flock && ::flock(fd, LOCK_EX | LOCK_NB) != 0))
                answer = '0';
        }
        ssize_t n = ::write(1, &answer, 1);
        char c;
        // Blocks until the parent's end closes and read gives 0. That needs close_range above,
        // which dropped the child's own copy of that end.
        while (n >= 0 && ::read(0, &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(fromParent[0]);
    release = fromParent[1];
    if (child < 0) {
        ::close(toParent[0]);
        return;
    }
    // Stays '0' if the child dies before answering, since end of file leaves it untouched.
    char answer = '0';
    while (::read(toParent[0], &answer, 1) < 0 && errno == EINTR) {
    }
    ::close(toParent[0]);
    ready = answer == '1';
    if (mode == Mode::LockFile && ready) {
        // The usual form: the process id in ten characters and a line break.
        lockPath = QStringLiteral("/var/lock/LCK..") + QFileInfo(devicePath).fileName();
        QFile lock(lockPath);
        // For id 4321 that is six spaces, four digits and a line break: 11 bytes.
        ready = lock.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                lock.write(QByteArray::number(child).rightJustified(10, ' ') + '\n') == 11;
        // If the open failed, the file may be someone else's, so the path is forgotten and the
        // destructor leaves it alone. A file opened here but not fully written keeps its path and
        // is removed.
        if (!ready && !lock.isOpen())
            lockPath.clear();
    }
}

DeviceHolder::~DeviceHolder()
{
    if (!lockPath.isEmpty())
        QFile::remove(lockPath);
    if (release >= 0)
        ::close(release);
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}
