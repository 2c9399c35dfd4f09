#pragma once
#include "platform/SafeFile.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace testsupport {

// System calls for a save that fail the way a full or failing disk does: the write that reaches
// byte `failAtByte` stores what comes before it and then fails, or the flush or the close fails.
class FailingWrites : public FileWriteCalls {
public:
    enum class Step { Write, Sync, Close };
    FailingWrites(Step step, qint64 failAtByte = 0, int error = ENOSPC);
    ssize_t write(int fd, const char *data, size_t size) override;
    int sync(int fd) override;
    int close(int fd) override;

    qint64 written = 0;

private:
    Step step;
    qint64 failAtByte;
    int error;
};

// A tmpfs of a few kilobytes mounted in a temporary folder, for real full and read-only file
// systems. Mounting needs root; `available()` is false otherwise and the test skips.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kilobytes, bool readOnly = false);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool available() const { return mounted; }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Fills the file system with one file until at most `bytes` are left free.
    bool fillLeaving(qint64 bytes);
    // Makes it read-only (or writable again) while it stays mounted.
    bool remount(bool readOnly);

private:
    QTemporaryDir dir;
    bool mounted = false;
};

// Runs `body` as a process of an ordinary user, so that permissions apply even when the suite
// runs as root; returns its result (or -1 when it could not run).
int runAsOrdinaryUser(const std::function<int()> &body);

} // namespace testsupport
