#pragma once
#include "history/HistoryRow.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Entries the database could not take yet, kept on this computer: a file of JSON objects, one a
// line. An append counts only once it is flushed to the disk. A line torn by a crash is skipped
// and never spoils the lines after it.
class HistoryQueue {
public:
    explicit HistoryQueue(const QString &path) : filePath(path) {}

    // Appends the entries and flushes them to the disk; on failure the file is as it was and the
    // reason is given. The file is made readable by the user alone.
    bool append(const std::vector<HistoryEntry> &entries, QString *error);
    // Appends lines as they are (lines of a queue that could not be read), the same way.
    bool appendLines(const std::vector<QByteArray> &lines, QString *error);
    // Every entry that can be read, in the order they were appended; the lines that are not an
    // entry go to `unreadable` as they were, so that they can be kept elsewhere.
    std::vector<HistoryEntry> read(std::vector<QByteArray> *unreadable = nullptr) const;
    bool exists() const;
    // Removes the file once everything in it has been written.
    bool clear(QString *error);
    const QString &path() const { return filePath; }

    // Keeps other programs of the same user out of the queue while one reads, writes and clears
    // it. Held by the writer thread only, never by the user-interface thread.
    class Lock {
    public:
        explicit Lock(const HistoryQueue &queue);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        int fd = -1;
    };

private:
    bool appendBytes(const QByteArray &lines, QString *error);

    QString filePath;
};
