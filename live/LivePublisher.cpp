/*
 * Publishes test results and the bench's state to an MQTT broker from a thread of its own, so that
 * the window does not wait for the network. The public methods put tests and state changes into
 * Shared under its mutex and wake the thread through an eventfd. There a Worker turns tests into
 * JSON, holds them in an outbox until the broker acknowledges them, and reconnects after a loss.
 * Results that cannot go out soon are also put in a queue file, which is read again at the next
 * start. The destructor gives what is left a limited time to go out, then joins the thread.
 */
#include "live/LivePublisher.h"

#include "live/LiveQueue.h"
#include "platform/Language.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds between the client's keep-alive pings: a broker that went away without a word is
// noticed after one and a half of these.
constexpr int kKeepAliveSeconds = 10;

// The library's initialisation is not thread-safe and must come before its other calls; call_once
// keeps it to one run even if several publishers start together.
void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString unreachableNotice(const QString &broker, const QString &reason)
{
    // Short enough for the status bar of the fixed-size window.
    return tx("MQTT broker %1 unreachable (%2): results are kept and sent later.",
              "无法连接 MQTT 服务器 %1（%2），结果已保存，恢复连接后自动发布。")
        .arg(broker, reason);
}

QString reachedNotice(const QString &broker, std::size_t kept)
{
    return tx("MQTT broker %1 reachable again: %2 kept results are published now.",
              "MQTT 服务器 %1 已恢复连接，正在补发 %2 条保存的结果。")
        .arg(broker)
        .arg(kept);
}

QString unkeptNotice(const QString &broker, const QString &reason)
{
    return tx("The results for the MQTT broker %1 cannot be kept on this computer (%2); they are held "
              "until the program ends.",
              "发往 MQTT 服务器 %1 的结果无法保存在本机（%2），暂存在内存中，直到程序退出。")
        .arg(broker, reason);
}

QString droppedNotice(const QString &broker, std::size_t dropped)
{
    return tx("The queue of results for the MQTT broker %1 is full: the %2 oldest were dropped (the "
              "results history keeps them).",
              "发往 MQTT 服务器 %1 的结果队列已满：最早的 %2 条已丢弃（测试结果历史记录中仍有）。")
        .arg(broker)
        .arg(dropped);
}

