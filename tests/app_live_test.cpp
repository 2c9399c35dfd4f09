/*
 * Runs the program against a Mosquitto broker started for each test and checks what a subscriber
 * on the line receives: results and bench states on topics under the station's name. The program
 * runs either as a child process, configured through an ini file in UserFolders, or inside the
 * test process through WindowBench, where COM1 leads to a simulated mainframe. What arrives is
 * compared with other accounts of the same test, such as the batch JSON, the history rows, the
 * window's own record and the queue file. Broker and subscriber must be up before the bench
 * starts, because a result is sent without the retain flag and a subscriber that comes later does
 * not get it. States are retained, so a late subscriber can still read the last one.
 */
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "limits/Verdict.h"
#include "live/LivePublisher.h"
#include "live/LiveQueue.h"
#include "pages/ui/CVelkView.h"
#include "platform/MessageSink.h"
#include "platform/PortNames.h"
#include "platform/TermiosSerialPort.h"
#include "record/RecordExport.h"
#include "sim/PtyServer.h"
#include "tests/app_process.h"
#include "tests/support/HistoryBackend.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TempMosquitto.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

// A payload that does not parse is noted as a failure but does not stop the test: the caller gets
// an empty object, whose members all read as undefined. Valid JSON that is not an object also
// gives an empty object, without a failure here, and shows up in the caller's comparisons.
QJsonObject parsed(const QByteArray &payload)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload.left(200).toStdString();
    return doc.object();
}

// Compares the topic exactly and not as an MQTT filter, so a subscription to orvalt/bench-b/# can
// count its results apart from its states.
std::size_t countOn(const std::vector<MqttSubscriber::Message> &messages, const QString &topic)
{
    return std::size_t(
        std::count_if(messages.begin(), messages.end(), [&](const auto &m) { return m.topic == topic; }));
}

// The results of one section as the exports write them, parsed.
QJsonObject sectionJson(const TestRecord &record, SectionFlags section)
{
    // Comparing parsed objects instead of text keeps spacing and the order of members out of the
    // comparison.
    JsonWriter json;
    WriteSectionJson(json, record, section);
    return parsed(QByteArray::fromStdString(json.text()));
}

// The window against the simulated mainframe on COM1, publishing to a broker of the test's own;
// its history and its queue in a data folder of the test's own.
struct WindowBench {
    // Environment, settings, port mapping and port factory must all be in place before
    // InitInstance, which starts the program on them.
    explicit WindowBench(int brokerPort)
    {
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        store.values["station"]["name"] = QStringLiteral("bench-w");
        store.values["mqtt"]["host"] = QStringLiteral("127.0.0.1");
        store.values["mqtt"]["port"] = QString::number(brokerPort);
        SimOptions options;
        options.paced = false;
        server = std::make_unique<PtyServer>(options);
        // The outcomes of start() and InitInstance() are kept in started and ok because ASSERT
        // macros cannot be used in a constructor. The test asserts both right after building the
        // bench.
        started = server->start();
        // COM1 is led to the slave end of the simulator's pseudo-terminal, so the program talks to
        // it through the same termios port class as to a device node.
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server->slavePath()));
        setSerialPortFactory([] { return std::make_unique<TermiosSerialPort>(1.0); });
        app = std::make_unique<CVelkApp>(testsupport::binDir() + "orvalt");
        ok = app->InitInstance({}, QLocale::Chinese, &store);
    }
    ~WindowBench()
    {
        // The program shuts down first, while the port factory and the COM1 override it was
        // started with still hold. Both are global to the process and would otherwise reach into
        // the next test.
        app->ExitInstance(0);
        setSerialPortFactory(nullptr);
        clearPortOverrides();
    }
    // Dereferences the application's main frame, so it may be called only after ok has been
    // checked.
    CMainFrame &frame() { return *app->mainFrame(); }
    // The live state of the window and not a copy: tests write the product and the continuous flag
    // straight into it.
    ViewState &state() { return frame().view().state(); }
    // The history's rows, oldest first, once the writer is done.
    std::vector<QVariantList> rows(const QString &columns)
    {
        ResultsHistory &history = frame().resultsHistory();
        // Not an ASSERT, since this method returns a value. After a timeout the failure is noted
        // and the query still runs on what has been written so far.
        EXPECT_TRUE(history.waitUntilIdle(testsupport::kConditionBoundMs));
        // A second backend on the same settings reads what was stored, independently of the
        // window's own history object.
        HistoryBackend probe;
        probe.settings = history.settings();
        // The column list goes into the SQL text as it stands, and its order sets the index of
        // each value in a row: with "uid, verdict", row[1] is the verdict.
        return probe.rows(QStringLiteral("SELECT %1 FROM results ORDER BY recorded_at").arg(columns));
    }

    // Members are destroyed from the bottom up: the application goes before the simulator it talks
    // to, then the scoped sink before the sink it points to, and the data folder goes last.
    QTemporaryDir data;
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CVelkApp> app;
    bool started = false;
    bool ok = false;
};

