/*
 * Checks the live publishing of bench results over MQTT, from reading the settings to the line
 * that a watching terminal shows. The tests of settings, messages, queue and watch lines call
 * those parts directly, while the LivePublisher tests run a publisher against a temporary
 * Mosquitto broker, an unreachable host or unusable settings. A result goes in through
 * publishTest(), waits in a queue file in the Bench's folder while the broker is away, and is seen
 * again by an MqttSubscriber; Notices collects what the publisher says meanwhile. The publisher
 * works on a thread of its own, so the tests wait for a condition before they look. Each publisher
 * lives in an inner block, so that it has ended before the test reads what it left behind and
 * before its Bench goes.
 */
#include "Version.h"
#include "control/ViewState.h"
#include "limits/Verdict.h"
#include "live/LiveMessages.h"
#include "live/LivePublisher.h"
#include "live/LiveQueue.h"
#include "live/LiveSettings.h"
#include "live/LiveWatch.h"
#include "platform/Language.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TempMosquitto.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <mutex>

namespace {

// A payload that is not JSON fails the test without stopping it: the caller gets an empty object,
// and a field read from that is undefined.
QJsonObject parsed(const QByteArray &payload)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload.left(200).toStdString();
    return doc.object();
}

// Makes a finished input test with a few known readings. Only the exact text PASS sets passed to
// true; another verdict, such as "FAIL: PF 0.60 < 0.90", sets it to false, so a test that needs an
// unjudged result has to reset the field itself. Each call makes a new uid, by which the tests
// below follow a result from sender to subscriber.
LiveTest inputTest(int number, const QString &verdict = QStringLiteral("PASS"))
{
    auto record = std::make_shared<TestRecord>();
    record->Vrms = 220.5f;
    record->Arms = 0.1625f;
    record->Power = 35.25f;
    record->inputVoltageWave[3] = -12.5f;
    LiveTest t;
    t.section = SectionInput;
    t.record = record;
    t.product.type = QStringLiteral("T8-36W");
    t.product.number = number;
    t.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    t.recordedAt = LiveTimestamp();
    t.verdict = verdict;
    t.passed = verdict == QLatin1String("PASS") ? std::optional<bool>(true) : std::optional<bool>(false);
    return t;
}

// Notices as the status bar would get them, from the publisher's thread.
struct Notices {
    // The returned function keeps a pointer to this object, so the Notices must outlive the
    // publisher that calls it.
    std::function<void(const QString &)> sink()
    {
        return [this](const QString &text) {
            std::lock_guard lock(mutex);
            texts << text;
        };
    }
    // Returns a copy made under the lock, so a caller can go through the list while the publisher
    // adds to it.
    QStringList all() const
    {
        std::lock_guard lock(mutex);
        return texts;
    }
    // Mutable because all() is const and still has to lock. A mutex cannot be copied or moved, so
    // neither can a Notices, and the pointer in its sink stays right.
    mutable std::mutex mutex;
    QStringList texts;
};

// A publisher's settings for a broker on loopback, its queue in a folder of the test's own.
struct Bench {
    explicit Bench(int port, const QString &topic = QStringLiteral("plant/bench7"))
    {
        settings.enabled = true;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = port;
        settings.topic = topic;
        settings.station = QStringLiteral("bench7");
        settings.dataFolder = data.path();
        // A copy is taken here. A test that changes the host or the user later has to do so in
        // options.settings, as a change to settings would not reach the publisher.
        options.settings = settings;
        options.notice = notices.sink();
        options.retryMs = 100;
        options.connectTimeoutMs = 5000;
        // The tests look for English words in the notices, such as "oldest" and "refused". The
        // flag is global and the destructor sets it to 0, not to its former value, so two Benches
        // must not overlap.
        g_english = 1;
    }
    ~Bench() { g_english = 0; }
    // Declared first and so destroyed last; the folder goes with the Bench, and the queue file
    // with it.
    QTemporaryDir data;
    LiveSettings settings;
    Notices notices;
    LivePublisher::Options options;
};

