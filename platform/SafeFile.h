#pragma once
#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The system calls a safe replace makes on the new file, so that a test can make any of them fail
// the way a full disk or a pulled drive does. Each returns what the system call returns and leaves
// errno set on failure.
class FileWriteCalls {
public:
    virtual ~FileWriteCalls() = default;
    virtual ssize_t write(int fd, const char *data, size_t size) = 0;
    virtual int sync(int fd) = 0;
    virtual int close(int fd) = 0;
};

// The calls through to the system; what every save uses unless a test installs others.
FileWriteCalls &systemFileWriteCalls();

// The calls in force: a test's, or the system's.
FileWriteCalls &fileWriteCalls();

// Writes every byte to `fd` through the calls in force, through short writes and interruptions;
// false with errno set.
bool WriteAllBytes(int fd, const QByteArray &bytes);
// Appends `lines` (whole lines, each ending in '\n') to the file at `path`, made 0600 with its
// folder when missing, on a line of their own, and syncs them to the disk. On failure the file
// keeps the size it had, so nothing is there twice after a retry; false with the reason.
bool AppendLinesDurably(const QString &path, const QByteArray &lines, QString *error);
// The system's text for an errno value ("No space left on device").
QString SystemErrorText(int error);

// Installs other calls for one scope and puts the previous ones back.
class ScopedFileWriteCalls {
public:
    explicit ScopedFileWriteCalls(FileWriteCalls *calls);
    ~ScopedFileWriteCalls();
    ScopedFileWriteCalls(const ScopedFileWriteCalls &) = delete;
    ScopedFileWriteCalls &operator=(const ScopedFileWriteCalls &) = delete;

private:
    FileWriteCalls *previous;
};

// Replaces the file at `path` with `bytes` so that, whatever fails and even if the program is
// killed half-way, the file holds either its old content or all of the new one. The bytes go to a
// new file beside the target; every write and the flush to the disk are checked, and only then is
// the new file renamed over the old one. A link is followed, so the file it points to is replaced.
// On failure returns false with the reason in the system's words ("No space left on device") or,
// where the system gives none, a sentence of ours; no new file is left behind. The new file is
// named ".NAME.XXXXXX" and locked until it has its final name; a program killed half-way leaves it
// unlocked, and the next save into that folder of a file with the same extension removes such
// stale leftovers of its own (never a file of another user, nor one another save holds).
bool ReplaceFileSafely(const QString &path, const QByteArray &bytes, QString *reason);

// Writes an output of a run (a JSON file, a report): a plain file, or a new one, is replaced as
// ReplaceFileSafely replaces it; a device or a pipe that can be written (/dev/null, a FIFO with a
// reader, /dev/stdout) is written into as it is, since it cannot be replaced. A pipe without a
// reader is refused at once rather than waited for. False with the reason.
bool WriteOutputFile(const QString &path, const QByteArray &bytes, QString *reason);