// The program's own folders for a run as a process: its settings and its data.
struct UserFolders {
    // The folders go into an environment that is handed to the child process, not into this
    // process as WindowBench does. Two sets can therefore exist side by side, as the watch test
    // needs for its two stations.
    explicit UserFolders(const QByteArray &ini)
    {
        QDir().mkpath(dir.filePath("config/Local AppWizard-Generated Applications"));
        testsupport::writeFile(dir.filePath("config/Local AppWizard-Generated Applications/Orvalt.ini"), ini);
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
    }
    // Opens the history in the data folder directly. It does not wait for a writer, so it is
    // called once the process has ended.
    std::vector<QVariantList> historyRows(const QString &columns)
    {
        HistoryBackend probe;
        probe.settings.dataFolder = dir.filePath("data/Orvalt");
        return probe.rows(QStringLiteral("SELECT %1 FROM results ORDER BY recorded_at").arg(columns));
    }
    QTemporaryDir dir;
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
};

QByteArray brokerSettings(int port, const char *station)
{
    return QByteArray("[Station]\nname=") + station +
           "\n[Mqtt]\nhost=127.0.0.1\nport=" + QByteArray::number(port) + "\n";
}

} // namespace

// One "io" batch gives two results, input and then output. Each is checked against the JSON on
// standard output and against its history row.
TEST(AppLive, ABatchRunPublishesEveryStepAndItsState)
{
    TempMosquitto broker;
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    MqttSubscriber sub(broker.port(), QStringLiteral("orvalt/bench-b/#"));
    ASSERT_TRUE(sub.ready());
    UserFolders user(brokerSettings(broker.port(), "bench-b"));
    const appprocess::Outcome r = appprocess::RunOrvalt(
        {"--batch", "io", "--simulate", "--json", "-", "--product", "type=T8-36W", "number=42"}, user.env,
        QString(), 60000);
    // Both exit codes count as a run that tested. The verdicts themselves are compared below,
    // whatever they turned out to be.
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("MQTT"))) << r.err.toStdString();
    const QJsonObject batch = parsed(r.out);
    const QJsonObject io = batch.value("tests").toArray().at(0).toObject();

    // The process has ended, but its messages may still be on their way through the broker.
    // Waiting for two results and for "offline" as the latest message makes sure the whole run is
    // in before it is examined.
    ASSERT_TRUE(sub.waitFor([](const auto &m) {
        return countOn(m, QStringLiteral("orvalt/bench-b/result")) == 2 && !m.empty() &&
               m.back().payload.contains("\"offline\"");
    }));
    // Messages are in order of arrival and rows in order of recorded_at, so index i stands for the
    // same step in both.
    const auto results = sub.on(QStringLiteral("orvalt/bench-b/result"));
    const auto rows = user.historyRows(QStringLiteral("uid, recorded_at, kind, verdict"));
    ASSERT_EQ(rows.size(), 2u);
    const char *kinds[] = {"input", "output"};
    for (std::size_t i = 0; i < 2; ++i) {
        const QJsonObject o = parsed(results[i].payload);
        // A retained result would be handed to each new subscriber as if it had just been
        // measured.
        EXPECT_FALSE(results[i].retained);
        EXPECT_EQ(o.value("kind").toString(), QLatin1String(kinds[i]));
        EXPECT_EQ(o.value("status").toString(), QStringLiteral("completed"));
        EXPECT_TRUE(o.value("messages").isArray());
        // The step's results are the batch JSON's, member for member.
        const QString section = QLatin1String(kinds[i]);
        // A step carries its own section and no other, while the batch's single "io" entry holds
        // input and output together.
        EXPECT_EQ(o.value("results").toObject().keys(), QStringList{section});
        EXPECT_EQ(o.value("results").toObject().value(section),
                  io.value("results").toObject().value(section));
        EXPECT_EQ(o.value("product").toObject(), batch.value("product").toObject());
        EXPECT_EQ(o.value("station").toString(), QStringLiteral("bench-b"));
        // isNull() is true for a JSON null but not for an absent member, so the message has to
        // contain "serial" even when there is none.
        EXPECT_TRUE(o.value("serial").isNull());
        EXPECT_EQ(o.value("simulated"), QJsonValue(true));
        // The history's row of the step.
        EXPECT_EQ(o.value("uid").toString(), rows[i][0].toString());
        EXPECT_EQ(o.value("recordedAt").toString(), rows[i][1].toString());
        EXPECT_EQ(o.value("kind").toString(), rows[i][2].toString());
        EXPECT_EQ(o.value("verdict").toString(), rows[i][3].toString());
        const QString verdict = o.value("verdict").toString();
        const QJsonValue passed = o.value("passed");
        // PASS must match whole, while FAIL may be followed by more text. Any other verdict needs
        // passed to be null and not false, so that a reader can tell "not judged" from "failed".
        if (verdict == QLatin1String("PASS"))
            EXPECT_EQ(passed, QJsonValue(true));
        else if (verdict.startsWith(QLatin1String("FAIL")))
            EXPECT_EQ(passed, QJsonValue(false));
        else
            EXPECT_TRUE(passed.isNull()) << verdict.toStdString();
    }
    // The bench tested, then went offline with its last verdict.
    const auto states = sub.on(QStringLiteral("orvalt/bench-b/state"));
    // The number of states in between is left open. The first and the last are fixed, and front()
    // and back() need at least one entry.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(parsed(states.front().payload).value("state").toString(), QStringLiteral("testing"));
    const QJsonObject last = parsed(states.back().payload);
    EXPECT_EQ(last.value("state").toString(), QStringLiteral("offline"));
    EXPECT_EQ(last.value("lastVerdict").toString(), rows[1][3].toString());
    // Connects after the run is over, so what it receives comes from the broker's retained copy,
    // which MQTT delivers with the retain flag set.
    MqttSubscriber late(broker.port(), QStringLiteral("orvalt/bench-b/state"));
    ASSERT_TRUE(late.waitFor([](const auto &m) { return !m.empty(); }));
    EXPECT_TRUE(late.messages().front().retained);
    EXPECT_EQ(parsed(late.messages().front().payload).value("state").toString(), QStringLiteral("offline"));
}

