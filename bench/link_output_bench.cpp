// A paced output transaction against the simulated mainframe, run as the program runs it: the
// transfer on the link thread, the GUI thread's event loop painting the progress bar meanwhile.
// Reports wall time over the frame's wire time and the longest pause of the event loop.
#include "link/LinkRunner.h"
#include "link/Protocol.h"
#include "link/ui/QtLinkUi.h"
#include "platform/PortNames.h"
#include "platform/TermiosSerialPort.h"
#include "sim/PtyServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

void BM_PacedOutputTransaction(benchmark::State &state)
{
    SimOptions options;
    options.paced = true;
    PtyServer server(options);
    if (!server.start()) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server.slavePath()));

    QMainWindow frame;
    frame.resize(800, 600);
    auto *view = new QWidget(&frame);
    frame.setCentralWidget(view);
    auto *progress = new QProgressBar(&frame);
    progress->hide();
    frame.statusBar()->showMessage(QStringLiteral("Ready"));
    frame.show();
    QApplication::processEvents();
    QtLinkUi ui(view, frame.statusBar(), progress);
    std::uint8_t buffer[kReceiveBufferSize] = {};

    // The frame and its acknowledge on the line, ten bits a byte.
    const double wireSeconds = (kOutputFrameBytes + 1) * kByteSeconds;
    double worstRatio = 0, worstPause = 0;
    int failures = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        tick.start();
        const bool ok = RunLinkOperation(LinkOperation::AcquireOutput, QStringLiteral("COM1"), buffer, ui);
        const double wall = double(clock.nsecsElapsed()) * 1e-9;
        tick.stop();
        longest = std::max(longest, clock.nsecsElapsed() - last);
        if (!ok)
            ++failures;
        state.SetIterationTime(wall);
        worstRatio = std::max(worstRatio, wall / wireSeconds);
        worstPause = std::max(worstPause, double(longest) * 1e-6);
    }
    state.counters["wall_over_wire"] = worstRatio;
    state.counters["longest_pause_ms"] = worstPause;
    state.counters["failed"] = failures;
    clearPortOverrides();
}
BENCHMARK(BM_PacedOutputTransaction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