// Keeps the order of arrival and any repeats, so that comparing the list with the uids sent shows
// a lost, doubled or misplaced message.
QStringList uidsOf(const std::vector<MqttSubscriber::Message> &messages)
{
    QStringList uids;
    for (const auto &m : messages)
        uids << parsed(m.payload).value("uid").toString();
    return uids;
}

} // namespace

// One key in the mqtt section is enough to switch publishing on, while a station name alone leaves
// it off. What is not given comes from defaults.
TEST(LiveSettings, TheSectionDecidesAndTheDefaultsFollowTheStation)
{
    {
        MemorySettingsStore store;
        store.values["station"]["name"] = QStringLiteral("Line 3/bench #7");
        const LiveSettings s = ReadLiveSettings(store);
        EXPECT_FALSE(s.enabled);
    }
    MemorySettingsStore store;
    store.values["mqtt"]["qos"] = QStringLiteral("1");
    store.values["station"]["name"] = QStringLiteral("Line 3/bench #7");
    LiveSettings s = ReadLiveSettings(store);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.host, QStringLiteral("localhost"));
    EXPECT_EQ(s.port, 1883);
    EXPECT_EQ(s.qos, 1);
    EXPECT_EQ(s.station, QStringLiteral("Line 3/bench #7"));
    // The station's name is one level of the topic, whatever it holds.
    EXPECT_EQ(s.topic, QStringLiteral("orvalt/Line 3_bench _7"));
    EXPECT_EQ(s.resultTopic(), QStringLiteral("orvalt/Line 3_bench _7/result"));
    EXPECT_TRUE(s.problem.isEmpty());

    MemorySettingsStore unnamed;
    unnamed.values["mqtt"]["host"] = QStringLiteral("mqtt.plant.example");
    s = ReadLiveSettings(unnamed);
    // With no name in the store, the computer's host name takes its place.
    EXPECT_EQ(s.station, QSysInfo::machineHostName());
    EXPECT_EQ(s.brokerName(), QStringLiteral("mqtt.plant.example:1883"));
}

// Each case breaks one limit: no wildcard in a topic to publish to, a port from 1 to 65535, a QoS
// from 0 to 2. enabled stays true, so that a mistake can be told from publishing that is switched
// off, and problem has to quote the bad value.
TEST(LiveSettings, SettingsThatCannotBeUsedSayWhy)
{
    struct Case {
        const char *key;
        const char *value;
    };
    for (const Case c : {Case{"topic", "plant/+/bench"}, Case{"topic", "plant/#"}, Case{"port", "0"},
                         Case{"port", "70000"}, Case{"qos", "3"}, Case{"qos", "-1"}}) {
        MemorySettingsStore store;
        store.values["mqtt"][QLatin1String(c.key)] = QLatin1String(c.value);
        const LiveSettings s = ReadLiveSettings(store);
        EXPECT_TRUE(s.enabled);
        EXPECT_FALSE(s.problem.isEmpty()) << c.key << "=" << c.value;
        EXPECT_TRUE(s.problem.contains(QLatin1String(c.value))) << s.problem.toStdString();
    }
}

