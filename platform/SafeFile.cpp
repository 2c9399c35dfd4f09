#include "platform/SafeFile.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <vector>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SystemCalls : public FileWriteCalls {
public:
    ssize_t write(int fd, const char *data, size_t size) override { return ::write(fd, data, size); }
    int sync(int fd) override { return ::fsync(fd); }
    int close(int fd) override { return ::close(fd); }
};

FileWriteCalls *g_calls = nullptr;

// The file that is really replaced: a link's target, so that the link stays a link.
QString resolvedTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// Why a file cannot be replaced as a whole, or empty when it can.
QString unsuitableTarget(const QFileInfo &target)
{
    if (target.isDir())
        return tx("It is a folder, not a document.", "这是一个文件夹，不是文档。");
    // Renaming over a device or a pipe would remove it, and writing into it saves nothing.
    if (target.exists() && !target.isFile())
        return tx("It is not a file that can hold a document.", "它不是能保存文档的文件。");
    return QString();
}

QString folderForbidsNewFiles()
{
    if (windowlessRun())
        return tx("The folder does not allow new files. A document is replaced only through a new file "
                  "beside it, so that a failure cannot destroy the old one. Name a file in another "
                  "folder, or allow new files in this folder.",
                  "该文件夹不允许新建文件。为防止保存失败毁坏原文档，文档只能通过其旁边的新文件来替换。"
                  "请指定其他文件夹中的文件，或允许在此文件夹中新建文件。");
    return tx("The folder does not allow new files. A document is replaced only through a new file "
              "beside it, so that a failure cannot destroy the old one. Save it into another folder "
              "with Save As, or allow new files in this folder.",
              "该文件夹不允许新建文件。为防止保存失败毁坏原文档，文档只能通过其旁边的新文件来替换。"
              "请用“另存为”保存到其他文件夹，或允许在此文件夹中新建文件。");
}

// The random part of a new file's name: at most 7 characters of digits and small letters.
constexpr int kMostSuffixChars = 7;
// An empty leftover that nobody locks is stale only once it is this old: a save that has just made
// its file has not yet had the moment it needs to lock it.
constexpr int kFreshSeconds = 10;

bool isSuffixChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

// The extension of a file name with its dot (".vlk"), or empty.
QByteArray extensionOf(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.mid(dot).toLower() : QByteArray();
}

// Whether a name in the folder is a new file of ours for a target with this extension:
// "." + the target's name + "." + the random part, as createBeside names them.
bool isOurNewFileName(const QByteArray &name, const QByteArray &extension)
{
    if (name.size() < 3 || name[0] != '.' || extension.isEmpty())
        return false;
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype suffix = name.size() - dot - 1;
    if (dot <= 1 || suffix < 1 || suffix > kMostSuffixChars)
        return false;
    for (qsizetype i = dot + 1; i < name.size(); ++i)
        if (!isSuffixChar(name[i]))
            return false;
    const QByteArray base = name.mid(1, dot - 1);
    return base.size() > extension.size() && base.right(extension.size()).toLower() == extension;
}

// Removes one leftover when it is stale: a plain file of this user that no save holds locked (a
// save locks its new file from just after making it until it has been renamed, and a killed
// program's lock goes with it). An empty one may be a save's file made a moment ago, so it must
// also be old.
void removeIfStale(int folderFd, const char *name)
{
    struct stat named {};
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid())
        return;
    if (named.st_size == 0 && std::time(nullptr) - named.st_mtime < kFreshSeconds)
        return;
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    // The name must still be the file that was judged, and nobody may hold it.
    if (::fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlinkat(folderFd, name, 0);
    ::close(fd);
}

// A save killed while it wrote leaves its new file beside the target; the next save into that
// folder of a file of the same kind clears such leftovers away.
void removeStaleNewFiles(const QString &target)
{
    const QFileInfo info(target);
    const QByteArray extension = extensionOf(QFile::encodeName(info.fileName()));
    if (extension.isEmpty())
        return;
    const int folderFd =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR *folder = ::fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        return;
    }
    std::vector<QByteArray> leftovers;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (isOurNewFileName(name, extension))
            leftovers.push_back(name);
    }
    for (const QByteArray &name : leftovers)
        removeIfStale(::dirfd(folder), name.constData());
    ::closedir(folder);
}

