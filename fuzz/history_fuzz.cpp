// Any bytes as the results history's queue file, read the way the writer reads it before it
// writes the queue into the database.
//
// Whatever the file holds: every line that is not blank is either an entry or handed back as it
// was, so nothing is dropped; the lines handed back, kept in the rejected file, read back from it
// byte for byte and as no entry; and the entries, queued again, read back as the same entries,
// whose stored form is stable from the first reading on.
#include "fuzz/FuzzSupport.h"
#include "history/HistoryQueue.h"
#include "history/HistoryRow.h"

#include <QFile>
#include <QJsonDocument>
#include <vector>

using namespace fuzzsupport;

namespace {

QByteArray stored(const HistoryEntry &entry)
{
    return QJsonDocument(HistoryEntryToJson(entry)).toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString queuePath = scratchDir() + QStringLiteral("history-queue.jsonl");
    const QString againPath = scratchDir() + QStringLiteral("history-queue-again.jsonl");
    const QString rejectedPath = scratchDir() + QStringLiteral("history-rejected.jsonl");
    writeFile(queuePath, bytes);
    QFile::remove(againPath);
    QFile::remove(rejectedPath);

    std::vector<QByteArray> unreadable;
    const std::vector<HistoryEntry> entries = HistoryQueue(queuePath).read(&unreadable);
    qsizetype lines = 0;
    for (const QByteArray &line : bytes.split('\n'))
        lines += line.trimmed().isEmpty() ? 0 : 1;
    check(qsizetype(entries.size() + unreadable.size()) == lines, "a line of the queue was dropped");
    for (const HistoryEntry &e : entries)
        check(e.type == HistoryEntry::Type::DocumentPath || !e.row.uid.isEmpty(), "a row without a uid");

    QString error;
    HistoryQueue rejected(rejectedPath);
    check(rejected.appendLines(unreadable, &error), "the unreadable lines cannot be kept", error);
    std::vector<QByteArray> back;
    check(rejected.read(&back).empty(), "an unreadable line reads as an entry from the rejected file");
    check(back == unreadable, "the rejected file gives other lines than were kept");

    HistoryQueue again(againPath);
    check(again.append(entries, &error), "the entries cannot be queued again", error);
    std::vector<QByteArray> none;
    const std::vector<HistoryEntry> reread = again.read(&none);
    check(none.empty(), "a queued entry reads back as no entry");
    check(reread.size() == entries.size(), "queued entries read back as other entries");
    for (std::size_t i = 0; i < entries.size() && i < reread.size(); ++i)
        check(stored(reread[i]) == stored(entries[i]), "an entry reads back otherwise",
              QString::fromUtf8(stored(entries[i])));
    return 0;
}
