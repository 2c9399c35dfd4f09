#pragma once
#include <QString>
#include <string>
#include <vector>

// One result message that the broker has not acknowledged yet.
struct LiveMessage {
    QString uid;
    std::string payload;
};

// Results kept on this computer while the broker cannot be reached: a file of JSON objects, one a
// line, each a result's uid and its message, or the uid of one the broker has taken since. An
// append counts only once it is flushed to the disk; a line torn by a crash is skipped and spoils
// no other. The file holds at most `limit` messages: beyond that the oldest go (the results
// history keeps every result all the same).
class LiveQueue {
public:
    LiveQueue(const QString &path, std::size_t limit) : filePath(path), most(limit) {}
    ~LiveQueue();
    LiveQueue(const LiveQueue &) = delete;
    LiveQueue &operator=(const LiveQueue &) = delete;

    // Takes the queue for this program while it runs, so that two programs of the same user do not
    // both publish it; false when another one holds it (this one then keeps its results in memory).
    bool acquire();
    bool acquired() const { return lockFd >= 0; }

    // Appends the messages and flushes them to the disk; when that would pass the limit, the
    // file is written anew with the newest `limit` messages, and `*dropped` says how many went.
    // False with the reason when the disk cannot take them.
    bool append(const std::vector<LiveMessage> &messages, std::size_t *dropped, QString *error);
    // Every message that can be read and is not marked delivered, oldest first; a uid that comes
    // twice counts once.
    std::vector<LiveMessage> read() const;
    // Marks messages as taken by the broker: a line each, so that the file need not be written
    // anew at every acknowledgement.
    bool markDelivered(const std::vector<QString> &uids, QString *error);
    // Writes the file anew with these messages (none: removes it).
    bool replace(const std::vector<LiveMessage> &messages, QString *error);
    std::size_t size() const;
    std::size_t limit() const { return most; }
    const QString &path() const { return filePath; }

private:
    QString filePath;
    std::size_t most;
    int lockFd = -1;
    // The number of messages in the file, once read.
    mutable std::size_t count = 0;
    mutable bool counted = false;
};