// Creates a new, empty file beside the target, with the target's permissions when it exists, and
// locks it, so that no other save takes it for a leftover.
int createBeside(const QString &target, const struct stat *old, QByteArray *tempName, int *error)
{
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray base = QFile::encodeName(info.fileName());
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempName =
            folder + "/." + base + "." + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(tempName->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Where the file system has no locks, the leftover rule's age keeps the file safe.
            [[maybe_unused]] const int locked = ::flock(fd, LOCK_EX | LOCK_NB);
            if (old) {
                // Best effort: only root may give the file another owner.
                [[maybe_unused]] const int owned = ::fchown(fd, old->st_uid, old->st_gid);
                [[maybe_unused]] const int moded = ::fchmod(fd, old->st_mode & 07777);
            }
            return fd;
        }
        if (errno != EEXIST) {
            *error = errno;
            return -1;
        }
    }
    *error = EEXIST;
    return -1;
}

} // namespace

QString SystemErrorText(int error)
{
    char buffer[256];
    // The GNU form returns the text, which need not be in the buffer.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

FileWriteCalls &fileWriteCalls()
{
    return g_calls ? *g_calls : systemFileWriteCalls();
}

namespace {

// Whether the file ends inside a line, so that the next line must start on a fresh one.
bool endsInsideLine(int fd, off_t size)
{
    char last = '\n';
    return size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n';
}

} // namespace

bool AppendLinesDurably(const QString &path, const QByteArray &lines, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = SystemErrorText(errno);
        return false;
    }
    struct stat st {};
    const off_t oldSize = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    QByteArray bytes;
    if (endsInsideLine(fd, oldSize))
        bytes += '\n';
    bytes += lines;
    bool ok = WriteAllBytes(fd, bytes) && fileWriteCalls().sync(fd) == 0;
    int failure = errno;
    if (!ok) {
        // Whatever part went out is taken back.
        [[maybe_unused]] const int cut = ::ftruncate(fd, oldSize);
    }
    if (fileWriteCalls().close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok)
        *error = SystemErrorText(failure);
    return ok;
}

bool WriteAllBytes(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = fileWriteCalls().write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            // A write that takes nothing and names no error will never finish.
            errno = ENOSPC;
            return false;
        }
        data += n;
        left -= size_t(n);
    }
    return true;
}

namespace {

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The rename is made durable where the file system allows; the file's content already is.
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileWriteCalls &systemFileWriteCalls()
{
    static SystemCalls system;
    return system;
}

ScopedFileWriteCalls::ScopedFileWriteCalls(FileWriteCalls *installed) : previous(g_calls)
{
    g_calls = installed;
}

ScopedFileWriteCalls::~ScopedFileWriteCalls()
{
    g_calls = previous;
}

bool ReplaceFileSafely(const QString &path, const QByteArray &bytes, QString *reason)
{
    const QString target = resolvedTarget(path);
    const QFileInfo targetInfo(target);
    *reason = unsuitableTarget(targetInfo);
    if (!reason->isEmpty())
        return false;
    const QByteArray nativeTarget = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(nativeTarget.constData(), &old) == 0;

    removeStaleNewFiles(target);
    QByteArray tempName;
    int error = 0;
    const int fd = createBeside(target, exists ? &old : nullptr, &tempName, &error);
    if (fd < 0) {
        const bool forbidden = error == EACCES || error == EPERM;
        *reason = forbidden && exists && ::access(nativeTarget.constData(), W_OK) == 0
                      ? folderForbidsNewFiles()
                      : SystemErrorText(error);
        return false;
    }

    // The lock belongs to the open file, so a second handle keeps it past the checked close
    // until the new file has its final name.
    const int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    bool ok = WriteAllBytes(fd, bytes) && fileWriteCalls().sync(fd) == 0;
    error = errno;
    // A close can report a write that failed late (on a network file system, say).
    if (fileWriteCalls().close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(tempName.constData(), nativeTarget.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (lockFd >= 0)
        ::close(lockFd);
    if (!ok) {
        ::unlink(tempName.constData());
        *reason = SystemErrorText(error);
        return false;
    }
    syncFolder(targetInfo.absolutePath());
    reason->clear();
    return true;
}

bool WriteOutputFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat target;
    if (::stat(name.constData(), &target) != 0 || !(S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)))
        return ReplaceFileSafely(path, bytes, reason);
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *reason = SystemErrorText(errno);
        return false;
    }
    // Open without waiting for a reader, then write as to any file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool written = WriteAllBytes(fd, bytes);
    const int error = errno;
    if (::close(fd) != 0 && written) {
        *reason = SystemErrorText(errno);
        return false;
    }
    if (!written)
        *reason = SystemErrorText(error);
    return written;
}