// The broker settings point at a port where nothing is expected to listen. Testing must go on,
// with one notice for the run and not one for each of its three steps.
TEST(AppLive, ABatchRunNamesAnUnreachableBrokerOnceAndStillTests)
{
    UserFolders user("[Mqtt]\nhost=127.0.0.1\nport=1\n");
    const appprocess::Outcome r =
        appprocess::RunOrvalt({"--batch", "input,input,input", "--simulate"}, user.env, QString(), 60000);
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("127.0.0.1:1")), 1) << r.err.toStdString();
    // The three results wait for the broker.
    EXPECT_EQ(LiveQueue(user.dir.filePath("data/Orvalt/mqtt-queue.jsonl"), 100).read().size(), 3u);
}

// Here the program runs inside the test process, so the message can be compared with the record
// the window still holds in memory.
TEST(AppLive, AWindowTestIsPublishedAsTheHistoryRecordsIt)
{
    TempMosquitto broker;
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    MqttSubscriber sub(broker.port(), QStringLiteral("orvalt/bench-w/#"));
    ASSERT_TRUE(sub.ready());
    WindowBench bench(broker.port());
    ASSERT_TRUE(bench.started && bench.ok);
    ASSERT_NE(bench.frame().livePublisher(), nullptr);
    // The product is set before the command starts, so that the published result, the history row
    // and the verdict below all refer to it.
    bench.state().product.type = QStringLiteral("T8-36W");
    bench.state().product.number = 7;
    ASSERT_TRUE(bench.frame().commands().execute(Cmd::TestInput));
    // The window lives on this thread. The wait has to keep its events going, or the test that was
    // just started could not proceed.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return countOn(sub.messages(), QStringLiteral("orvalt/bench-w/result")) == 1; }));
    const auto rows = bench.rows(QStringLiteral("uid, recorded_at, verdict"));
    ASSERT_EQ(rows.size(), 1u);
    const QJsonObject o = parsed(sub.on(QStringLiteral("orvalt/bench-w/result")).front().payload);
    const ViewState &s = bench.state();
    EXPECT_EQ(o.value("kind").toString(), QStringLiteral("input"));
    // The whole section is compared at once, so a member that is missing or added on either side
    // fails here.
    EXPECT_EQ(o.value("results").toObject().value("input").toObject(), sectionJson(s.record, SectionInput));
    EXPECT_EQ(o.value("product").toObject().value("type").toString(), QStringLiteral("T8-36W"));
    EXPECT_EQ(o.value("product").toObject().value("number").toInt(), 7);
    EXPECT_EQ(o.value("uid").toString(), rows[0][0].toString());
    EXPECT_EQ(o.value("recordedAt").toString(), rows[0][1].toString());
    // The verdict is worked out afresh from the window's record. Unlike in the batch test, passed
    // must be true or false here, with no null allowed.
    const Verdict verdict = JudgeTest(s.record, s.product.type, SectionInput);
    EXPECT_EQ(o.value("verdict").toString(), verdict.summary());
    EXPECT_EQ(o.value("passed"), verdict.passed() ? QJsonValue(true) : QJsonValue(false));
    // COM1 is a device of this run, not the program's own simulator.
    EXPECT_EQ(o.value("simulated"), QJsonValue(false));
    EXPECT_EQ(o.value("station").toString(), QStringLiteral("bench-w"));
    // Idle again, with the test's verdict.
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        // Looks at the latest state alone and is tried again until verdict and "idle" stand in the
        // same message. Earlier states of the run may come and go unseen.
        const auto states = sub.on(QStringLiteral("orvalt/bench-w/state"));
        return !states.empty() &&
               parsed(states.back().payload).value("lastVerdict").toString() == verdict.summary() &&
               parsed(states.back().payload).value("state").toString() == QLatin1String("idle");
    }));
    // Continuous testing held after a failure, a state that no command sets: the window's idle
    // refresh says it too.
    bench.state().continuous.continuousActive = 1;
    // Gives a null string as long as no state has arrived, which matches neither "held" nor "idle"
    // and keeps back() off an empty list.
    const auto lastState = [&] {
        const auto states = sub.on(QStringLiteral("orvalt/bench-w/state"));
        return states.empty() ? QString() : parsed(states.back().payload).value("state").toString();
    };
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return lastState() == QLatin1String("held"); }));
    // Clearing the flag must be noticed in the same way, again without a command.
    bench.state().continuous.continuousActive = 0;
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return lastState() == QLatin1String("idle"); }));
    EXPECT_TRUE(bench.sink.boxes.empty());
}

