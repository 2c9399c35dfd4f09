/*
 * Keeps queued history entries in a file of one compact JSON object a line. Both append methods
 * build newline-ended bytes and hand them to appendBytes, which adds them durably; read parses the
 * lines back in file order, and clear deletes the file. None of these takes the lock itself: a
 * caller that reads, writes and clears holds a Lock across the whole sequence, or an entry
 * appended by another program in between would be deleted unread.
 */
#include "history/HistoryQueue.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Flushing a file does not cover its name in the folder, so a file just made or removed needs its
// folder flushed too.
void syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

HistoryQueue::Lock::Lock(const HistoryQueue &queue)
{
    // The lock has a file of its own because clear() unlinks the queue: a lock on the queue would
    // stay with the deleted inode while another program locked a new one.
    const QString lockPath = queue.path() + QStringLiteral(".lock");
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

HistoryQueue::Lock::~Lock()
{
    if (fd >= 0)
        ::close(fd);
}

bool HistoryQueue::append(const std::vector<HistoryEntry> &entries, QString *error)
{
    QByteArray lines;
    for (const HistoryEntry &e : entries)
        lines += QJsonDocument(HistoryEntryToJson(e)).toJson(QJsonDocument::Compact) + '\n';
    return appendBytes(lines, error);
}

bool HistoryQueue::appendLines(const std::vector<QByteArray> &lines, QString *error)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + '\n';
    return appendBytes(bytes, error);
}

bool HistoryQueue::appendBytes(const QByteArray &lines, QString *error)
{
    if (lines.isEmpty())
        return true;
    const QByteArray native = QFile::encodeName(filePath);
    const bool existed = QFileInfo::exists(filePath);
    if (!AppendLinesDurably(filePath, lines, error)) {
        // An empty queue made by this failed append is no queue.
        if (!existed)
            ::unlink(native.constData());
        return false;
    }
    if (!existed)
        syncFolderOf(filePath);
    return true;
}

std::vector<HistoryEntry> HistoryQueue::read(std::vector<QByteArray> *unreadable) const
{
    std::vector<HistoryEntry> entries;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QByteArray bytes = file.readAll();
    for (const QByteArray &line : bytes.split('\n')) {
        // The newline after the last entry leaves an empty piece; skipping it keeps it out of
        // `unreadable`.
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        HistoryEntry entry;
        if (doc.isObject() && HistoryEntryFromJson(doc.object(), &entry))
            entries.push_back(std::move(entry));
        else if (unreadable)
            unreadable->push_back(line);
    }
    return entries;
}

bool HistoryQueue::exists() const
{
    return QFileInfo::exists(filePath);
}

bool HistoryQueue::clear(QString *error)
{
    // A queue that is already gone counts as cleared.
    if (::unlink(QFile::encodeName(filePath).constData()) != 0 && errno != ENOENT) {
        *error = SystemErrorText(errno);
        return false;
    }
    syncFolderOf(filePath);
    return true;
}