QString settingsNotice(const QString &problem)
{
    return problem + tx(" Nothing is published.", "不发布任何消息。");
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// What the user-interface thread and the publisher's thread share; the rest belongs to one.
struct LivePublisher::Shared {
    // Guards the plain fields below; the two atomics are read without it.
    std::mutex mutex;
    // Notified at the end of a pass of the thread; waitUntilDelivered() waits on it.
    std::condition_variable idle;
    std::deque<LiveTest> incoming;
    BenchState state = BenchState::Idle;
    QString since = LiveTimestamp();
    std::optional<QString> lastVerdict;
    // Counts every change of the state message; the thread says which one the broker has.
    std::uint64_t stateVersion = 1;
    // The newest version the broker is known to have; equal to stateVersion when nothing is left
    // to say about the state.
    std::uint64_t stateDelivered = 0;
    // Results still in the thread's outbox after its last pass.
    std::size_t outstanding = 0;
    // Starts true, so that a wait made before the thread's first pass does not report success
    // while results from the queue file are still unread.
    bool busy = true;
    bool stop = false;
    std::atomic<bool> connected{false};
    std::atomic<std::size_t> delivered{0};
    int wakeFd = -1;

    // Ends the thread's poll(). The eventfd keeps its count until it is read, so a wake that comes
    // just before the poll is not lost.
    void wake()
    {
        // An eventfd takes writes of exactly eight bytes and adds the value to its counter.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
};

namespace {

// The publisher's thread: the client, the results not acknowledged yet, and what it has said.
class Worker {
public:
    Worker(const LivePublisher::Options &options, LivePublisher::Shared &shared)
        : options(options), s(options.settings), shared(shared),
          queue(options.settings.queuePath(), options.queueLimit)
    {}

    ~Worker()
    {
        if (mosq)
            mosquitto_destroy(mosq);
    }

    // The thread's main loop. A pass takes over new tests and the current state under the lock,
    // then works without it, so that publishTest() and setState() are not held up by disk or
    // network. Before waiting it looks at Shared again and starts over if something arrived
    // meanwhile.
    void run()
    {
        if (!s.problem.isEmpty()) {
            notify(settingsNotice(s.problem));
            runWithoutBroker();
            return;
        }
        initLibrary();
        // What the file still holds goes to the front of the outbox, already marked as on disk so
        // that it is not appended a second time. Without the file the results live in memory
        // alone.
        if (queue.acquire()) {
            for (LiveMessage &m : queue.read())
                outbox.push_back({std::move(m), true});
        }
        std::unique_lock lock(shared.mutex);
        for (;;) {
            std::vector<LiveTest> tests(std::make_move_iterator(shared.incoming.begin()),
                                        std::make_move_iterator(shared.incoming.end()));
            shared.incoming.clear();
            // Read under the same lock as the incoming tests, so tests handed over before the stop
            // are still taken in this last pass.
            const bool stopping = shared.stop;
            // Takes the latest state only: if the bench went from idle to testing to held during
            // one pass, "testing" is not published.
            state = {shared.state, shared.since, shared.lastVerdict, shared.stateVersion};
            shared.busy = true;
            lock.unlock();

            take(std::move(tests));
            if (stopping) {
                finish();
                lock.lock();
                shared.outstanding = outbox.size();
                shared.busy = false;
                shared.idle.notify_all();
                return;
            }
            step();

            lock.lock();
            shared.outstanding = outbox.size();
            shared.stateDelivered = stateDelivered;
            shared.busy = false;
            shared.idle.notify_all();
            if (!shared.incoming.empty() || shared.stop || shared.stateVersion != state.version)
                continue;
            lock.unlock();
            waitForWork();
            lock.lock();
        }
    }

private:
    // One result on its way to the broker. It is in flight while `mid` is not 0 and `acked` is
    // false; `mid` belongs to the current connection and goes back to 0 when that ends.
    struct Item {
        LiveMessage message;
        bool onDisk = false;
        int mid = 0;
        bool acked = false;
        Clock::time_point sentAt{};
    };
    struct StateMessage {
        BenchState state = BenchState::Idle;
        QString since;
        std::optional<QString> lastVerdict;
        std::uint64_t version = 0;
    };
    // Connecting lasts from the start of an attempt until the broker accepts it in onConnect();
    // publishing is done when Up.
    enum class Link { Down, Connecting, Up };

    // Settings that cannot be used: the results are taken and forgotten, so nothing waits for
    // them.
    void runWithoutBroker()
    {
        std::unique_lock lock(shared.mutex);
        for (;;) {
            shared.incoming.clear();
            shared.outstanding = 0;
            // Counted as delivered, so that waitUntilDelivered() does not run into its timeout.
            shared.stateDelivered = shared.stateVersion;
            shared.busy = false;
            shared.idle.notify_all();
            if (shared.stop)
                return;
            lock.unlock();
            waitForWork();
            lock.lock();
        }
    }

    void notify(const QString &text)
    {
        if (options.notice)
            options.notice(text);
    }

    void take(std::vector<LiveTest> tests)
    {
        // The JSON is built here, on the publisher's thread, which spares the thread that finished
        // the test the work.
        for (LiveTest &t : tests)
            outbox.push_back({{t.uid, LiveResultJson(t, s.station)}, false});
        trimOutbox();
        // With the link up a result normally gets its acknowledgement soon, and step() puts it on
        // the disk only if that takes too long.
        if (link != Link::Up)
            keepOnDisk(outbox.size());
    }

    // A full queue is said once while the broker stays away, not at every test.
    void announceDropped(std::size_t dropped)
    {
        if (!droppedAnnounced)
            notify(droppedNotice(s.brokerName(), dropped));
        droppedAnnounced = true;
    }

    // The bound holds in memory too, for the results no file takes.
    void trimOutbox()
    {
        std::size_t dropped = 0;
        // The oldest go first: with a limit of 3 and five results in the outbox, the first two are
        // dropped and the file is rewritten without them.
        while (outbox.size() > options.queueLimit && !outbox.empty()) {
            outbox.pop_front();
            ++dropped;
        }
        if (dropped > 0) {
            announceDropped(dropped);
            rewriteDisk();
        }
    }

    // Keeps the first `count` results of the outbox on the disk, those not there yet.
    void keepOnDisk(std::size_t count)
    {
        if (!queue.acquired())
            return;
        std::vector<LiveMessage> fresh;
        for (std::size_t i = 0; i < count && i < outbox.size(); ++i) {
            // With A on disk and B and C new, a count of 2 appends B alone. Because the count runs
            // from the front, the file keeps the outbox's order.
            if (!outbox[i].onDisk && !outbox[i].acked)
                fresh.push_back(outbox[i].message);
        }
        if (fresh.empty())
            return;
        std::size_t dropped = 0;
        QString error;
        // On failure the results stay unmarked, so the next call tries them again; the notice
        // comes once until an append works.
        if (!queue.append(fresh, &dropped, &error)) {
            if (!unkeptAnnounced)
                notify(unkeptNotice(s.brokerName(), error));
            unkeptAnnounced = true;
            return;
        }
        unkeptAnnounced = false;
        for (std::size_t i = 0; i < count && i < outbox.size(); ++i)
            outbox[i].onDisk = true;
        if (dropped > 0) {
            // The file dropped its oldest: so does the outbox, to stay the same list.
            announceDropped(dropped);
            std::size_t gone = 0;
            while (gone < dropped && !outbox.empty() && outbox.front().onDisk) {
                outbox.pop_front();
                ++gone;
            }
        }
    }

    void rewriteDisk()
    {
        if (!queue.acquired())
            return;
        std::vector<LiveMessage> kept;
        for (const Item &i : outbox) {
            if (i.onDisk && !i.acked)
                kept.push_back(i.message);
        }
        QString error;
        queue.replace(kept, &error);
    }

    // Moves the connection on by one step. The `now` taken at the start is earlier than any
    // deadline connect() sets below, so a new attempt does not time out in the step that began it.
    void step()
    {
        const auto now = Clock::now();
        if (link == Link::Down && now >= nextAttempt)
            connect();
        if (link == Link::Connecting && now >= connectDeadline)
            lose(tx("no answer", "无应答"));
        if (link == Link::Up) {
            // The results before the state that names the last one's verdict.
            publishResults();
            publishState();
            // A result the broker is slow to take is safer on the disk as well.
            std::size_t slow = 0;
            // Ends one past the newest slow result: if only the third of five is slow, `slow` is 3
            // and the first three are kept, the faster ones before it included.
            for (std::size_t i = 0; i < outbox.size(); ++i) {
                if (outbox[i].mid != 0 && !outbox[i].acked &&
                    now - outbox[i].sentAt > std::chrono::milliseconds(options.keepAfterMs))
                    slow = i + 1;
            }
            keepOnDisk(slow);
        }
    }

    // Waits for a wake, for the socket or for the next deadline, then lets service() handle the
    // connection. The wait is at most a second, so the client's keep-alive work gets its turn even
    // on a silent line.
    void waitForWork()
    {
        pollfd fds[2] = {{shared.wakeFd, POLLIN, 0}, {-1, 0, 0}};
        int timeoutMs = 1000;
        const auto now = Clock::now();
        const auto msUntil = [&](Clock::time_point t) {
            // The cast cuts off part milliseconds, so one is added: with 0.4 ms left the wait is 1
            // ms, not a row of zero waits. A time 2500 ms away gives 1000, a time already past
            // gives 0.
            return int(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count() + 1, 0, 1000));
        };
        if (link == Link::Down)
            timeoutMs = msUntil(nextAttempt);
        else if (link == Link::Connecting)
            timeoutMs = std::min(timeoutMs, msUntil(connectDeadline));
        if (link != Link::Down) {
            fds[1].fd = mosquitto_socket(mosq);
            // POLLOUT is asked for only while the library has something to send; an idle socket is
            // nearly always writable and would end each poll at once.
            fds[1].events = short(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0));
        }
        const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs);
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t count = 0;
            // Reading sets the counter back to 0, so several wakes count as one and the next poll
            // can wait again.
            [[maybe_unused]] const ssize_t n = ::read(shared.wakeFd, &count, sizeof count);
        }
        // Called without events as well, for the sake of mosquitto_loop_misc().
        if (link != Link::Down)
            service(ready > 0 ? fds[1].revents : 0);
    }

    // Reads and writes what the socket allows, and keeps the connection alive.
    void service(short events)
    {
        // A non-blocking connect reports its outcome as an event on the socket; SO_ERROR then
        // holds the reason, such as a refused connection, which is plainer than the library's
        // later error.
        if (link == Link::Connecting && (events & (POLLOUT | POLLERR | POLLHUP))) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(mosquitto_socket(mosq), SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                error != 0) {
                lose(errnoText(error));
                return;
            }
        }
        // While connecting, a read also drives the TLS handshake, whichever way its socket is ready.
        if ((events & (POLLIN | POLLERR | POLLHUP)) || (link == Link::Connecting && (events & POLLOUT))) {
            const int rc = mosquitto_loop_read(mosq, 64);
            if (!check(rc))
                return;
        }
        if (link != Link::Down && mosquitto_want_write(mosq)) {
            const int rc = mosquitto_loop_write(mosq, 64);
            if (!check(rc))
                return;
        }
        // Sends the keep-alive ping when it is due and reports a broker that left one unanswered.
        if (link != Link::Down)
            check(mosquitto_loop_misc(mosq));
    }

    // True when the work may go on. An error ends the connection through lose(), which destroys
    // the client, so callers must stop using it on false.
    bool check(int rc)
    {
        // A loss earlier in the same step has been dealt with; a later error that follows from it
        // must not count as a second one.
        if (link == Link::Down)
            return false;
        if (rc == MOSQ_ERR_SUCCESS)
            return true;
        lose(reasonFor(rc));
        return false;
    }

    // The broker's refusal, the library's or the system's words for what failed.
    QString reasonFor(int rc) const
    {
        // Comes first because after a refusal the library's code just says that the connection
        // ended.
        if (!refusal.isEmpty())
            return refusal;
        if ((rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE) && !libraryError.isEmpty())
            return libraryError;
        // In this case errno carries the resolver's own error code, which strerror() would
        // misread.
        if (rc == MOSQ_ERR_EAI)
            return QString::fromLocal8Bit(gai_strerror(errno));
        if (rc == MOSQ_ERR_ERRNO)
            return errnoText(errno);
        return QString::fromUtf8(mosquitto_strerror(rc));
    }

    // Starts one attempt with a new client, so nothing of an earlier connection survives in the
    // library; the outbox is what remembers unsent results. Each early way out goes through
    // lose(), which sets the time of the next attempt.
    void connect()
    {
        if (mosq)
            mosquitto_destroy(mosq);
        refusal.clear();
        libraryError.clear();
        // Fetched at each attempt, not once at the start.
        const QByteArray password = LivePassword().toUtf8();
        // A password goes over the network only inside TLS.
        if (!password.isEmpty() && s.cafile.isEmpty() && !IsLoopbackHost(s.host)) {
            lose(tx("the password is sent only over TLS: set cafile in the Mqtt section",
                    "密码只通过 TLS 发送：请在 Mqtt 设置中给出 cafile"));
            return;
        }
        // No client id is given, so a clean session is required. `this` comes back as `self` in
        // the callbacks, which run inside the library calls on this thread and therefore use the
        // Worker's fields without a lock.
        mosq = mosquitto_new(nullptr, true, this);
        if (!mosq) {
            lose(errnoText(errno));
            return;
        }
        // Set before the TLS setup and the connect, so that messages logged during them are
        // caught.
        mosquitto_log_callback_set(mosq, &Worker::onLog);
        mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_connect_callback_set(mosq, &Worker::onConnect);
        mosquitto_publish_callback_set(mosq, &Worker::onPublish);
        if (!s.user.isEmpty()) {
            mosquitto_username_pw_set(mosq, s.user.toUtf8().constData(),
                                      password.isEmpty() ? nullptr : password.constData());
        }
        if (!s.cafile.isEmpty()) {
            const QByteArray cafile = QFileInfo(s.cafile).absoluteFilePath().toLocal8Bit();
            if (mosquitto_tls_set(mosq, cafile.constData(), nullptr, nullptr, nullptr, nullptr) !=
                MOSQ_ERR_SUCCESS) {
                lose(tx("the CA file %1 cannot be read", "无法读取 CA 文件 %1").arg(s.cafile));
                return;
            }
        }
        // The will must be set before connecting. The broker publishes it, retained, if this
        // client vanishes without a proper disconnect; the time of that cannot be known now, so it
        // is null.
        const std::string will = LiveStateJson(BenchState::Offline, QString(), std::nullopt);
        mosquitto_will_set(mosq, s.stateTopic().toUtf8().constData(), int(will.size()), will.data(), s.qos,
                           true);
        // On loopback the connection, and the TLS handshake with it, may be done (or failed) here.
        const int rc = mosquitto_connect_async(mosq, s.host.toUtf8().constData(), s.port, kKeepAliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS) {
            lose(reasonFor(rc));
            return;
        }
        // The deadline covers the network connection, the TLS handshake and the broker's answer
        // together.
        link = Link::Connecting;
        connectDeadline = Clock::now() + std::chrono::milliseconds(options.connectTimeoutMs);
    }

    static void onConnect(mosquitto *, void *self, int rc)
    {
        auto *w = static_cast<Worker *>(self);
        if (rc == 0) {
            w->connected();
        } else {
            // The broker's refusal is the reason; the loop sees the connection end next.
            w->refusal = QString::fromUtf8(mosquitto_connack_string(rc));
        }
    }

    // The library's own words for a failed TLS handshake ("certificate verify failed").
    static void onLog(mosquitto *, void *self, int level, const char *text)
    {
        if (level == MOSQ_LOG_ERR && text)
            static_cast<Worker *>(self)->libraryError = QString::fromUtf8(text).left(300);
    }

    static void onPublish(mosquitto *, void *self, int mid)
    {
        static_cast<Worker *>(self)->acknowledged(mid);
    }

    void connected()
    {
        link = Link::Up;
        shared.connected = true;
        droppedAnnounced = false;
        // Said only if the loss was announced, so a first connection that succeeds stays silent.
        if (announced)
            notify(reachedNotice(s.brokerName(), outbox.size()));
        announced = false;
        for (Item &i : outbox)
            i.mid = 0;
        // Version numbers start at 1, so 0 makes publishState() send the state again on this
        // connection. That is needed even if it has not changed: the broker may have replaced the
        // retained state with the "offline" will.
        stateMid = 0;
        stateSent = 0;
    }

    // Ends the connection or the attempt and plans the next one. Results sent but not acknowledged
    // become unsent again, so the broker may get one twice; its uid shows that it is the same
    // result.
    void lose(const QString &reason)
    {
        // Must be read before the link is set to Down.
        const bool wasUp = link == Link::Up;
        link = Link::Down;
        shared.connected = false;
        if (mosq) {
            mosquitto_destroy(mosq);
            mosq = nullptr;
        }
        nextAttempt = Clock::now() + std::chrono::milliseconds(options.retryMs);
        for (Item &i : outbox)
            i.mid = 0;
        stateMid = 0;
        stateSent = 0;
        // From here it is unknown how long the results must wait, so the whole outbox goes to the
        // file now.
        keepOnDisk(outbox.size());
        // A connection that was up and is gone may come back at the next try; a broker that
        // stays away is said once.
        if (!announced && !inFinish)
            notify(unreachableNotice(s.brokerName(),
                                     wasUp ? tx("the connection was lost", "连接已断开") : reason));
        announced = true;
    }

    // Sends the state if this connection has not carried that version yet. It is retained, so a
    // subscriber who comes later gets the current state at once; results are not.
    void publishState()
    {
        if (stateSent == state.version)
            return;
        const std::string text = LiveStateJson(state.state, state.since, state.lastVerdict);
        int mid = 0;
        const int rc = mosquitto_publish(mosq, &mid, s.stateTopic().toUtf8().constData(), int(text.size()),
                                         text.data(), s.qos, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            check(rc);
            return;
        }
        stateSent = state.version;
        // If an older state is still unacknowledged, its id is forgotten here: only the newest one
        // matters for delivery.
        stateMid = mid;
        // At QoS 0 the broker sends no acknowledgement, so handing the message to the library has
        // to count as delivery.
        if (s.qos == 0)
            stateDelivered = state.version;
    }

    void publishResults()
    {
        const QByteArray topic = s.resultTopic().toUtf8();
        for (Item &i : outbox) {
            // A failed publish or a lost link ends the round; what was not sent stays in the
            // outbox for the next connection.
            if (link != Link::Up)
                return;
            // Skips what is in flight on this connection or already settled.
            if (i.mid != 0 || i.acked)
                continue;
            int mid = 0;
            const int rc = mosquitto_publish(mosq, &mid, topic.constData(), int(i.message.payload.size()),
                                             i.message.payload.data(), s.qos, false);
            if (rc == MOSQ_ERR_PAYLOAD_SIZE || rc == MOSQ_ERR_OVERSIZE_PACKET) {
                // The broker will never take it; it must not hold up the results after it.
                i.acked = true;
                continue;
            }
            if (rc != MOSQ_ERR_SUCCESS) {
                check(rc);
                return;
            }
            i.mid = mid;
            i.sentAt = Clock::now();
            if (s.qos == 0)
                acknowledged(mid);
        }
        // Also clears out results marked as too large above, for which no acknowledgement will
        // come.
        removeAcknowledged();
    }

    // State and results share one sequence of message ids, so the state's pending id is compared
    // first; 0 means that none is pending.
    void acknowledged(int mid)
    {
        if (mid == stateMid && stateMid != 0) {
            stateDelivered = stateSent;
            stateMid = 0;
            return;
        }
        for (Item &i : outbox) {
            // Ids come round again after 65535, so a settled result still waiting behind an older
            // one must not catch the acknowledgement of a newer one.
            if (i.mid == mid && !i.acked) {
                i.acked = true;
                shared.delivered.fetch_add(1);
                break;
            }
        }
        if (!inFinish)
            removeAcknowledged();
    }

    // Results leave the outbox once acknowledged, those before them first; the file marks them
    // taken, and goes once none waits.
    void removeAcknowledged()
    {
        std::vector<QString> taken;
        // With A unacknowledged and B acknowledged, nothing leaves yet; once A is acknowledged
        // both go. The outbox thus stays in order, but its size can include results the broker
        // already has.
        while (!outbox.empty() && outbox.front().acked) {
            if (outbox.front().onDisk)
                taken.push_back(outbox.front().message.uid);
            outbox.pop_front();
        }
        if (taken.empty() || !queue.acquired())
            return;
        const bool moreOnDisk =
            std::any_of(outbox.begin(), outbox.end(), [](const Item &i) { return i.onDisk; });
        QString error;
        if (moreOnDisk)
            queue.markDelivered(taken, &error);
        else
            queue.replace({}, &error);
    }

    // The end of the program: what is left goes out, then "offline", within the time allowed;
    // what the broker has not taken stays on the disk.
    void finish()
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(options.finalFlushMs);
        // True while a result or the state message still waits for the broker.
        const auto pending = [&] {
            for (const Item &i : outbox)
                if (!i.acked)
                    return true;
            return stateMid != 0;
        };
        // Silences the notice of a lost connection and leaves the clearing of acknowledged results
        // to the single pass at the end.
        inFinish = true;
        if (link == Link::Connecting) {
            while (link == Link::Connecting && Clock::now() < deadline)
                waitForWork();
        }
        if (link == Link::Up) {
            // The version is raised so that publishState() sees a state not sent yet. "Offline"
            // has to be sent explicitly, because after a proper disconnect the broker discards the
            // will.
            state = {BenchState::Offline, LiveTimestamp(), state.lastVerdict, state.version + 1};
            publishResults();
            publishState();
            while (link == Link::Up && pending() && Clock::now() < deadline)
                waitForWork();
            if (link == Link::Up) {
                // Only queues or starts the farewell; the loop after it gives the socket time to
                // take the bytes.
                mosquitto_disconnect(mosq);
                while (link == Link::Up && mosquitto_want_write(mosq) && Clock::now() < deadline)
                    waitForWork();
            }
        }
        inFinish = false;
        removeAcknowledged();
        // Covers results that were published but not acknowledged in time; they are sent again
        // after the next start.
        keepOnDisk(outbox.size());
    }

    const LivePublisher::Options &options;
    const LiveSettings &s;
    LivePublisher::Shared &shared;
    LiveQueue queue;
    // Oldest first, in the order the tests were handed over.
    std::deque<Item> outbox;
    StateMessage state;
    // The state version published on the current connection, 0 for none.
    std::uint64_t stateSent = 0;
    std::uint64_t stateDelivered = 0;
    int stateMid = 0;
    mosquitto *mosq = nullptr;
    Link link = Link::Down;
    // Already due, so the first step connects without a delay.
    Clock::time_point nextAttempt = Clock::now();
    Clock::time_point connectDeadline{};
    QString refusal;
    QString libraryError;
    // Whether the present outage has been announced; cleared when the broker accepts a connection.
    bool announced = false;
    bool unkeptAnnounced = false;
    bool droppedAnnounced = false;
    bool inFinish = false;
};

} // namespace

