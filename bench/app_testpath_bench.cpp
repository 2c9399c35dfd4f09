// The whole test path of the program against the simulated mainframe at the real line rate, to
// the screen: the benchmark runs its own X server (Xvfb) and reads the window's pixels back from
// it. Each figure is a ratio to a floor measured in the same run, pair by pair, and is given as
// the median with the least and the most of the pairs:
//
//   BM_FirstPaint/chinese, /english  a fresh `orvalt` from its start to the first pixels of its
//                                    window on the screen ÷ the same for a fresh bare Qt window,
//                                    a program of the widgets alone (support/BareWindowMain.cpp)
//                                    (goal 1.3)
//   BM_FirstTestAfterStartUp         F3 in a fresh program, a moment after its window is up, to
//                                    the input page's pixels on the screen ÷ a bare Qt window
//                                    that changes its pixels at the wire time after a key, the
//                                    time the input frame takes on the line (goal 1.01)
//   BM_LaterTests                    the same in one program, each key 0.1 s after the page before
//                                    (goal 1.01)
//   BM_ContinuousInputCycles         mean continuous cycle ÷ (wire time + 50 ms pause) (goal
//                                    1.01), and the longest time the event loop did not run
//                                    (goal one display frame, 16 ms)
//
// Without Xvfb (Debian package xvfb) the benchmarks say so and skip.
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "bench/support/Screen.h"
#include "control/CommandIds.h"
#include "link/Protocol.h"
#include "pages/PageTable.h"
#include "pages/ui/CVelkView.h"
#include "platform/PortNames.h"
#include "platform/ui/Canvas.h"
#include "sim/PtyServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using benchscreen::Clock;

const double kInputWireSeconds = kInputFrameBytes * kByteSeconds;
constexpr double kPauseSeconds = 0.050;
// The program's window sits at the screen's top left; the floor's window beside it.
const QPoint kFloorPlace(820, 0);
const QSize kFloorSize(200, 200);

QString g_noScreen; // why there is no X server, when there is none

// Counts the paints of an area and notes when they end.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *counted) : counted(counted) { counted->installEventFilter(this); }
    int paints = 0;
    qint64 lastNs = 0;
    QElapsedTimer *clock = nullptr;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || painting || object != counted)
            return false;
        // The area paints here, as it would right after this filter, so that the time can be
        // taken when it is done.
        painting = true;
        object->event(event);
        painting = false;
        ++paints;
        if (clock)
            lastNs = clock->nsecsElapsed();
        return true;
    }

private:
    QWidget *counted;
    bool painting = false;
};

// The longest pause of the event loop, from a timer that wants to run every millisecond.
class StallWatch {
public:
    explicit StallWatch(QElapsedTimer &clock) : clock(clock)
    {
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [this] { note(); });
    }
    void start()
    {
        last = clock.nsecsElapsed();
        longest = 0;
        tick.start();
    }
    double stop()
    {
        note();
        tick.stop();
        return double(longest) * 1e-6;
    }

private:
    void note()
    {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
    QElapsedTimer &clock;
    QTimer tick;
    qint64 last = 0, longest = 0;
};

// The program as it starts, with COM1 on a paced simulated mainframe.
struct Program {
    Program()
    {
        SimOptions options;
        options.paced = true;
        server = std::make_unique<PtyServer>(options);
        if (!server->start())
            return;
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server->slavePath()));
        app = std::make_unique<CVelkApp>(QStringLiteral(ORVALT_BIN_DIR "/orvalt"));
        ok = app->InitInstance({}, QLocale::Chinese);
        if (!ok)
            return;
        // The window has the keyboard, as the operator's window has (there is no window
        // manager to give it), and the operator's first key comes a moment after it is up.
        app->mainFrame()->activateWindow();
        ok = QTest::qWaitForWindowActive(app->mainFrame());
        QTest::qWait(200);
        CVelkView &view = app->mainFrame()->view();
        // The input page's waveforms, which the noise of every frame changes, are watched on the
        // screen; the paints of the page's last area say that the page has been drawn.
        const std::span<const int> controls = FindPage(PageInput)->controls;
        shown = view.canvas(1005);
        Canvas *last = view.canvas(controls.back());
        ok = ok && shown && last && screen.ok();
        if (ok)
            watch = std::make_unique<PaintWatch>(last);
    }
    ~Program()
    {
        watch.reset();
        if (app)
            app->ExitInstance(0);
        clearPortOverrides();
    }
    CMainFrame &frame() { return *app->mainFrame(); }

    // F3, then the event loop until the input page's pixels are on the screen: seconds from the
    // key to them, read back from the X server; 0 when the page showed the same pixels as before
    // (nothing to see change), negative when they never came.
    double keyToScreen()
    {
        const QRect place(shown->mapTo(&frame(), QPoint(0, 0)), shown->size());
        screen.start(frame().winId(), place);
        const int before = watch->paints;
        const Clock::time_point key = Clock::now();
        QTest::keyClick(&frame(), Qt::Key_F3);
        const Clock::time_point bound = key + std::chrono::seconds(5);
        while (watch->paints == before && Clock::now() < bound)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        const std::uint64_t expected = benchscreen::PixelHash(shown->grab().toImage());
        if (expected == screen.firstHash()) {
            screen.stop();
            return 0;
        }
        Clock::time_point at;
        const bool came = screen.waitFor(expected, key, &at);
        screen.stop();
        return came ? benchscreen::secondsBetween(key, at) : -1;
    }

    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CVelkApp> app;
    std::unique_ptr<PaintWatch> watch;
    benchscreen::PixelWatch screen;
    Canvas *shown = nullptr;
    bool ok = false;
};

