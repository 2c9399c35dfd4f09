/*
 * Subscribes to an MQTT broker and prints one tab-separated line for each bench state or result
 * until a signal stops it. RunLiveWatch drives everything from one thread: the callbacks run
 * inside its mosquitto_loop calls and share a Watch with it, so that needs no lock. onConnect
 * subscribes, onSubscribe ends the wait at the start, and onMessage passes topic and payload to
 * WatchLine and writes what comes back. The signal handler touches only g_watchStop, which the
 * loops poll.
 */
#include "live/LiveWatch.h"

#include "platform/Language.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mosquitto.h>
#include <netdb.h>
#include <unistd.h>

namespace {

// A field of a line: control characters (a tab, a line break, a terminal's escape) become blanks,
// so that no message can break the columns or drive the terminal.
QString field(const QJsonValue &value)
{
    // Null, missing, array and object values leave the text empty and so end as "-".
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'g', 12);
    else if (value.isBool())
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Blanking tabs here is what lets WatchLine join its fields with tabs and still keep the
    // columns apart.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = ' ';
    }
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Set by the signal handler and reset at each run. It must be lock-free, because a handler that
// interrupts a lock's holder could wait for ever.
std::atomic<bool> g_watchStop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void printError(const QString &text)
{
    std::fprintf(stderr, "orvalt: %s\n", text.toLocal8Bit().constData());
}

// The callbacks' shared state, handed to mosquitto as a plain pointer, so it must outlive the
// client. A non-empty refusal means the broker answered the connection with an error.
struct Watch {
    std::FILE *out;
    QByteArray pattern;
    int qos;
    bool subscribed = false;
    QString refusal;
};

// Subscribing here rather than once after the connect call also renews the subscription after a
// reconnect, since the session is a clean one and the broker keeps nothing of it.
void onConnect(mosquitto *m, void *self, int rc)
{
    auto *w = static_cast<Watch *>(self);
    if (rc != 0) {
        w->refusal = QString::fromUtf8(mosquitto_connack_string(rc));
        return;
    }
    mosquitto_subscribe(m, nullptr, w->pattern.constData(), w->qos);
}

void onSubscribe(mosquitto *, void *self, int, int, const int *)
{
    static_cast<Watch *>(self)->subscribed = true;
}

void onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *w = static_cast<Watch *>(self);
    // An MQTT payload carries its length and need not end in a zero byte, so the length is passed
    // along.
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    const QString line = WatchLine(QString::fromUtf8(message->topic), payload);
    if (line.isEmpty())
        return;
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), w->out);
    // A script reading a pipe sees each line as it comes.
    std::fflush(w->out);
}

// Reads errno for two of the codes, so it must run before another call can change errno.
QString connectError(int rc)
{
    if (rc == MOSQ_ERR_EAI)
        return QString::fromLocal8Bit(gai_strerror(errno));
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

QString unreachable(const LiveSettings &s, const QString &reason)
{
    return tx("The MQTT broker %1 cannot be reached (%2).", "无法连接 MQTT 服务器 %1（%2）。")
        .arg(s.brokerName(), reason);
}

} // namespace

// The topic's ending picks the layout, and "orvalt/bench7/state" gives the bench "orvalt/bench7".
// A payload that is no JSON object parses to an empty object, so it fails the check for a string
// "state" or "uid" and yields no line.
QString WatchLine(const QString &topic, const QByteArray &payload)
{
    const bool state = topic.endsWith(QLatin1String("/state"));
    const bool result = topic.endsWith(QLatin1String("/result"));
    if (!state && !result)
        return QString();
    const QString bench = field(topic.left(topic.lastIndexOf('/')));
    const QJsonObject o = QJsonDocument::fromJson(payload).object();
    QStringList fields{bench};
    if (state) {
        if (!o.value(QLatin1String("state")).isString())
            return QString();
        fields << QStringLiteral("state") << field(o.value(QLatin1String("since")))
               << field(o.value(QLatin1String("state"))) << field(o.value(QLatin1String("lastVerdict")));
    } else {
        if (!o.value(QLatin1String("uid")).isString())
            return QString();
        const QJsonObject product = o.value(QLatin1String("product")).toObject();
        fields << QStringLiteral("result") << field(o.value(QLatin1String("recordedAt")))
               << field(o.value(QLatin1String("kind"))) << field(product.value(QLatin1String("type")))
               << field(product.value(QLatin1String("number"))) << field(o.value(QLatin1String("uid")))
               << field(o.value(QLatin1String("verdict")));
        if (o.value(QLatin1String("simulated")).toBool())
            fields << QStringLiteral("simulated");
    }
    return fields.join('\t');
}

// "lab/bench7" gives "lab/#"; an empty topic, or one that begins with a slash, has an empty first
// level and gives "orvalt/#".
QString DefaultWatchPattern(const LiveSettings &settings)
{
    const QString first = settings.topic.section('/', 0, 0);
    return (first.isEmpty() ? QStringLiteral("orvalt") : first) + QStringLiteral("/#");
}

