#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QProcess;
struct mosquitto;

// An MQTT broker of a test's own: Debian's mosquitto in a temporary folder, listening on
// 127.0.0.1 at a free port, anonymous clients allowed, its sessions and retained messages kept on
// the disk across a stop and a start.
class TempMosquitto {
public:
    TempMosquitto();
    ~TempMosquitto();
    TempMosquitto(const TempMosquitto &) = delete;
    TempMosquitto &operator=(const TempMosquitto &) = delete;

    // Before the first start: TLS with a certificate for 127.0.0.1 and localhost from a CA of the
    // test's own (caFile()), and one user with a password instead of anonymous clients.
    void requireTls() { tls = true; }
    void requireLogin(const QString &user, const QString &password)
    {
        loginUser = user;
        loginPassword = password;
    }
    // The CA that signed the broker's certificate, and another one that did not.
    QString caFile() const;
    QString otherCaFile() const;

    // Starts the broker (again on the same port after a stop); false with the reason in why().
    bool start();
    // Stops it as a service stop does, saving what it keeps.
    bool stop();
    const QString &why() const { return reason; }
    int port() const { return serverPort; }
    bool running() const;

private:
    bool prepare();
    bool run(const QString &program, const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> process;
    QString reason;
    int serverPort = 0;
    bool tls = false;
    bool prepared = false;
    QString loginUser;
    QString loginPassword;
};

// A subscriber for tests: connects to the broker on loopback, subscribes to a pattern with QoS 1
// in a session the broker keeps across its restart, and collects every message it gets.
class MqttSubscriber {
public:
    struct Message {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };

    // With a CA file the connection is TLS; with a user, a login.
    struct Login {
        QString cafile;
        QString user;
        QString password;
    };
    MqttSubscriber(int port, const QString &pattern, const QString &clientId = QString(),
                   const Login &login = {});
    ~MqttSubscriber();
    MqttSubscriber(const MqttSubscriber &) = delete;
    MqttSubscriber &operator=(const MqttSubscriber &) = delete;

    // Connected and subscribed (waits for it, at most the bound).
    bool ready(int timeoutMs = 30000);
    std::vector<Message> messages() const;
    // The messages on one topic, in the order they came.
    std::vector<Message> on(const QString &topic) const;
    // Waits until the condition on the messages holds; false after the time.
    bool waitFor(const std::function<bool(const std::vector<Message> &)> &condition,
                 int timeoutMs = 30000) const;

private:
    static void onConnect(mosquitto *, void *self, int rc);
    static void onSubscribe(mosquitto *, void *self, int mid, int count, const int *granted);
    static void onMessage(mosquitto *, void *self, const struct mosquitto_message *message);

    mosquitto *client = nullptr;
    QByteArray pattern;
    mutable std::mutex mutex;
    std::vector<Message> received;
    bool subscribed = false;
};