// Follows results through three phases: delivered directly, queued in a file while the broker is
// down, and sent on after it returns. At the end the received uids must be the history's uids in
// the same order.
TEST(AppLive, ContinuousTestingAcrossABrokerRestartDeliversEveryResultOnce)
{
    TempMosquitto broker;
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    // A durable session: what comes while the broker restarts waits for the subscriber.
    MqttSubscriber sub(broker.port(), QStringLiteral("orvalt/bench-w/result"), QStringLiteral("line-screen"));
    ASSERT_TRUE(sub.ready());
    WindowBench bench(broker.port());
    ASSERT_TRUE(bench.started && bench.ok);
    CMainFrame &f = bench.frame();
    // The subscription covers the result topic alone, so the number of messages is the number of
    // results.
    const auto received = [&] { return sub.messages().size(); };
    QStringList notices;
    // The status bar also shows other texts, and an empty one when it is cleared. Only those
    // naming the broker's address count as notices.
    QObject::connect(f.statusBar(), &QStatusBar::messageChanged, [&](const QString &text) {
        if (text.contains(QStringLiteral("127.0.0.1:%1").arg(broker.port())))
            notices << text;
    });
    ASSERT_TRUE(f.commands().execute(Cmd::StartContinuous));
    // Two results through the running broker prove that delivery works before it is interrupted.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return received() >= 2; }));
    // The state says the bench is testing.
    {
        // A subscriber of its own, kept in a block so that it is gone before the broker stops. The
        // retained state answers it without waiting for the next change.
        MqttSubscriber screen(broker.port(), QStringLiteral("orvalt/bench-w/state"));
        ASSERT_TRUE(screen.waitFor([](const auto &m) { return !m.empty(); }));
        EXPECT_EQ(parsed(screen.messages().back().payload).value("state").toString(),
                  QStringLiteral("testing"));
    }
    ASSERT_TRUE(broker.stop());
    const QString queue = f.livePublisher()->settings().queuePath();
    EXPECT_TRUE(queue.startsWith(bench.data.path()));
    // The queue file is opened anew on each try, so the count follows what the running bench has
    // written by then.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return LiveQueue(queue, 1000).read().size() >= 3; }));
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    const std::size_t before = received();
    // Five is more than the three results waited for above, so a backlog of just three does not
    // end the wait.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return received() >= before + 5; }));
    ASSERT_TRUE(f.commands().execute(Cmd::StopContinuous));
    // Stopping does not have to end the current test at once. Reading the history before
    // testRunning clears could miss its row.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !bench.state().testRunning; }));
    const auto rows = bench.rows(QStringLiteral("uid"));
    // The waits follow the path of a result: the history has written it, the publisher has handed
    // it to the broker, and then the subscriber has received it.
    ASSERT_TRUE(f.livePublisher()->waitUntilDelivered(testsupport::kConditionBoundMs));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return received() >= rows.size(); }));
    QStringList expected;
    for (const QVariantList &row : rows)
        expected << row[0].toString();
    QStringList got;
    for (const auto &m : sub.messages())
        got << parsed(m.payload).value("uid").toString();
    // Equal lists mean that nothing was lost, repeated or overtaken, including across the switch
    // from the queue back to direct delivery.
    EXPECT_EQ(got, expected);
    // Catches a uid that the history itself holds twice, which the comparison above would let
    // through: a, b, b makes a set of 2 against a list of 3.
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()).size(), got.size());
    // Once everything is delivered the file is removed and not just emptied.
    EXPECT_FALSE(QFile::exists(queue));
    // The status bar said once that the broker was away, and once that it was back.
    ASSERT_EQ(notices.size(), 2) << notices.join('\n').toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("无法连接"))) << notices[0].toStdString();
}

