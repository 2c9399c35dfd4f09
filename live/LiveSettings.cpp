/*
 * Turns the stored settings into a LiveSettings value and holds the small text rules for topics,
 * hosts and broker names. ReadLiveSettings() reads each key, fills in defaults and then checks the
 * result. A bad value does not stop the reading: it ends up as a sentence in problem, which a
 * caller has to look at along with enabled before connecting.
 */
#include "live/LiveSettings.h"

#include "platform/Language.h"
#include "platform/SettingsStore.h"
#include "platform/StationName.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Mqtt");

// A value no one types, so that a key that is not there can be told from an empty one.
const QString kAbsent = QStringLiteral("\x01absent\x01");

// A key that is present but empty counts as set, so a bare "host=" is enough to enable publishing.
bool isSet(SettingsStore &store, const char *key)
{
    return store.readText(kSection, QLatin1String(key), kAbsent) != kAbsent;
}

// A topic to publish to: not empty, no wildcard, no NUL, at most 65535 bytes of UTF-8.
QString topicProblem(const QString &topic)
{
    // MQTT limits a topic to 65535 bytes, and the 7 taken off leave room for "/result", the longer
    // of the two suffixes; the base topic may thus have 65528 bytes.
    if (topic.isEmpty() || topic.contains('+') || topic.contains('#') || topic.contains(QChar(0)) ||
        topic.toUtf8().size() > 65535 - 7)
        return tx("The MQTT topic \"%1\" cannot be published to: it must not be empty nor hold + or #.",
                  "无法发布到 MQTT 主题“%1”：主题不能为空，也不能含有 + 或 #。")
            .arg(topic);
    return QString();
}

} // namespace

QString LiveSettings::brokerName() const
{
    // An IPv6 address is written in brackets, so that its port can be told from it.
    const QString shown = host.contains(':') ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shown).arg(port);
}

QString LiveSettings::queuePath() const
{
    return QDir(dataFolder).absoluteFilePath(QStringLiteral("mqtt-queue.jsonl"));
}

QString TopicLevel(const QString &name)
{
    // "Lab/3#" becomes "Lab_3_"; an empty name becomes "_", so that the level is never empty.
    QString level;
    for (const QChar c : name)
        level += (c == '/' || c == '+' || c == '#' || c.category() == QChar::Other_Control) ? QChar('_') : c;
    return level.isEmpty() ? QStringLiteral("_") : level;
}

LiveSettings ReadLiveSettings(SettingsStore &store)
{
    LiveSettings s;
    s.station = StationName(store);
    s.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    for (const char *key : {"host", "port", "topic", "user", "cafile", "qos"})
        s.enabled = s.enabled || isSet(store, key);
    const QString host = store.readText(kSection, QStringLiteral("host"), QString()).trimmed();
    if (!host.isEmpty())
        s.host = host;
    s.port = store.readInt(kSection, QStringLiteral("port"), 1883);
    const QString topic = store.readText(kSection, QStringLiteral("topic"), QString()).trimmed();
    // Only the station's name is made into a single level; a topic from the settings keeps its own
    // slashes and is judged by topicProblem() below.
    s.topic = topic.isEmpty() ? QStringLiteral("orvalt/") + TopicLevel(s.station) : topic;
    // A topic ending in '/' would give TOPIC//state.
    while (s.topic.size() > 1 && s.topic.endsWith('/'))
        s.topic.chop(1);
    s.user = store.readText(kSection, QStringLiteral("user"), QString()).trimmed();
    s.cafile = store.readText(kSection, QStringLiteral("cafile"), QString()).trimmed();
    s.qos = store.readInt(kSection, QStringLiteral("qos"), 1);

    // Only the first problem found is reported: port, then quality of service, then topic.
    if (s.port < 1 || s.port > 65535)
        s.problem = tx("The MQTT port %1 is not a port: it is a number from 1 to 65535.",
                       "MQTT 端口 %1 无效：端口为 1 到 65535 之间的数。")
                        .arg(s.port);
    else if (s.qos < 0 || s.qos > 2)
        s.problem =
            tx("The MQTT quality of service %1 is not 0, 1 or 2.", "MQTT 服务质量 %1 不是 0、1 或 2。")
                .arg(s.qos);
    else
        s.problem = topicProblem(s.topic);
    return s;
}

bool IsLoopbackHost(const QString &host)
{
    // The text alone is compared, with no name lookup. The digit test matters because
    // "127.a.b.example" also starts with "127." and has three dots, yet may name another computer.
    return host == QLatin1String("localhost") || host == QLatin1String("::1") ||
           (host.startsWith(QLatin1String("127.")) && host.count('.') == 3 &&
            std::all_of(host.begin(), host.end(), [](QChar c) { return c == '.' || c.isDigit(); }));
}

QString LivePassword()
{
    return qEnvironmentVariable(kLivePasswordVariable);
}