TEST(LiveMessages, AResultCarriesTheTestObjectAndWhereItCameFrom)
{
    LiveTest t = inputTest(17);
    t.messages << QStringLiteral("a box");
    t.simulated = true;
    const QJsonObject o = parsed(QByteArray::fromStdString(LiveResultJson(t, QStringLiteral("bench7"))));
    EXPECT_EQ(o.value("kind").toString(), QStringLiteral("input"));
    EXPECT_EQ(o.value("status").toString(), QStringLiteral("completed"));
    EXPECT_EQ(o.value("messages").toArray(), QJsonArray{QStringLiteral("a box")});
    EXPECT_EQ(o.value("verdict").toString(), QStringLiteral("PASS"));
    EXPECT_EQ(o.value("passed"), QJsonValue(true));
    EXPECT_EQ(o.value("station").toString(), QStringLiteral("bench7"));
    // value() gives Undefined for an absent key, and isNull() is false for that. So this asks for
    // the key to be there and to hold null, like the other checks here that expect null.
    EXPECT_TRUE(o.value("serial").isNull());
    EXPECT_EQ(o.value("uid").toString(), t.uid);
    EXPECT_EQ(o.value("recordedAt").toString(), t.recordedAt);
    EXPECT_EQ(o.value("simulated"), QJsonValue(true));
    EXPECT_EQ(o.value("product").toObject().value("number").toInt(), 17);
    const QJsonObject results = o.value("results").toObject();
    EXPECT_EQ(results.keys(), QStringList{QStringLiteral("input")});
    const QJsonObject input = results.value("input").toObject();
    // JSON numbers come back as double; the cast compares them at the precision of the record.
    // Sample 3 is the one inputTest() sets, so its place in the wave is checked as well.
    EXPECT_EQ(float(input.value("Vrms").toDouble()), 220.5f);
    EXPECT_EQ(float(input.value("inputVoltageWave").toArray().at(3).toDouble()), -12.5f);

    // Not judged: no pass, no fail.
    t.verdict.clear();
    t.passed.reset();
    const QJsonObject unjudged = parsed(QByteArray::fromStdString(LiveResultJson(t, QStringLiteral("b"))));
    EXPECT_TRUE(unjudged.value("passed").isNull());
    EXPECT_EQ(unjudged.value("verdict").toString(), QString());

    // passed has three values: Pass and Fail give true and false, while NotJudged and a Verdict
    // left at its defaults both give nullopt, which must not be taken for a failure.
    Verdict pass;
    pass.outcome = VerdictOutcome::Pass;
    Verdict fail;
    fail.outcome = VerdictOutcome::Fail;
    EXPECT_EQ(VerdictPassed(pass), std::optional<bool>(true));
    EXPECT_EQ(VerdictPassed(fail), std::optional<bool>(false));
    EXPECT_EQ(VerdictPassed(Verdict{}), std::nullopt);
    Verdict notJudged;
    notJudged.outcome = VerdictOutcome::NotJudged;
    EXPECT_EQ(VerdictPassed(notJudged), std::nullopt);
}

TEST(LiveMessages, TheStateNamesItsFieldsAndTheVersion)
{
    const QJsonObject o = parsed(QByteArray::fromStdString(
        LiveStateJson(BenchState::Held, QStringLiteral("2027-01-03T23:50:00.120Z"), QStringLiteral("PASS"))));
    EXPECT_EQ(o.value("state").toString(), QStringLiteral("held"));
    EXPECT_EQ(o.value("since").toString(), QStringLiteral("2027-01-03T23:50:00.120Z"));
    EXPECT_EQ(o.value("lastVerdict").toString(), QStringLiteral("PASS"));
    EXPECT_EQ(o.value("program_version").toString(), QStringLiteral(ORVALT_VERSION));
    // An empty time and an empty verdict become null in the message, not empty text.
    const QJsonObject will = parsed(QByteArray::fromStdString(LiveStateJson(BenchState::Offline, {}, {})));
    EXPECT_EQ(will.value("state").toString(), QStringLiteral("offline"));
    EXPECT_TRUE(will.value("since").isNull());
    EXPECT_TRUE(will.value("lastVerdict").isNull());

    // testRunning alone gives Testing. With continuousActive at 1 the timer decides: 1 is Testing,
    // 0 is Held.
    ViewState view;
    EXPECT_EQ(BenchStateOf(view), BenchState::Idle);
    view.testRunning = true;
    EXPECT_EQ(BenchStateOf(view), BenchState::Testing);
    view.testRunning = false;
    view.continuous.continuousActive = 1;
    view.continuous.testTimer = 1;
    EXPECT_EQ(BenchStateOf(view), BenchState::Testing);
    view.continuous.testTimer = 0;
    EXPECT_EQ(BenchStateOf(view), BenchState::Held);
}

