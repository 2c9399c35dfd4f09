// The two things live publishing reads from outside: the queue file it left on the disk (any
// bytes: a crash, a full disk, a hand), and the messages a broker hands `--watch` (any topic, any
// payload). The queue gives each uid once, none empty; a watch line is one line of printable
// text with the columns of its kind, or nothing.
#include "fuzz/FuzzSupport.h"
#include "live/LiveQueue.h"
#include "live/LiveWatch.h"

#include <QSet>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Before the first NUL: the queue file; after it, a topic line and the payload.
    const qsizetype cut = bytes.indexOf('\0');
    const QByteArray queueBytes = cut < 0 ? bytes : bytes.left(cut);
    const QByteArray message = cut < 0 ? bytes : bytes.mid(cut + 1);

    const QString path = fuzzsupport::scratchDir() + QStringLiteral("mqtt-queue.jsonl");
    fuzzsupport::writeFile(path, queueBytes);
    LiveQueue queue(path, 5);
    const std::vector<LiveMessage> read = queue.read();
    QSet<QString> uids;
    for (const LiveMessage &m : read) {
        fuzzsupport::check(!m.uid.isEmpty(), "a queued message without a uid");
        fuzzsupport::check(!uids.contains(m.uid), "a uid twice in the queue", m.uid);
        uids.insert(m.uid);
    }
    // What it read, it writes back and reads again the same, within the limit.
    std::size_t dropped = 0;
    QString error;
    fuzzsupport::check(queue.replace({}, &error), "the queue cannot be removed", error);
    fuzzsupport::check(queue.append(read, &dropped, &error), "the queue cannot be written", error);
    const std::vector<LiveMessage> again = queue.read();
    fuzzsupport::check(again.size() == std::min<std::size_t>(read.size(), 5), "the limit does not hold");
    for (std::size_t i = 0; i < again.size(); ++i) {
        const LiveMessage &m = read[read.size() - again.size() + i];
        fuzzsupport::check(again[i].uid == m.uid && again[i].payload == m.payload,
                           "a message changed on the disk", m.uid);
    }

    const qsizetype newline = message.indexOf('\n');
    const QString topic = QString::fromUtf8(newline < 0 ? message : message.left(newline));
    const QByteArray payload = newline < 0 ? QByteArray() : message.mid(newline + 1);
    for (const QString &t : {topic, topic + QStringLiteral("/state"), topic + QStringLiteral("/result")}) {
        const QString line = WatchLine(t, payload);
        if (line.isEmpty())
            continue;
        for (const QChar c : line)
            fuzzsupport::check(c == '\t' || (c.category() != QChar::Other_Control &&
                                             c != QChar::LineSeparator && c != QChar::ParagraphSeparator),
                               "a control character in a watch line", line);
        const qsizetype columns = line.count('\t') + 1;
        const bool state = t.endsWith(QLatin1String("/state"));
        fuzzsupport::check(state ? columns == 5 : (columns == 8 || columns == 9), "a watch line's columns",
                           line);
    }
    return 0;
}