bool IsWatchPattern(const QString &pattern)
{
    // The limit counts UTF-8 bytes, not characters. A zero character is refused because the check
    // and the subscription both take a C string, which would end there.
    const QByteArray bytes = pattern.toUtf8();
    return !pattern.isEmpty() && !pattern.contains(QChar(0)) && bytes.size() < 65535 &&
           mosquitto_sub_topic_check(bytes.constData()) == MOSQ_ERR_SUCCESS;
}

int RunLiveWatch(const LiveSettings &settings, const QString &pattern, std::FILE *out)
{
    mosquitto_lib_init();
    // A QoS outside MQTT's 0 to 2 becomes 1.
    Watch watch{out, pattern.toUtf8(), settings.qos >= 0 && settings.qos <= 2 ? settings.qos : 1, false,
                QString()};
    mosquitto *m = mosquitto_new(nullptr, true, &watch);
    if (!m) {
        printError(unreachable(settings, QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    mosquitto_connect_callback_set(m, onConnect);
    mosquitto_subscribe_callback_set(m, onSubscribe);
    mosquitto_message_callback_set(m, onMessage);
    const QByteArray password = LivePassword().toUtf8();
    // This check comes before the password is given to the client and before any connection:
    // without a CA file it may go only to a loopback host.
    if (!password.isEmpty() && settings.cafile.isEmpty() && !IsLoopbackHost(settings.host)) {
        printError(
            unreachable(settings, tx("the password is sent only over TLS: set cafile in the Mqtt section",
                                     "密码只通过 TLS 发送：请在 Mqtt 设置中给出 cafile")));
        mosquitto_destroy(m);
        return 1;
    }
    // Without a user no password is given to the client either; an empty password is passed as
    // null, meaning none.
    if (!settings.user.isEmpty()) {
        mosquitto_username_pw_set(m, settings.user.toUtf8().constData(),
                                  password.isEmpty() ? nullptr : password.constData());
    }
    if (!settings.cafile.isEmpty()) {
        const QByteArray cafile = QFileInfo(settings.cafile).absoluteFilePath().toLocal8Bit();
        if (mosquitto_tls_set(m, cafile.constData(), nullptr, nullptr, nullptr, nullptr) !=
            MOSQ_ERR_SUCCESS) {
            printError(unreachable(
                settings, tx("the CA file %1 cannot be read", "无法读取 CA 文件 %1").arg(settings.cafile)));
            mosquitto_destroy(m);
            return 1;
        }
    }

    // The flag is cleared before the handlers are installed, so a signal that arrives right after
    // them is not lost.
    g_watchStop = false;
    struct sigaction action {};
    action.sa_handler = [](int) { g_watchStop = true; };
    sigemptyset(&action.sa_mask);
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);

    int status = 0;
    int rc = mosquitto_connect(m, settings.host.toUtf8().constData(), settings.port, 10);
    // The broker's answer to the connection comes with the first reads.
    for (int i = 0;
         rc == MOSQ_ERR_SUCCESS && !watch.subscribed && watch.refusal.isEmpty() && !g_watchStop && i < 100;
         ++i)
        rc = mosquitto_loop(m, 100, 1);
    // Stopping by a signal before the subscription is confirmed is no failure: it takes the other
    // branch, skips the loop and returns 0.
    if (rc != MOSQ_ERR_SUCCESS || !watch.refusal.isEmpty() || (!watch.subscribed && !g_watchStop)) {
        printError(unreachable(settings, !watch.refusal.isEmpty() ? watch.refusal
                                         : rc != MOSQ_ERR_SUCCESS ? connectError(rc)
                                                                  : tx("no answer", "无应答")));
        status = 1;
    } else {
        bool lost = false;
        while (!g_watchStop) {
            rc = mosquitto_loop(m, 200, 1);
            if (rc == MOSQ_ERR_SUCCESS)
                continue;
            // Said once per outage: lost stays true while reconnecting fails, and is cleared when
            // it succeeds so that the next loss is reported again.
            if (!lost)
                printError(tx("The connection to the MQTT broker %1 was lost; trying again.",
                              "与 MQTT 服务器 %1 的连接已断开，正在重试。")
                               .arg(settings.brokerName()));
            lost = true;
            // One second between attempts, slept in tenths so that a signal is noticed soon.
            for (int i = 0; i < 10 && !g_watchStop; ++i)
                ::usleep(100000);
            watch.subscribed = false;
            if (!g_watchStop && mosquitto_reconnect(m) == MOSQ_ERR_SUCCESS)
                lost = false;
        }
        mosquitto_disconnect(m);
    }
    // The caller gets back the signal handling it had before the run.
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    mosquitto_destroy(m);
    return status;
}