TEST(LiveQueue, KeepsOrderOnceEachAndItsBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.jsonl"));
    LiveQueue queue(path, 3);
    ASSERT_TRUE(queue.acquire());
    // The first queue keeps its claim on the path, so this acquire() fails. Reading needs no
    // claim, which is why tests can look into the file through a LiveQueue of their own while a
    // publisher holds it.
    LiveQueue other(path, 3);
    EXPECT_FALSE(other.acquire()) << "a second program must not publish the same queue";
    std::size_t dropped = 0;
    QString error;
    ASSERT_TRUE(queue.append({{"a", "{\"n\":1}"}, {"b", "{\"n\":2}"}}, &dropped, &error));
    EXPECT_EQ(dropped, 0u);
    // A torn line from a crash, and a uid written twice by a retry.
    {
        // Adds a second whole line for b, then half a line for c without a newline. The block
        // closes the file, so both are written before the next append, which must not join d to
        // the broken line.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("{\"uid\":\"b\",\"payload\":\"{\\\"n\\\":2}\"}\n{\"uid\":\"c\",\"pay");
    }
    ASSERT_TRUE(queue.append({{"d", "{\"n\":4}"}}, &dropped, &error));
    // A new object has to take everything from the file. Four whole lines and a broken one give
    // three messages: a, b once, and d.
    std::vector<LiveMessage> read = LiveQueue(path, 3).read();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].uid, QStringLiteral("a"));
    EXPECT_EQ(read[1].uid, QStringLiteral("b"));
    EXPECT_EQ(read[2].uid, QStringLiteral("d"));
    EXPECT_EQ(read[2].payload, "{\"n\":4}");
    // a, b, d, e and f are five with a bound of three, so a and b go. dropped counts messages and
    // not lines: the second line for b does not make it three.
    ASSERT_TRUE(queue.append({{"e", "{}"}, {"f", "{}"}}, &dropped, &error));
    EXPECT_EQ(dropped, 2u);
    read = queue.read();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].uid, QStringLiteral("d"));
    EXPECT_EQ(read[2].uid, QStringLiteral("f"));
    // What the broker took is marked so, without writing the file anew.
    ASSERT_TRUE(queue.markDelivered({QStringLiteral("d"), QStringLiteral("e")}, &error));
    read = LiveQueue(path, 3).read();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].uid, QStringLiteral("f"));
    EXPECT_EQ(queue.size(), 1u);
    // An empty list removes the file. The publisher tests take the missing file as the sign that
    // nothing is waiting.
    ASSERT_TRUE(queue.replace({}, &error));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(LivePublisher, ResultsAndStateReachASubscriberFieldByField)
{
    TempMosquitto broker;
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    // Has to be ready before the publisher starts, or the broker could pass on the first messages
    // with nobody listening. The # takes in both the result and the state topic.
    MqttSubscriber sub(broker.port(), QStringLiteral("plant/bench7/#"));
    ASSERT_TRUE(sub.ready());
    Bench bench(broker.port());
    std::vector<LiveTest> sent;
    {
        LivePublisher publisher(bench.options);
        publisher.setState(BenchState::Testing);
        for (int i = 1; i <= 3; ++i) {
            sent.push_back(
                inputTest(i, i == 2 ? QStringLiteral("FAIL: PF 0.60 < 0.90") : QStringLiteral("PASS")));
            publisher.publishTest(sent.back());
        }
        ASSERT_TRUE(publisher.waitUntilDelivered(testsupport::kConditionBoundMs));
        // The state set above was sent too, but the count covers results alone.
        EXPECT_EQ(publisher.deliveredCount(), 3u);
        // Delivered means that the broker has the message; it may reach the subscriber a little
        // later, hence a wait of its own.
        ASSERT_TRUE(sub.waitFor([](const auto &m) {
            return std::count_if(m.begin(), m.end(), [](const auto &x) {
                       return x.topic == QLatin1String("plant/bench7/result");
                   }) == 3;
        }));
        // A dashboard that comes later finds the bench's state kept by the broker.
        MqttSubscriber late(broker.port(), QStringLiteral("plant/bench7/state"));
        ASSERT_TRUE(late.waitFor([](const auto &m) { return !m.empty(); }));
        const auto state = late.messages().front();
        EXPECT_TRUE(state.retained);
        const QJsonObject o = parsed(state.payload);
        EXPECT_EQ(o.value("state").toString(), QStringLiteral("testing"));
        // The third result was a PASS and has replaced the FAIL of the second.
        EXPECT_EQ(o.value("lastVerdict").toString(), QStringLiteral("PASS"));
        EXPECT_FALSE(o.value("since").toString().isEmpty());
        EXPECT_EQ(o.value("program_version").toString(), QStringLiteral(ORVALT_VERSION));
    }
    const auto results = sub.on(QStringLiteral("plant/bench7/result"));
    ASSERT_EQ(results.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(results[i].retained);
        // Compares the whole text, in the order of sending, with what LiveResultJson() makes of
        // the same test. Index 1 is the result with the FAIL verdict.
        EXPECT_EQ(results[i].payload.toStdString(), LiveResultJson(sent[i], QStringLiteral("bench7")));
        const QJsonObject o = parsed(results[i].payload);
        EXPECT_EQ(o.value("uid").toString(), sent[i].uid);
        EXPECT_EQ(o.value("passed"), QJsonValue(i != 1));
    }
    EXPECT_TRUE(bench.notices.all().isEmpty()) << bench.notices.all().join('\n').toStdString();
    // A bench that ends says so itself, keeping its last verdict.
    ASSERT_TRUE(sub.waitFor([](const auto &m) {
        return !m.empty() && m.back().topic == QLatin1String("plant/bench7/state") &&
               m.back().payload.contains("\"offline\"");
    }));
    const QJsonObject last = parsed(sub.on(QStringLiteral("plant/bench7/state")).back().payload);
    EXPECT_EQ(last.value("lastVerdict").toString(), QStringLiteral("PASS"));
    EXPECT_FALSE(last.value("since").isNull());
}