// Covers the MQTT will: the message a client leaves with the broker when it connects, which the
// broker publishes if the connection breaks without a goodbye.
TEST(AppLive, ABenchThatDiesShowsOffline)
{
    TempMosquitto broker;
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    MqttSubscriber sub(broker.port(), QStringLiteral("orvalt/bench-k/state"));
    ASSERT_TRUE(sub.ready());
    UserFolders user(brokerSettings(broker.port(), "bench-k"));
    QProcessEnvironment env = user.env;
    // The window is created without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess window;
    window.setProcessEnvironment(env);
    window.start(testsupport::binDir() + QStringLiteral("orvalt"), {QStringLiteral("--simulate")});
    ASSERT_TRUE(window.waitForStarted(10000));
    // The idle state proves that the bench is connected, and so that the broker holds its will. A
    // kill before that would leave nothing to publish.
    ASSERT_TRUE(sub.waitFor([](const auto &m) {
        return !m.empty() && parsed(m.back().payload).value("state").toString() == QLatin1String("idle");
    })) << window.readAllStandardError().toStdString();
    // On Unix this is SIGKILL, which the program cannot catch, so it has no chance to publish
    // "offline" itself.
    window.kill();
    ASSERT_TRUE(window.waitForFinished(10000));
    ASSERT_TRUE(sub.waitFor([](const auto &m) {
        return !m.empty() && parsed(m.back().payload).value("state").toString() == QLatin1String("offline");
    }));
    const QJsonObject will = parsed(sub.messages().back().payload);
    // The broker's word, not the program's: it cannot say when, nor what came last.
    EXPECT_TRUE(will.value("since").isNull());
    EXPECT_TRUE(will.value("lastVerdict").isNull());
    // The will has to be retained too, or a screen switched on later would still be told "idle".
    MqttSubscriber late(broker.port(), QStringLiteral("orvalt/bench-k/state"));
    ASSERT_TRUE(late.waitFor([](const auto &m) { return !m.empty(); }));
    EXPECT_TRUE(late.messages().front().retained);
    EXPECT_EQ(parsed(late.messages().front().payload).value("state").toString(), QStringLiteral("offline"));
}

