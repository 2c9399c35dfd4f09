/*
 * Runs a mosquitto broker as a child process in a temporary folder, and collects messages from it
 * through libmosquitto. The folder, its certificates, password file and port outlive a stop, so a
 * later start finds the same broker state. TLS and login must be chosen before the first
 * successful preparation, because those files are made once. On the subscriber's side the
 * library's network thread fills the shared state under a mutex, while the test's thread polls
 * copies of it.
 */
#include "tests/support/TempMosquitto.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binds to port 0, which makes the kernel pick a free port, and reads the choice back. The socket
// is closed before returning, so another process can take the port in between; start() therefore
// tries more than once. Returns 0 on failure.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A bare TCP connect, closed at once. It shows that something listens on the port, not that a TLS
// handshake or a login would succeed.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TempMosquitto::TempMosquitto() = default;

// Lets the broker end in an orderly way while its folder still exists; left to the members,
// QProcess's destructor would kill it.
TempMosquitto::~TempMosquitto()
{
    stop();
}

bool TempMosquitto::running() const
{
    return process && process->state() == QProcess::Running;
}

// Empty until start() has made the folder. Without requireTls() the path names a file that is not
// created.
QString TempMosquitto::caFile() const
{
    return dir ? dir->filePath(QStringLiteral("ca.pem")) : QString();
}

QString TempMosquitto::otherCaFile() const
{
    return dir ? dir->filePath(QStringLiteral("other-ca.pem")) : QString();
}

// Runs a tool to its end inside the temporary folder, which is why prepare() can pass bare file
// names. `dir` must exist. Both output channels are merged, so the tool's error text lands in
// `reason`.
bool TempMosquitto::run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir->path());
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        reason = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// `prepared` is set only at the end, so a failure halfway makes the next start() do all the steps
// again.
bool TempMosquitto::prepare()
{
    if (prepared)
        return true;
    // -nodes leaves the private keys unencrypted; otherwise openssl would ask for a passphrase,
    // and so would the broker when it loads its key.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (tls) {
        QFile san(dir->filePath(QStringLiteral("san.cnf")));
        if (!san.open(QIODevice::WriteOnly) || san.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n") < 0) {
            reason = QStringLiteral("cannot write the certificate's names");
            return false;
        }
        san.close();
        // Two self-signed authorities made alike; only "ca" signs the server's certificate below.
        for (const char *ca : {"ca", "other-ca"}) {
            const QString name = QLatin1String(ca);
            if (!run(QStringLiteral("openssl"),
                     QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                         QStringList{QStringLiteral("-keyout"), name + ".key", QStringLiteral("-out"),
                                     name + ".pem", QStringLiteral("-days"), QStringLiteral("2"),
                                     QStringLiteral("-subj"), "/CN=" + name}))
                return false;
        }
        // First the key and the signing request, then the certificate signed with ca.key. The ||
        // stops at the first failure, so `reason` stays that of the step that failed.
        if (!run(QStringLiteral("openssl"),
                 QStringList{QStringLiteral("req")} + ec +
                     QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                 QStringLiteral("-out"), QStringLiteral("server.csr"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=localhost")}) ||
            !run(QStringLiteral("openssl"),
                 {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                  QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                  QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                  QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                  QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("san.cnf")}))
            return false;
    }
    // -c creates the file anew, and -b takes the password from the arguments instead of prompting
    // for it.
    if (!loginUser.isEmpty() &&
        !run(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-b"), QStringLiteral("-c"),
                                                  QStringLiteral("passwd"), loginUser, loginPassword}))
        return false;
    prepared = true;
    return true;
}

bool TempMosquitto::start()
{
    if (running())
        return true;
    if (!QFile::exists(QStringLiteral("/usr/sbin/mosquitto"))) {
        reason =
            QStringLiteral("no /usr/sbin/mosquitto (Debian package mosquitto; scripts/deps.sh installs it)");
        return false;
    }
    // Made once and kept across stops: the broker's saved sessions and retained messages live in
    // it.
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid()) {
            reason = QStringLiteral("no temporary folder");
            return false;
        }
    }
    if (!prepare())
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The first attempt reuses the port of an earlier start, so that clients can reconnect to
        // the address they know. Later attempts pick a new one, since the old one may be taken.
        if (serverPort == 0 || attempt > 0)
            serverPort = freeLoopbackPort();
        QFile conf(dir->filePath(QStringLiteral("mosquitto.conf")));
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            reason = QStringLiteral("cannot write the broker's configuration");
            return false;
        }
        // As root the broker would change to its own user, who cannot write the test's folder.
        const QByteArray user = ::geteuid() == 0 ? "user root\n" : "";
        // Absolute paths are needed here: unlike the tools in run(), the broker is not started in
        // this folder.
        const QByteArray folder = QFile::encodeName(dir->path()) + '/';
        const QByteArray security =
            (tls ? "cafile " + folder + "ca.pem\ncertfile " + folder + "server.pem\nkeyfile " + folder +
                       "server.key\n"
                 : QByteArray()) +
            (loginUser.isEmpty() ? QByteArray("allow_anonymous true\n")
                                 : "allow_anonymous false\npassword_file " + folder + "passwd\n");
        // With autosave_interval 0 mosquitto does not save at intervals but when it exits, so what
        // it keeps reaches the disk through an orderly stop.
        conf.write(QByteArray("listener ") + QByteArray::number(serverPort) + " 127.0.0.1\n" + security +
                   "persistence true\n" + "persistence_location " + QFile::encodeName(dir->path()) + "/\n" +
                   "autosave_interval 0\n" + user + "log_dest file " +
                   QFile::encodeName(dir->filePath(QStringLiteral("broker.log"))) + "\n");
        // Closing flushes the text to the disk before the broker reads it.
        conf.close();
        process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral("/usr/sbin/mosquitto"), {QStringLiteral("-c"), conf.fileName()});
        if (!process->waitForStarted(5000)) {
            reason = QStringLiteral("mosquitto did not start: ") + process->errorString();
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        while (process->state() == QProcess::Running && !accepts(serverPort) && clock.elapsed() < 30000)
            QThread::msleep(10);
        // The loop also ends when its time is up, so the port is tried once more before the start
        // counts as a success.
        if (process->state() == QProcess::Running && accepts(serverPort))
            return true;
        QFile log(dir->filePath(QStringLiteral("broker.log")));
        // Each attempt overwrites the reason, so why() tells of the last one. Only the final 2000
        // bytes of the log are quoted.
        reason =
            QStringLiteral("mosquitto did not listen on port %1: %2")
                .arg(serverPort)
                .arg(QString::fromLocal8Bit(
                    process->readAll() + (log.open(QIODevice::ReadOnly) ? log.readAll().right(2000) : "")));
        // A broker that still runs must be gone before the next attempt starts another on the same
        // folder.
        process->kill();
        process->waitForFinished(5000);
    }
    return false;
}