// Eight results in all: one with the broker there, four while it is away, two left over when the
// publisher ends and one from the next run. The comparison at the end needs each of them once, in
// the order of sending.
TEST(LivePublisher, ABrokerAwayLosesAndDoublesNothing)
{
    TempMosquitto broker;
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    MqttSubscriber sub(broker.port(), QStringLiteral("plant/bench7/result"), QStringLiteral("keeper-1"));
    ASSERT_TRUE(sub.ready());
    Bench bench(broker.port());
    QStringList sent;
    auto send = [&](LivePublisher &p) {
        LiveTest t = inputTest(sent.size() + 1);
        // The uid is noted before the move, after which t may no longer hold it.
        sent << t.uid;
        p.publishTest(std::move(t));
    };
    {
        LivePublisher publisher(bench.options);
        send(publisher);
        ASSERT_TRUE(publisher.waitUntilDelivered(testsupport::kConditionBoundMs));
        ASSERT_TRUE(broker.stop());
        for (int i = 0; i < 4; ++i)
            send(publisher);
        // Kept on the disk while the broker is away.
        ASSERT_TRUE(testsupport::processEventsUntil(
            [&] { return LiveQueue(bench.settings.queuePath(), 100).read().size() == 4; }));
        ASSERT_TRUE(broker.start()) << broker.why().toStdString();
        ASSERT_TRUE(publisher.waitUntilDelivered(testsupport::kConditionBoundMs));
        EXPECT_FALSE(QFile::exists(bench.settings.queuePath()));
        // Away again when the program ends: the results wait for the next run.
        ASSERT_TRUE(broker.stop());
        send(publisher);
        send(publisher);
    }
    // The first publisher has ended without a broker, so its last two results must be on the disk
    // by now.
    ASSERT_EQ(LiveQueue(bench.settings.queuePath(), 100).read().size(), 2u);
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    {
        LivePublisher next(bench.options);
        // Two older results wait in the file. The new one has to go out after them, as the uids
        // are compared in order.
        send(next);
        ASSERT_TRUE(next.waitUntilDelivered(testsupport::kConditionBoundMs));
    }
    // Waits for at least as many as were sent, not exactly as many, so that a doubled message
    // shows as a difference in the lists and not as a wait that runs out.
    ASSERT_TRUE(sub.waitFor([&](const auto &m) { return int(m.size()) >= sent.size(); }));
    EXPECT_EQ(uidsOf(sub.messages()), sent);
    // Away and back twice, said once each time, naming the broker.
    const QStringList notices = bench.notices.all();
    // The first run alone gives three: away, back and away again. The filter below must keep the
    // full number, so each notice has to name the broker.
    ASSERT_GE(notices.size(), 3);
    EXPECT_TRUE(notices[0].contains(bench.settings.brokerName())) << notices[0].toStdString();
    EXPECT_EQ(notices.filter(bench.settings.brokerName()).size(), notices.size());
}

