// The whole test path of the program against the simulated mainframe at the real line rate: the
// F3 key to the input page on screen, and continuous input testing. Both are measured against
// the physical limit, the time the input frame takes on the wire.
//
//   key_to_page_over_wire      F3 to the painted page ÷ 1030 bytes at 19200 baud (goal 1.01)
//   cycle_over_wire_and_pause  mean continuous cycle ÷ (wire time + 50 ms pause) (goal 1.01)
//   longest_stall_ms           the longest time the event loop did not run during the cycles
//                              (goal one display frame, 16 ms)
//
// The first test after start-up is measured in fresh processes (the program's first page show
// is what differs), the later ones in one program.
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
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
#include <numeric>
#include <vector>

namespace {

const double kInputWireSeconds = kInputFrameBytes * kByteSeconds;
constexpr double kPauseSeconds = 0.050;

// Counts the paints of one control and notes when the last one began.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *target) { target->installEventFilter(this); }
    int paints = 0;
    qint64 lastNs = 0;
    QElapsedTimer *clock = nullptr;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (clock)
                lastNs = clock->nsecsElapsed();
        }
        return false;
    }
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
        // The operator's first key comes a moment after the window is up.
        QTest::qWait(200);
        CVelkView &view = app->mainFrame()->view();
        // The last area of the input page: its paint is the page reaching the screen.
        Canvas *area = nullptr;
        for (int id : FindPage(PageInput)->controls)
            if (Canvas *c = view.canvas(id))
                area = c;
        watch = std::make_unique<PaintWatch>(area);
    }
    ~Program()
    {
        watch.reset();
        if (app)
            app->ExitInstance(0);
        clearPortOverrides();
    }
    CMainFrame &frame() { return *app->mainFrame(); }

    // F3, then the event loop until the page has been painted; seconds from the key.
    double keyToPage()
    {
        QElapsedTimer clock;
        watch->clock = &clock;
        const int before = watch->paints;
        clock.start();
        QTest::keyClick(&frame(), Qt::Key_F3);
        while (watch->paints == before && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        return double(clock.nsecsElapsed()) * 1e-9;
    }

    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CVelkApp> app;
    std::unique_ptr<PaintWatch> watch;
    bool ok = false;
};

// Run in a child process: start the program, press F3 once, print the ratio.
int FirstTestChild()
{
    Program program;
    if (!program.ok)
        return 1;
    const double seconds = program.keyToPage();
    const bool measured = program.frame().view().state().record.sectionFlags & SectionInput;
    std::printf("%.6f\n", measured ? seconds / kInputWireSeconds : -1.0);
    return measured ? 0 : 1;
}

void BM_FirstTestAfterStartUp(benchmark::State &state)
{
    std::vector<double> ratios;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-test")});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            state.SkipWithError("the child program failed");
            return;
        }
        const double ratio = child.readAllStandardOutput().trimmed().toDouble();
        ratios.push_back(ratio);
        state.SetIterationTime(ratio * kInputWireSeconds);
    }
    state.counters["key_to_page_over_wire_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["key_to_page_over_wire_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["key_to_page_over_wire_mean"] =
        std::accumulate(ratios.begin(), ratios.end(), 0.0) / double(ratios.size());
}
BENCHMARK(BM_FirstTestAfterStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_LaterTests(benchmark::State &state)
{
    Program program;
    if (!program.ok) {
        state.SkipWithError("the program did not start");
        return;
    }
    program.keyToPage();
    double worst = 0, best = 1e9, sum = 0;
    int n = 0;
    for (auto _ : state) {
        const double seconds = program.keyToPage();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds / kInputWireSeconds);
        best = std::min(best, seconds / kInputWireSeconds);
        sum += seconds / kInputWireSeconds;
        ++n;
    }
    state.counters["key_to_page_over_wire_max"] = worst;
    state.counters["key_to_page_over_wire_mean"] = sum / n;
    state.counters["key_to_page_over_wire_min"] = best;
}
BENCHMARK(BM_LaterTests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ContinuousInputCycles(benchmark::State &state)
{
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
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child = argc > 1 && QByteArray(argv[1]) == "--first-test";
    // The program's settings stay out of the user's own; the children use the parent's folder.
    std::unique_ptr<QTemporaryDir> config;
    if (!child) {
        config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
    }
    QApplication app(argc, argv);
    if (child)
        return FirstTestChild();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