bool TempMosquitto::stop()
{
    if (!running())
        return true;
    // SIGTERM makes mosquitto write its database before it exits. The kill after 30 s is the last
    // resort and loses what was not saved.
    process->terminate();
    if (!process->waitForFinished(30000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    return true;
}

// Returns before there is a connection; call ready() before publishing something the test expects
// to see. The callbacks, login and TLS are set before the network thread starts, so the first
// connection already uses them.
MqttSubscriber::MqttSubscriber(int port, const QString &topicPattern, const QString &clientId,
                               const Login &login)
    : pattern(topicPattern.toUtf8())
{
    mosquitto_lib_init();
    // Cut to 23 characters, the length that MQTT 3.1 allows for a client id: "test-" and 18 of the
    // 32 hex digits. Given ids are cut as well, so two that differ only later would be one client
    // to the broker.
    const QByteArray id =
        (clientId.isEmpty() ? QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128) : clientId)
            .left(23)
            .toUtf8();
    // A session the broker keeps: what comes while the subscriber is away waits for it.
    client = mosquitto_new(id.constData(), false, this);
    mosquitto_connect_callback_set(client, &MqttSubscriber::onConnect);
    mosquitto_subscribe_callback_set(client, &MqttSubscriber::onSubscribe);
    mosquitto_message_callback_set(client, &MqttSubscriber::onMessage);
    // A fixed delay of one second without back-off, so a restarted broker is found again soon.
    mosquitto_reconnect_delay_set(client, 1, 1, false);
    if (!login.user.isEmpty())
        mosquitto_username_pw_set(client, login.user.toUtf8().constData(),
                                  login.password.toUtf8().constData());
    if (!login.cafile.isEmpty())
        mosquitto_tls_set(client, login.cafile.toLocal8Bit().constData(), nullptr, nullptr, nullptr, nullptr);
    // Only notes the address, with a keepalive of 10 s; the thread started next does the
    // connecting, so the broker need not be up yet.
    mosquitto_connect_async(client, "127.0.0.1", port, 10);
    mosquitto_loop_start(client);
}

MqttSubscriber::~MqttSubscriber()
{
    // The order matters: disconnecting keeps the loop from reconnecting, stopping it ends the
    // thread whose callbacks use this object, and only then can the client be freed.
    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, true);
    mosquitto_destroy(client);
}

// Runs on the network thread after each connection, so a reconnect subscribes again. A non-zero rc
// is a refusal, and nothing is subscribed then.
void MqttSubscriber::onConnect(mosquitto *m, void *self, int rc)
{
    auto *s = static_cast<MqttSubscriber *>(self);
    if (rc == 0)
        mosquitto_subscribe(m, nullptr, s->pattern.constData(), 1);
}

void MqttSubscriber::onSubscribe(mosquitto *, void *self, int, int, const int *)
{
    auto *s = static_cast<MqttSubscriber *>(self);
    std::lock_guard lock(s->mutex);
    // Not cleared on a disconnect: ready() tells of the first subscription, not of the present
    // connection.
    s->subscribed = true;
}

// Copies topic and payload, because the library frees the message once the callback returns.
// `retain` marks a message the broker had stored before the subscription.
void MqttSubscriber::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *s = static_cast<MqttSubscriber *>(self);
    std::lock_guard lock(s->mutex);
    s->received.push_back({QString::fromUtf8(message->topic),
                           QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
                           message->retain});
}

bool MqttSubscriber::ready(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            // Held only for the check; holding it through the sleep would keep onSubscribe() from
            // setting the flag.
            std::lock_guard lock(mutex);
            if (subscribed)
                return true;
        }
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
}

// Returns a copy, so the caller can go through it while the network thread adds more.
std::vector<MqttSubscriber::Message> MqttSubscriber::messages() const
{
    std::lock_guard lock(mutex);
    return received;
}

std::vector<MqttSubscriber::Message> MqttSubscriber::on(const QString &topic) const
{
    std::vector<Message> out;
    for (const Message &m : messages())
        if (m.topic == topic)
            out.push_back(m);
    return out;
}

bool MqttSubscriber::waitFor(const std::function<bool(const std::vector<Message> &)> &condition,
                             int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Works on a copy with the mutex released, so the condition may call messages() or on()
        // itself without a deadlock. It is tested before the clock, hence at least once.
        if (condition(messages()))
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
}