TEST(LivePublisher, ABadHostOrPortIsSaidOnceAndNeverHoldsUpATest)
{
    struct Case {
        const char *host;
        int port;
        const char *reason;
    };
    // Starting and stopping a broker yields a port with no listener. Should either step fail, port
    // 1 is used.
    const int closedPort = [] {
        TempMosquitto probe; // a port that was free a moment ago and has no listener now
        return probe.start() && probe.stop() ? probe.port() : 1;
    }();
    // Names under .invalid are reserved and do not resolve, so the first case fails at the lookup,
    // while the second reaches this computer and is refused.
    for (const Case c : {Case{"nonexistent.invalid", 1883, ""}, Case{"127.0.0.1", closedPort, "refused"}}) {
        Bench bench(c.port);
        bench.options.settings.host = QLatin1String(c.host);
        {
            LivePublisher publisher(bench.options);
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < 5; ++i)
                publisher.publishTest(inputTest(i + 1));
            // Handing over is a list operation, not a network one.
            EXPECT_LT(clock.elapsed(), 1000);
            ASSERT_TRUE(testsupport::processEventsUntil([&] { return !bench.notices.all().isEmpty(); }));
            ASSERT_TRUE(testsupport::processEventsUntil(
                [&] { return LiveQueue(bench.options.settings.queuePath(), 100).read().size() == 5; }));
            // Several tries later, still one notice.
            QThread::msleep(400);
            EXPECT_FALSE(publisher.connected());
        }
        // Read after the publisher has ended, so a second notice given on its way out would count
        // too.
        const QStringList notices = bench.notices.all();
        ASSERT_EQ(notices.size(), 1) << notices.join('\n').toStdString();
        EXPECT_TRUE(notices[0].contains(QStringLiteral("%1:%2").arg(QLatin1String(c.host)).arg(c.port)))
            << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << notices[0].toStdString();
    }
}

TEST(LivePublisher, AFullQueueDropsTheOldestAndSaysSo)
{
    Bench bench(1);
    bench.options.settings.host = QStringLiteral("nonexistent.invalid");
    bench.options.queueLimit = 3;
    QStringList uids;
    {
        LivePublisher publisher(bench.options);
        // One at a time, so that the fourth and the fifth each drop one.
        for (int i = 0; i < 5; ++i) {
            LiveTest t = inputTest(i + 1);
            uids << t.uid;
            publisher.publishTest(std::move(t));
            // The publisher writes on its own thread. Waiting until the newest uid is last in the
            // file keeps two results out of the same append, where both drops would be one event
            // and a single notice would prove little.
            ASSERT_TRUE(testsupport::processEventsUntil([&] {
                const auto kept = LiveQueue(bench.options.settings.queuePath(), 100).read();
                return !kept.empty() && kept.back().uid == uids.back();
            }));
        }
        // Said once, though two results were dropped.
        EXPECT_EQ(bench.notices.all().filter(QStringLiteral("oldest")).size(), 1)
            << bench.notices.all().join('\n').toStdString();
    }
    QStringList kept;
    for (const LiveMessage &m : LiveQueue(bench.options.settings.queuePath(), 100).read())
        kept << m.uid;
    // Five results with room for three: mid(2) skips the two oldest, and the rest stay on the disk
    // after the publisher has ended.
    EXPECT_EQ(kept, uids.mid(2));
}