void putSpread(benchmark::State &state, const char *name, const std::vector<double> &ratios)
{
    const benchscreen::Spread s = benchscreen::SpreadOf(ratios);
    state.counters[std::string(name) + "_median"] = s.median;
    state.counters[std::string(name) + "_min"] = s.min;
    state.counters[std::string(name) + "_max"] = s.max;
}

bool skipWithoutScreen(benchmark::State &state)
{
    if (g_noScreen.isEmpty())
        return false;
    state.SkipWithError(("no X server: " + g_noScreen).toStdString().c_str());
    return true;
}

// Run in a child process: start the program, press F3 once, print the seconds to the screen.
int FirstTestChild()
{
    Program program;
    if (!program.ok) {
        std::fprintf(stderr, "app_testpath_bench: the program did not start\n");
        return 1;
    }
    const double seconds = program.keyToScreen();
    const bool measured = program.frame().view().state().record.sectionFlags & SectionInput;
    if (!measured || seconds <= 0) {
        std::fprintf(stderr, "app_testpath_bench: %s\n",
                     !measured      ? "the test measured nothing"
                     : seconds == 0 ? "the page looked as before"
                                    : "the page did not reach the screen");
        return 1;
    }
    std::printf("%.6f\n", seconds);
    return 0;
}

// Seconds from the start of a process to the first pixels of its window at the screen's top
// left; negative when they did not come. The process is ended then, and its window gone.
double startToFirstPixels(benchscreen::PixelWatch &screen, const QString &program,
                          const QStringList &arguments, const QProcessEnvironment &environment)
{
    const QRect corner(0, 0, 64, 64);
    QImage black(corner.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    const std::uint64_t empty = benchscreen::PixelHash(black);
    screen.start(0, corner);
    Clock::time_point at;
    if (screen.firstHash() != empty && !screen.waitFor(empty, Clock::now(), &at)) {
        screen.stop();
        return -1;
    }
    screen.start(0, corner);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const Clock::time_point start = Clock::now();
    child.start(program, arguments);
    const bool came = screen.waitForChange(&at, 20000);
    screen.stop();
    child.kill();
    child.waitForFinished(5000);
    return came ? benchscreen::secondsBetween(start, at) : -1;
}

void BM_FirstPaint(benchmark::State &state, bool english)
{
    if (skipWithoutScreen(state))
        return;
    benchscreen::PixelWatch screen;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    environment.insert(QStringLiteral("LANG"),
                       english ? QStringLiteral("en_US.UTF-8") : QStringLiteral("zh_CN.UTF-8"));
    std::vector<double> ratios;
    for (auto _ : state) {
        const double floor = startToFirstPixels(screen, QStringLiteral(BARE_WINDOW), {}, environment);
        const double seconds =
            startToFirstPixels(screen, QStringLiteral(ORVALT_BIN_DIR "/orvalt"), {}, environment);
        if (floor <= 0 || seconds <= 0) {
            state.SkipWithError("a window did not show");
            return;
        }
        ratios.push_back(seconds / floor);
        state.SetIterationTime(seconds);
    }
    putSpread(state, "first_paint_over_bare_window", ratios);
}
BENCHMARK_CAPTURE(BM_FirstPaint, chinese, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_FirstPaint, english, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_FirstTestAfterStartUp(benchmark::State &state)
{
    if (skipWithoutScreen(state))
        return;
    benchscreen::BareWindow bare(kFloorSize, kFloorPlace);
    bare.show();
    benchscreen::PixelWatch screen;
    if (!QTest::qWaitForWindowExposed(&bare)) {
        state.SkipWithError("the bare window did not show");
        return;
    }
    std::vector<double> ratios;
    for (auto _ : state) {
        const double floor = bare.keyToScreen(screen, kInputWireSeconds);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-test")});
        if (!child.waitForFinished(30000) || child.exitCode() != 0 || floor <= 0) {
            state.SkipWithError("the child program failed");
            return;
        }
        const double seconds = child.readAllStandardOutput().trimmed().toDouble();
        ratios.push_back(seconds / floor);
        state.SetIterationTime(seconds);
    }
    putSpread(state, "key_to_screen_over_floor", ratios);
}
BENCHMARK(BM_FirstTestAfterStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_LaterTests(benchmark::State &state)
{
    if (skipWithoutScreen(state))
        return;
    Program program;
    if (!program.ok) {
        state.SkipWithError("the program did not start");
        return;
    }
    benchscreen::BareWindow bare(kFloorSize, kFloorPlace);
    bare.show();
    benchscreen::PixelWatch screen;
    program.frame().activateWindow();
    if (!QTest::qWaitForWindowExposed(&bare) || !QTest::qWaitForWindowActive(&program.frame())) {
        state.SkipWithError("the windows did not show");
        return;
    }
    program.keyToScreen();
    std::vector<double> ratios;
    int unchanged = 0;
    for (auto _ : state) {
        // The operator's next key comes a moment after the page, as the first one after start-up.
        QTest::qWait(100);
        const double floor = bare.keyToScreen(screen, kInputWireSeconds);
        QTest::qWait(100);
        const double seconds = program.keyToScreen();
        if (floor <= 0) {
            state.SkipWithError("the bare window's pixels did not reach the screen");
            return;
        }
        if (seconds < 0) {
            state.SkipWithError("the page did not reach the screen");
            return;
        }
        // A frame whose plot looks as the one before cannot be seen to arrive.
        if (seconds == 0) {
            ++unchanged;
            continue;
        }
        ratios.push_back(seconds / floor);
        state.SetIterationTime(seconds);
    }
    putSpread(state, "key_to_screen_over_floor", ratios);
    state.counters["unchanged_pages"] = unchanged;
}
BENCHMARK(BM_LaterTests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ContinuousInputCycles(benchmark::State &state)
{
    if (skipWithoutScreen(state))
        return;
    constexpr int kCycles = 20;
    Program program;
    if (!program.ok) {
        state.SkipWithError("the program did not start");
        return;
    }
    double worstCycle = 0, worstStall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        PaintWatch &watch = *program.watch;
        watch.clock = &clock;
        StallWatch stalls(clock);
        std::vector<qint64> ends;
        const int first = watch.paints;
        stalls.start();
        // The first cycle runs inside the command; the others from the repeat timer.
        program.frame().commands().execute(Cmd::ContinuousInput);
        while (int(ends.size()) <= kCycles && clock.elapsed() < 60000) {
            const int seen = watch.paints;
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (watch.paints != seen && watch.paints > first)
                ends.push_back(watch.lastNs);
        }
        const double stall = stalls.stop();
        program.frame().commands().execute(Cmd::StopContinuous);
        watch.clock = nullptr;
        if (int(ends.size()) <= kCycles) {
            state.SkipWithError("the cycles did not complete");
            return;
        }
        const double cycle = double(ends[kCycles] - ends[0]) * 1e-9 / kCycles;
        state.SetIterationTime(cycle);
        worstCycle = std::max(worstCycle, cycle / (kInputWireSeconds + kPauseSeconds));
        worstStall = std::max(worstStall, stall);
    }
    state.counters["cycle_over_wire_and_pause"] = worstCycle;
    state.counters["longest_stall_ms"] = worstStall;
}
BENCHMARK(BM_ContinuousInputCycles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool child = mode == "--first-test";
    // The program's settings and results history stay out of the user's own; the children use the
    // parent's folders and its X server.
    std::unique_ptr<QTemporaryDir> config;
    if (!child) {
        config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(config->path()));
        if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(config->path()));
        if (!benchscreen::StartXServer(&g_noScreen)) {
            std::fprintf(stderr, "app_testpath_bench: no X server, the benchmarks skip: %s\n",
                         g_noScreen.toLocal8Bit().constData());
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QApplication app(argc, argv);
    if (mode == "--first-test")
        return FirstTestChild();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
