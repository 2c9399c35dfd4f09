#pragma once
#include "live/LiveMessages.h"
#include "live/LiveSettings.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

// Publishes the bench's results and state to the plant's MQTT broker, from a thread of its own
// that owns the client: a test only hands its message over and goes on, whatever the broker does.
//
// Each completed test goes to TOPIC/result (the settings' quality of service, not retained), in
// the order the tests completed. A result the broker has not acknowledged waits in the queue file
// beside the results history while the broker cannot be reached, also across a restart of the
// program, and goes out, in order and once, when it is back. The bench's state goes to
// TOPIC/state, retained, with "offline" as the connection's last will, so that a bench that dies
// shows offline; a bench that ends normally says offline itself.
class LivePublisher {
public:
    struct Options {
        LiveSettings settings;
        // Called on the publisher's thread with a sentence for the status bar (or standard
        // error): the broker cannot be reached, and can again; each said once, not at every test.
        std::function<void(const QString &)> notice;
        // How long the publisher leaves an unreachable broker alone before it tries again.
        int retryMs = 5000;
        // How long a connection may take to be accepted.
        int connectTimeoutMs = 10000;
        // How long the end of the program waits for the broker to take what is left.
        int finalFlushMs = 3000;
        // The most results the queue keeps; beyond that the oldest go.
        std::size_t queueLimit = 2000;
        // How long a result may wait for the broker's acknowledgement before it is kept on the
        // disk as well.
        int keepAfterMs = 1000;
    };

    explicit LivePublisher(const Options &options);
    // Hands the broker what is left, says "offline" and waits for that at most finalFlushMs;
    // what the broker has not taken stays in the queue for the next run.
    ~LivePublisher();
    LivePublisher(const LivePublisher &) = delete;
    LivePublisher &operator=(const LivePublisher &) = delete;

    // A test has completed: its result is handed to the publisher's thread. Returns at once.
    void publishTest(LiveTest test);
    // The bench's state changed; an unchanged state costs nothing.
    void setState(BenchState state);

    // Waits until every result and the latest state handed over is acknowledged by the broker;
    // false on time-out.
    bool waitUntilDelivered(int timeoutMs);
    // The broker has accepted the connection.
    bool connected() const;
    // Results acknowledged by the broker since the start.
    std::size_t deliveredCount() const;
    const LiveSettings &settings() const { return options.settings; }

    struct Shared;

private:
    Options options;
    std::shared_ptr<Shared> shared;
    std::thread worker;
};