TEST(LivePublisher, UnusableSettingsPublishNothingAndSaySo)
{
    Bench bench(1883, QStringLiteral("plant/#"));
    MemorySettingsStore store;
    store.values["mqtt"]["topic"] = QStringLiteral("plant/#");
    // Goes through ReadLiveSettings() so that problem is filled in, which the settings made by
    // Bench do not do. This replaces the data folder too, so the next line sets it again.
    bench.options.settings = ReadLiveSettings(store);
    bench.options.settings.dataFolder = bench.data.path();
    {
        LivePublisher publisher(bench.options);
        publisher.publishTest(inputTest(1));
        // True because nothing waits: the result was never put in the queue.
        EXPECT_TRUE(publisher.waitUntilDelivered(testsupport::kConditionBoundMs));
    }
    ASSERT_EQ(bench.notices.all().size(), 1);
    EXPECT_TRUE(bench.notices.all()[0].contains(QStringLiteral("plant/#")));
    EXPECT_FALSE(QFile::exists(bench.options.settings.queuePath()));
}

TEST(LiveWatch, OneLinePerStateAndResultWhateverTheyHold)
{
    struct Case {
        const char *topic;
        QByteArray payload;
        const char *line; // empty: no line
    };
    // Tabs separate the columns and a missing value shows as -. In the fourth case the JSON
    // escapes turn into real control characters: the tab in the uid becomes a space and gives "u
    // 2", the escape character goes and leaves [2J as plain text, and a type of nothing but a
    // carriage return shows as -.
    const Case cases[] = {
        {"orvalt/bench7/state",
         R"({"state":"testing","since":"2027-01-03T23:50:00.120Z","lastVerdict":"PASS","program_version":"0.1.0"})",
         "orvalt/bench7\tstate\t2027-01-03T23:50:00.120Z\ttesting\tPASS"},
        {"orvalt/bench7/state", R"({"state":"offline","since":null,"lastVerdict":null})",
         "orvalt/bench7\tstate\t-\toffline\t-"},
        {"a/b/result",
         R"({"kind":"input","uid":"u1","recordedAt":"2027-01-03T23:50:01.000Z","verdict":"FAIL: PF 0.60 < 0.90",)"
         R"("product":{"type":"T8-36W","number":17},"simulated":true})",
         "a/b\tresult\t2027-01-03T23:50:01.000Z\tinput\tT8-36W\t17\tu1\tFAIL: PF 0.60 < 0.90\tsimulated"},
        // A message cannot break the columns nor reach the terminal with an escape.
        {"x/result",
         "{\"uid\":\"u\\t2\",\"verdict\":\"\\u001b[2JPASS\\nnext\",\"product\":{\"type\":\"\\r\"}}",
         "x\tresult\t-\t-\t-\t-\tu 2\t[2JPASS next"},
        {"orvalt/bench7/state", "not json", ""},
        {"orvalt/bench7/result", R"({"kind":"input"})", ""},
        {"orvalt/bench7/other", R"({"state":"idle"})", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WatchLine(QLatin1String(c.topic), c.payload), QString::fromUtf8(c.line)) << c.topic;

    LiveSettings s;
    // Only the first level is kept, so benches that share it are watched together.
    s.topic = QStringLiteral("plant/line3/bench7");
    EXPECT_EQ(DefaultWatchPattern(s), QStringLiteral("plant/#"));
    s.topic = QStringLiteral("orvalt/bench7");
    EXPECT_EQ(DefaultWatchPattern(s), QStringLiteral("orvalt/#"));
    // In an MQTT filter + stands for one whole level and # for all that remain, so # must come
    // last and neither may share its level with other text.
    for (const char *good : {"orvalt/#", "+/+/state", "#", "plant/line3/bench7/result"})
        EXPECT_TRUE(IsWatchPattern(QLatin1String(good))) << good;
    for (const char *bad : {"", "orvalt/#/state", "orvalt/be+nch", "a#"})
        EXPECT_FALSE(IsWatchPattern(QLatin1String(bad))) << bad;
}

TEST(LivePublisher, TlsAndALoginFromTheEnvironment)
{
    TempMosquitto broker;
    broker.requireTls();
    broker.requireLogin(QStringLiteral("bench7"), QStringLiteral("s3cret-pw"));
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    // Has the right CA and login whatever the case below gives the publisher, so it sees each
    // result that gets through.
    MqttSubscriber sub(broker.port(), QStringLiteral("plant/bench7/result"), QString(),
                       {broker.caFile(), QStringLiteral("bench7"), QStringLiteral("s3cret-pw")});
    ASSERT_TRUE(sub.ready());
    struct Case {
        const char *host;
        bool rightCa;
        const char *password;
        const char *reason; // empty: delivered
    };
    // The reason is a part of the expected notice. "not authori" stops before the letter in which
    // British and American spelling differ.
    const Case cases[] = {
        {"127.0.0.1", true, "s3cret-pw", ""},
        // The certificate names localhost too.
        {"localhost", true, "s3cret-pw", ""},
        {"127.0.0.1", true, "wrong", "not authori"},
        {"127.0.0.1", true, nullptr, "not authori"},
        {"127.0.0.1", false, "s3cret-pw", "certificate verify failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + (c.password ? c.password : "(none)"));
        // The variable is set before the publisher is made. A null password removes it, or the
        // value of the case before would still be there.
        if (c.password)
            qputenv(kLivePasswordVariable, c.password);
        else
            qunsetenv(kLivePasswordVariable);
        Bench bench(broker.port());
        bench.options.settings.host = QLatin1String(c.host);
        bench.options.settings.user = QStringLiteral("bench7");
        bench.options.settings.cafile = c.rightCa ? broker.caFile() : broker.otherCaFile();
        // One subscriber serves all the cases, so a delivery is counted from this number.
        const std::size_t before = sub.messages().size();
        {
            LivePublisher publisher(bench.options);
            publisher.publishTest(inputTest(1));
            if (*c.reason == 0) {
                EXPECT_TRUE(publisher.waitUntilDelivered(testsupport::kConditionBoundMs));
            } else {
                ASSERT_TRUE(testsupport::processEventsUntil([&] { return !bench.notices.all().isEmpty(); }));
                EXPECT_FALSE(publisher.connected());
            }
        }
        if (*c.reason == 0) {
            EXPECT_TRUE(sub.waitFor([&](const auto &m) { return m.size() == before + 1; }));
            EXPECT_TRUE(bench.notices.all().isEmpty()) << bench.notices.all().join('\n').toStdString();
        } else {
            const QStringList notices = bench.notices.all();
            ASSERT_EQ(notices.size(), 1) << notices.join('\n').toStdString();
            EXPECT_TRUE(notices[0].contains(QLatin1String(c.reason), Qt::CaseInsensitive))
                << notices[0].toStdString();
            // Looks for the first part of the password, so that a shortened one would be found as
            // well.
            EXPECT_FALSE(notices[0].contains(QStringLiteral("s3cret"))) << "never the password";
        }
    }
    qunsetenv(kLivePasswordVariable);
    // A password never leaves this computer without TLS; the check comes before any connection.
    qputenv(kLivePasswordVariable, "s3cret-pw");
    // No cafile is set, so a user with a password has to stop the publisher before it looks for
    // the host. The single notice must speak of cafile; trying the .invalid name would have led to
    // one about the broker.
    Bench plain(1883);
    plain.options.settings.host = QStringLiteral("mqtt.plant.invalid");
    plain.options.settings.user = QStringLiteral("bench7");
    {
        LivePublisher publisher(plain.options);
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !plain.notices.all().isEmpty(); }));
    }
    qunsetenv(kLivePasswordVariable);
    ASSERT_EQ(plain.notices.all().size(), 1);
    EXPECT_TRUE(plain.notices.all()[0].contains(QStringLiteral("cafile")))
        << plain.notices.all()[0].toStdString();
}
