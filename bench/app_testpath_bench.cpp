// The whole test path of the program against the simulated mainframe at the real line rate: the
// F3 key to the input page on screen, and continuous input testing. Both are measured against
// the physical limit, the time the input frame takes on the wire.
//
//   key_to_page_over_wire      F3 to the end of the page's paint ÷ 1030 bytes at 19200 baud
//                              (goal 1.01)
//   key_to_idle_over_wire      F3 to the window's next wait for events, the rest of the command
//                              (verdict strip, status pane, tool bar) done too; for comparison
//   cycle_over_wire_and_pause  mean continuous cycle ÷ (wire time + 50 ms pause) (goal 1.01)
//   longest_stall_ms           the longest time the event loop did not run during the cycles
//                              (goal one display frame, 16 ms)
//
// The first test after start-up is measured in fresh processes (the program's first page show
// is what differs), the later ones in one program, each key a tenth of a second after the page
// before (the window's idle work after a test, its history row, is done by then).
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

// Notes when the paints of a page's areas end: the page is on the screen once the last of them
// has been painted. The paints of one area are counted, to know that the page has come.
class PaintWatch : public QObject {
public:
    PaintWatch(const std::vector<QWidget *> &areas, QWidget *counted) : counted(counted)
    {
        for (QWidget *area : areas)
            area->installEventFilter(this);
    }
    int paints = 0;
    qint64 lastNs = 0;
    QElapsedTimer *clock = nullptr;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || painting)
            return false;
        // The area paints here, as it would right after this filter, so that the time can be
        // taken when it is done.
        painting = true;
        object->event(event);
        painting = false;
        if (object == counted)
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
        // The operator's first key comes a moment after the window is up.
        QTest::qWait(200);
        CVelkView &view = app->mainFrame()->view();
        // The input page's areas; the last of them is counted.
        std::vector<QWidget *> areas;
        for (int id : FindPage(PageInput)->controls)
            if (Canvas *c = view.canvas(id))
                areas.push_back(c);
        if (areas.empty()) {
            ok = false;
            return;
        }
        watch = std::make_unique<PaintWatch>(areas, areas.back());
    }
    ~Program()
    {
        watch.reset();
        if (app)
            app->ExitInstance(0);
        clearPortOverrides();
    }
    CMainFrame &frame() { return *app->mainFrame(); }

    // F3, then the event loop until the page has been painted: seconds from the key to the end
    // of the page's paint, and, in `idle`, to the window's next wait for events, when the rest of
    // the command (the verdict strip, the status pane, the tool bar) is done as well.
    double keyToPage(double *idle = nullptr)
    {
        QElapsedTimer clock;
        watch->clock = &clock;
        const int before = watch->paints;
        clock.start();
        QTest::keyClick(&frame(), Qt::Key_F3);
        while (watch->paints == before && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 onScreen = watch->lastNs;
        QApplication::processEvents();
        if (idle)
            *idle = double(clock.nsecsElapsed()) * 1e-9;
        return double(onScreen) * 1e-9;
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
    double idle = 0;
    const double seconds = program.keyToPage(&idle);
    const bool measured = program.frame().view().state().record.sectionFlags & SectionInput;
    if (measured)
        std::printf("%.6f %.6f\n", seconds / kInputWireSeconds, idle / kInputWireSeconds);
    return measured ? 0 : 1;
}

void BM_FirstTestAfterStartUp(benchmark::State &state)
{
    std::vector<double> ratios, idles;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-test")});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            state.SkipWithError("the child program failed");
            return;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const double ratio = figures.value(0).toDouble();
        ratios.push_back(ratio);
        idles.push_back(figures.value(1).toDouble());
        state.SetIterationTime(ratio * kInputWireSeconds);
    }
    state.counters["key_to_page_over_wire_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["key_to_page_over_wire_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["key_to_page_over_wire_mean"] =
        std::accumulate(ratios.begin(), ratios.end(), 0.0) / double(ratios.size());
    state.counters["key_to_idle_over_wire_max"] = *std::max_element(idles.begin(), idles.end());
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
    double worst = 0, best = 1e9, sum = 0, worstIdle = 0;
    int n = 0;
    for (auto _ : state) {
        // The operator's next key comes a moment after the page, as the first one after start-up.
        QTest::qWait(100);
        double idle = 0;
        const double seconds = program.keyToPage(&idle);
        worstIdle = std::max(worstIdle, idle / kInputWireSeconds);
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds / kInputWireSeconds);
        best = std::min(best, seconds / kInputWireSeconds);
        sum += seconds / kInputWireSeconds;
        ++n;
    }
    state.counters["key_to_page_over_wire_max"] = worst;
    state.counters["key_to_page_over_wire_mean"] = sum / n;
    state.counters["key_to_page_over_wire_min"] = best;
    state.counters["key_to_idle_over_wire_max"] = worstIdle;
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
    // The program's settings and results history stay out of the user's own; the children use the
    // parent's folders.
    std::unique_ptr<QTemporaryDir> config;
    if (!child) {
        config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(config->path()));
    }
    QApplication app(argc, argv);
    if (child)
        return FirstTestChild();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
