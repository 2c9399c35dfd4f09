/*
 * Keeps waiting messages in a text file where a later line can cancel an earlier one by its uid.
 * read() replays the file to find what still waits, append() and markDelivered() add lines, and
 * replace() writes a fresh file without the old marks. The message count is cached, and size()
 * replays the file when that cache is stale. No other method checks the lock, so a caller has to
 * see acquire() succeed before it uses the file.
 */
#include "live/LiveQueue.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMostBytes = 256 * 1024 * 1024;

QByteArray lineOf(const LiveMessage &m)
{
    QJsonObject o;
    o.insert(QStringLiteral("uid"), m.uid);
    o.insert(QStringLiteral("payload"), QString::fromStdString(m.payload));
    // JSON escapes a newline inside the payload, so one message stays on one line whatever it
    // holds.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

LiveQueue::~LiveQueue()
{
    if (lockFd >= 0)
        ::close(lockFd);
}

bool LiveQueue::acquire()
{
    if (lockFd >= 0)
        return true;
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // The lock sits on a file of its own because replace() may unlink the queue file, and a lock
    // on an unlinked file would no longer keep out a program that creates a new one.
    const QByteArray lockPath = QFile::encodeName(filePath + QStringLiteral(".lock"));
    // With O_CLOEXEC a program started from this one does not inherit the descriptor, which would
    // hold the lock after this one ends.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockFd = fd;
    return true;
}

bool LiveQueue::append(const std::vector<LiveMessage> &messages, std::size_t *dropped, QString *error)
{
    *dropped = 0;
    if (messages.empty())
        return true;
    const std::size_t before = size();
    if (before + messages.size() > most) {
        std::vector<LiveMessage> all = read();
        all.insert(all.end(), messages.begin(), messages.end());
        // With a limit of 2000, 1999 waiting and 3 new messages make 2002, so the 2 at the front,
        // the oldest, go.
        const std::size_t excess = all.size() > most ? all.size() - most : 0;
        all.erase(all.begin(), all.begin() + std::ptrdiff_t(excess));
        if (!replace(all, error))
            return false;
        *dropped = excess;
        return true;
    }
    QByteArray lines;
    for (const LiveMessage &m : messages)
        lines += lineOf(m);
    if (!AppendLinesDurably(filePath, lines, error))
        return false;
    count = before + messages.size();
    return true;
}

bool LiveQueue::markDelivered(const std::vector<QString> &uids, QString *error)
{
    if (uids.empty())
        return true;
    QByteArray lines;
    for (const QString &uid : uids) {
        QJsonObject o;
        o.insert(QStringLiteral("delivered"), uid);
        lines += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    }
    if (!AppendLinesDurably(filePath, lines, error))
        return false;
    // A mark may repeat or name a uid that is not in the file, so the count cannot just be
    // lowered; the next size() reads it afresh.
    counted = false;
    return true;
}

std::vector<LiveMessage> LiveQueue::read() const
{
    std::vector<LiveMessage> messages;
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly)) {
        // A file no run of the program writes (the limit's messages are a few tens of megabytes)
        // is read from its end, so that it cannot take the memory; the torn first line is skipped.
        const qint64 length = std::min(file.size(), kMostBytes);
        file.seek(file.size() - length);
        const QByteArray bytes = file.read(length);
        QSet<QString> seen;
        QSet<QString> delivered;
        std::vector<LiveMessage> all;
        for (const QByteArray &line : bytes.split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const QJsonValue done = o.value(QStringLiteral("delivered"));
            // Marks are only gathered here and applied after the loop, since a mark comes later in
            // the file than its message.
            if (done.isString()) {
                delivered.insert(done.toString());
                continue;
            }
            const QString uid = o.value(QStringLiteral("uid")).toString();
            const QJsonValue payload = o.value(QStringLiteral("payload"));
            if (uid.isEmpty() || !payload.isString() || seen.contains(uid))
                continue;
            seen.insert(uid);
            all.push_back({uid, payload.toString().toStdString()});
        }
        for (LiveMessage &m : all) {
            if (!delivered.contains(m.uid))
                messages.push_back(std::move(m));
        }
    }
    count = messages.size();
    counted = true;
    return messages;
}

bool LiveQueue::replace(const std::vector<LiveMessage> &messages, QString *error)
{
    if (messages.empty()) {
        // A file that is already gone is the wanted result, so ENOENT counts as success.
        if (::unlink(QFile::encodeName(filePath).constData()) != 0 && errno != ENOENT) {
            *error = SystemErrorText(errno);
            return false;
        }
        count = 0;
        counted = true;
        return true;
    }
    QByteArray bytes;
    for (const LiveMessage &m : messages)
        bytes += lineOf(m);
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    if (!ReplaceFileSafely(filePath, bytes, error))
        return false;
    count = messages.size();
    counted = true;
    return true;
}

std::size_t LiveQueue::size() const
{
    if (!counted)
        read();
    return count;
}
