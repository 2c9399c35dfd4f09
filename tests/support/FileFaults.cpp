/*
 * Produces save failures in two ways: FailingWrites makes a chosen system call report an error,
 * while SmallFileSystem mounts a real tmpfs that can be filled or turned read-only.
 * runAsOrdinaryUser gives up root in a forked child, so permission checks apply to the code it
 * runs.
 */
#include "tests/support/FileFaults.h"

#include <QFile>

#include <cerrno>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

FailingWrites::FailingWrites(Step failingStep, qint64 failAt, int errorNumber)
    : step(failingStep), failAtByte(failAt), error(errorNumber)
{}

ssize_t FailingWrites::write(int fd, const char *data, size_t size)
{
    if (step != Step::Write)
        return ::write(fd, data, size);
    // The count runs over all calls: with failAtByte 10, two writes of 8 store 8 and then 2, and
    // the next call fails.
    if (written >= failAtByte) {
        errno = error;
        return -1;
    }
    // The part before the failing byte is stored, as a disk that fills up mid-write does.
    const size_t allowed = std::min<size_t>(size, size_t(failAtByte - written));
    const ssize_t n = ::write(fd, data, allowed);
    if (n > 0)
        written += n;
    return n;
}

int FailingWrites::sync(int fd)
{
    if (step == Step::Sync) {
        errno = error;
        return -1;
    }
    return ::fsync(fd);
}

int FailingWrites::close(int fd)
{
    // The descriptor is really closed even when a failure is reported, and errno is set afterwards
    // so the real close cannot overwrite it.
    const int result = ::close(fd);
    if (step == Step::Close) {
        errno = error;
        return -1;
    }
    return result;
}

SmallFileSystem::SmallFileSystem(int kilobytes, bool readOnly)
{
    if (::geteuid() != 0 || !dir.isValid())
        return;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0777";
    const QByteArray where = QFile::encodeName(dir.path());
    mounted =
        ::mount("tmpfs", where.constData(), "tmpfs", readOnly ? MS_RDONLY : 0, options.constData()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // Detaching works even with files still open, and comes before dir's own destructor removes
    // the folder.
    if (mounted)
        ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
}

bool SmallFileSystem::fillLeaving(qint64 bytes)
{
    QFile filler(path(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(512, 'f');
    for (;;) {
        struct statvfs fs {};
        if (::statvfs(QFile::encodeName(dir.path()).constData(), &fs) != 0)
            return false;
        const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
        if (free <= bytes)
            return true;
        // With 4096-byte pages, 8192 free and bytes 5000, the first 512-byte write takes a whole
        // page, leaving 4096, and the loop ends.
        if (filler.write(block.constData(), std::min<qint64>(block.size(), free - bytes)) <= 0)
            return false;
    }
}

bool SmallFileSystem::remount(bool readOnly)
{
    const QByteArray where = QFile::encodeName(dir.path());
    return ::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) ==
           0;
}

// Under root the result passes through an exit status, which keeps the low 8 bits, so body should
// return 0 to 255; 255 also means that the user could not be changed.
int runAsOrdinaryUser(const std::function<int()> &body)
{
    if (::geteuid() != 0)
        return body();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    // The group is changed first, since after setuid the process may no longer do it.
    if (child == 0) {
        // 65534 is "nobody" on Debian; it owns nothing the test made.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace testsupport