LivePublisher::LivePublisher(const Options &opts) : options(opts), shared(std::make_shared<Shared>())
{
    // Non-blocking, so reading or writing the counter cannot hold up either thread. It must exist
    // before the thread starts, which polls it.
    shared->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    worker = std::thread([this] {
        // As the history's writer: the publisher gives way to the window and the link thread, and
        // a hand-over never takes the processor from the thread that made it.
        [[maybe_unused]] const int niced = ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
        // SCHED_BATCH requires a static priority of 0, which the empty braces give; the nice value
        // set above still applies under it.
        const sched_param batch{};
        ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
        Worker w(options, *shared);
        w.run();
    });
}

// The order matters: the flag is set under the lock, the wake ends the poll, and the descriptor is
// closed only after the join, since the thread uses it to the end. The join can last as long as
// finish() is allowed to take.
LivePublisher::~LivePublisher()
{
    {
        std::lock_guard lock(shared->mutex);
        shared->stop = true;
    }
    shared->wake();
    worker.join();
    if (shared->wakeFd >= 0)
        ::close(shared->wakeFd);
}

void LivePublisher::publishTest(LiveTest test)
{
    {
        std::lock_guard lock(shared->mutex);
        // Copied before the test is moved away below. The verdict is part of the state message,
        // hence the new version.
        shared->lastVerdict = test.verdict;
        ++shared->stateVersion;
        shared->incoming.push_back(std::move(test));
    }
    shared->wake();
}

void LivePublisher::setState(BenchState state)
{
    {
        std::lock_guard lock(shared->mutex);
        // Setting the same state again changes nothing, so `since` keeps the time at which the
        // state began.
        if (shared->state == state)
            return;
        shared->state = state;
        shared->since = LiveTimestamp();
        ++shared->stateVersion;
    }
    shared->wake();
}

// Waits until the broker has the results and the latest state; false if the time runs out first.
bool LivePublisher::waitUntilDelivered(int timeoutMs)
{
    std::unique_lock lock(shared->mutex);
    return shared->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // The conditions cover a test's whole way: it is first in `incoming`, then in the hands of
        // a busy pass, then counted in `outstanding` until it leaves the outbox.
        return !shared->busy && shared->incoming.empty() && shared->outstanding == 0 &&
               shared->stateDelivered == shared->stateVersion;
    });
}

bool LivePublisher::connected() const
{
    return shared->connected;
}

std::size_t LivePublisher::deliveredCount() const
{
    return shared->delivered;
}