// Follows two stations through one watch: bench-y has finished before the watch starts, and
// bench-x runs while it is on.
TEST(AppLive, WatchPrintsTheLineUntilItIsStopped)
{
    TempMosquitto broker;
    ASSERT_TRUE(broker.start()) << broker.why().toStdString();
    UserFolders user(brokerSettings(broker.port(), "bench-x"));
    // A bench that said its state before the watch began: the broker keeps it for the watch.
    {
        // Folders of its own give this run another station name and another history, but the same
        // broker.
        UserFolders earlier(brokerSettings(broker.port(), "bench-y"));
        const appprocess::Outcome r =
            appprocess::RunOrvalt({"--batch", "input", "--simulate"}, earlier.env, QString(), 60000);
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.err.toStdString();
    }
    QProcess watch;
    watch.setProcessEnvironment(user.env);
    watch.start(testsupport::binDir() + QStringLiteral("orvalt"), {QStringLiteral("--watch")});
    ASSERT_TRUE(watch.waitForStarted(10000));
    QByteArray out;
    // Output accumulates in out across calls, because a read may end in the middle of a line. The
    // condition gets the whole text split again on each try.
    const auto waitForLines = [&](const std::function<bool(const QList<QByteArray> &)> &condition) {
        return testsupport::processEventsUntil([&] {
            watch.waitForReadyRead(50);
            out += watch.readAllStandardOutput();
            return condition(out.split('\n'));
        });
    };
    // Two elements mean one finished line: "a\n" splits into "a" and an empty rest.
    ASSERT_TRUE(waitForLines([](const QList<QByteArray> &lines) { return lines.size() >= 2; }))
        << watch.readAllStandardError().toStdString();
    EXPECT_TRUE(out.startsWith("orvalt/bench-y\tstate\t")) << out.toStdString();
    EXPECT_TRUE(out.contains("\toffline\t")) << out.toStdString();

    const appprocess::Outcome r = appprocess::RunOrvalt(
        {"--batch", "input", "--simulate", "--product", "number=31"}, user.env, QString(), 60000);
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.err.toStdString();
    const auto benchLines = [](const QList<QByteArray> &lines) {
        QList<QByteArray> bench;
        for (const QByteArray &l : lines)
            if (l.startsWith("orvalt/bench-x\t"))
                bench << l;
        return bench;
    };
    ASSERT_TRUE(waitForLines([&](const QList<QByteArray> &lines) {
        const QList<QByteArray> bench = benchLines(lines);
        return !bench.isEmpty() && bench.last().contains("\toffline\t");
    })) << out.toStdString();
    // Testing, the result, then the state with its verdict, and offline at the end.
    const QList<QByteArray> bench = benchLines(out.split('\n'));
    ASSERT_GE(bench.size(), 3) << out.toStdString();
    EXPECT_TRUE(bench[0].startsWith("orvalt/bench-x\tstate\t")) << bench[0].toStdString();
    // The dash stands where the last verdict would be, since this run has not judged anything yet.
    EXPECT_TRUE(bench[0].endsWith("\ttesting\t-")) << bench[0].toStdString();
    // Fields are separated by tabs: field 1 is the sort of message, 3 the kind of test, 5 the
    // product number and 7 the verdict. In a state line field 3 is the state and field 4 the last
    // verdict.
    const QList<QByteArray> result = bench[1].split('\t');
    ASSERT_GE(result.size(), 8) << bench[1].toStdString();
    EXPECT_EQ(result[1], "result");
    EXPECT_EQ(result[3], "input");
    EXPECT_EQ(result[5], "31");
    EXPECT_EQ(result.last(), "simulated");
    const QList<QByteArray> last = bench.last().split('\t');
    EXPECT_EQ(last[3], "offline");
    EXPECT_EQ(last[4], result[7]) << "the last verdict";

    // Unlike kill(), this sends SIGTERM on Unix, which the program must handle itself: being ended
    // by the signal would be reported as a crash and not as a normal exit.
    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(10000));
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0);

    // No broker there: said at once, naming it.
    UserFolders nowhere("[Mqtt]\nhost=127.0.0.1\nport=1\n");
    const appprocess::Outcome away = appprocess::RunOrvalt({"--watch", "orvalt/+/state"}, nowhere.env);
    EXPECT_EQ(away.exitCode, 1);
    EXPECT_TRUE(away.err.contains(QStringLiteral("127.0.0.1:1"))) << away.err.toStdString();
    EXPECT_TRUE(away.out.isEmpty());
    // In an MQTT filter "#" may stand only at the end, so this one is malformed. It gives exit
    // code 2 and not the 1 of an unreachable broker, although the broker is just as absent here.
    const appprocess::Outcome wrong = appprocess::RunOrvalt({"--watch", "orvalt/#/state"}, nowhere.env);
    EXPECT_EQ(wrong.exitCode, 2);
}
