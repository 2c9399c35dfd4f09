#pragma once
#include <QString>

class SettingsStore;

// Where and how the bench publishes its results and its state. Without a "Mqtt" section in the
// settings nothing is published; a plant that watches its benches sets one:
//   [Mqtt]
//   host=mqtt.plant.example
//   port=1883
//   topic=orvalt/bench7
//   user=bench7
//   cafile=/etc/ssl/certs/plant-ca.pem
//   qos=1
// The password is never a setting: it comes from the environment variable ORVALT_MQTT_PASSWORD.
struct LiveSettings {
    // The section is there (any of its keys is set).
    bool enabled = false;
    QString host = QStringLiteral("localhost");
    int port = 1883;
    // Results go to TOPIC/result, the bench's state to TOPIC/state.
    QString topic;
    QString user;
    // With a CA file the connection is TLS, the broker's certificate checked against it.
    QString cafile;
    int qos = 1;
    // The station's name, carried in every result.
    QString station;
    // Where results wait while the broker cannot be reached.
    QString dataFolder;
    // Why the settings cannot be used (a topic with a wildcard, a port out of range), in the
    // running language; empty when they can.
    QString problem;

    // "mqtt.plant.example:1883", as the notices name the broker.
    QString brokerName() const;
    QString resultTopic() const { return topic + QStringLiteral("/result"); }
    QString stateTopic() const { return topic + QStringLiteral("/state"); }
    QString queuePath() const;
};

inline constexpr char kLivePasswordVariable[] = "ORVALT_MQTT_PASSWORD";

// Section "Mqtt" of the store: host (default localhost), port (1883), topic (orvalt/NAME with the
// station's name, see StationName), user, cafile and qos (0, 1 or 2; default 1). The data folder
// is QStandardPaths::AppDataLocation, beside the results history.
LiveSettings ReadLiveSettings(SettingsStore &store);
// The station's name as one level of a topic: the characters a topic level cannot hold ('/', '+',
// '#', control characters) become '_'.
QString TopicLevel(const QString &name);
// Whether the host is this computer (localhost, 127.0.0.0/8, ::1): the one place a password may
// travel without TLS.
bool IsLoopbackHost(const QString &host);
// The password from the environment, empty when it is not set.
QString LivePassword();
