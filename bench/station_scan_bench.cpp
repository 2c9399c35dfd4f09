// Station mode against the simulated mainframe at the real line rate, to the screen: the
// benchmark runs its own X server (Xvfb) and reads the window's pixels back from it. From the
// scanner's Enter to the unit's verdict and code on the screen, for unit after unit:
//
//   enter_to_screen_over_floor  ÷ a bare Qt window that changes its pixels at the wire time after
//                               a key, measured pair by pair (goal: about 1)
//   beyond_wire_ms              the same time less the wire time of the input frame (goal: at
//                               most 50 ms)
//   beyond_floor_ms             the same time less the bare window's, what station mode adds to
//                               what any Qt program pays
//   enter_to_next_scan_ms       Enter until the field waits for the next unit, its document and
//                               PDF report written (they come after the verdict)
//
// Each is given as the median with the least and the most. Without Xvfb (Debian package xvfb)
// the benchmark says so and skips.
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "bench/support/Screen.h"
#include "link/Protocol.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "sim/PtyServer.h"
#include "station/ui/OperatorDialog.h"
#include "station/ui/StationMode.h"
#include "station/ui/StationPanel.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchscreen::Clock;

const double kInputWireSeconds = kInputFrameBytes * kByteSeconds;
// The program's window sits at the screen's top left; the floor's window beside it.
const QPoint kFloorPlace(820, 0);
const QSize kFloorSize(200, 200);

QString g_noScreen; // why there is no X server, when there is none
QString g_home;     // the benchmark's settings, history and units

// The program in station mode, as `orvalt --station` starts it, with COM1 on a paced simulated
// mainframe; the operator's name is answered.
struct Program {
    Program()
    {
        {
            IniSettingsStore ini(IniSettingsStore::defaultPath());
            ini.writeText("Station", "folder", g_home + "/units");
            ini.writeInt("Station", "pdf", 1);
            ini.writeText("INI", "Type", "T8-36W");
        }
        SimOptions options;
        options.paced = true;
        server = std::make_unique<PtyServer>(options);
        if (!server->start())
            return;
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server->slavePath()));
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<OperatorDialog *>(QApplication::activeModalWidget())) {
                dialog->nameField()->setText(QStringLiteral("Wang"));
                dialog->accept();
            }
        });
        answer.start();
        app = std::make_unique<CVelkApp>(QStringLiteral(ORVALT_BIN_DIR "/orvalt"));
        ok = app->InitInstance({QStringLiteral("--station")}, QLocale::Chinese) && station().active();
        if (!ok)
            return;
        app->mainFrame()->activateWindow();
        ok = QTest::qWaitForWindowActive(app->mainFrame()) && screen.ok();
        QTest::qWait(200);
    }
    ~Program()
    {
        if (app)
            app->ExitInstance(0);
        clearPortOverrides();
    }
    CMainFrame &frame() { return *app->mainFrame(); }
    StationMode &station() { return frame().station(); }
    StationPanel &panel() { return *station().panel(); }

    // One unit: seconds from Enter to its verdict and code on the screen, read back from the X
    // server (negative when they never came), and to the field's next wait.
    double scan(int number, double *next)
    {
        StationPanel &p = panel();
        // The verdict with the code under it: a new unit's code makes them differ from the last.
        const QRect inPanel = p.verdictLabel()->geometry().united(p.codeLabel()->geometry());
        const QRect inWindow(p.mapTo(&frame(), inPanel.topLeft()), inPanel.size());
        bool verdict = false;
        station().verdictShown = [&verdict] { verdict = true; };
        p.unitField()->setText(QString::number(number));
        screen.start(frame().winId(), inWindow);
        const Clock::time_point key = Clock::now();
        QTest::keyClick(p.unitField(), Qt::Key_Return);
        const Clock::time_point bound = key + std::chrono::seconds(10);
        while (!verdict && Clock::now() < bound)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const std::uint64_t expected = benchscreen::PixelHash(frame().grab(inWindow).toImage());
        Clock::time_point at;
        const bool came = verdict && screen.waitFor(expected, key, &at);
        screen.stop();
        while (station().loop().state() != StationLoop::State::Ready && Clock::now() < bound)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        *next = benchscreen::secondsBetween(key, Clock::now());
        station().verdictShown = nullptr;
        return came && station().loop().state() == StationLoop::State::Ready
                   ? benchscreen::secondsBetween(key, at)
                   : -1;
    }

    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CVelkApp> app;
    benchscreen::PixelWatch screen;
    bool ok = false;
};

void putSpread(benchmark::State &state, const std::string &name, const std::vector<double> &figures)
{
    const benchscreen::Spread s = benchscreen::SpreadOf(figures);
    state.counters[name + "_median"] = s.median;
    state.counters[name + "_min"] = s.min;
    state.counters[name + "_max"] = s.max;
}

void BM_ScanToVerdictOnScreen(benchmark::State &state)
{
    if (!g_noScreen.isEmpty()) {
        state.SkipWithError(("no X server: " + g_noScreen).toStdString().c_str());
        return;
    }
    Program program;
    if (!program.ok) {
        state.SkipWithError("the program did not start in station mode");
        return;
    }
    benchscreen::BareWindow bare(kFloorSize, kFloorPlace);
    bare.show();
    benchscreen::PixelWatch floorScreen;
    program.frame().activateWindow();
    if (!QTest::qWaitForWindowExposed(&bare) || !QTest::qWaitForWindowActive(&program.frame())) {
        state.SkipWithError("the windows did not show");
        return;
    }
    std::vector<double> ratios, beyondWire, beyondFloor, nexts;
    int number = 1;
    for (auto _ : state) {
        // The next unit is scanned a moment after the last one is kept.
        QTest::qWait(100);
        const double floor = bare.keyToScreen(floorScreen, kInputWireSeconds);
        QTest::qWait(100);
        double next = 0;
        const double seconds = program.scan(number++, &next);
        if (floor <= 0 || seconds <= 0) {
            state.SkipWithError(floor <= 0 ? "the bare window's pixels did not reach the screen"
                                           : "a unit's verdict did not reach the screen");
            return;
        }
        ratios.push_back(seconds / floor);
        beyondWire.push_back((seconds - kInputWireSeconds) * 1e3);
        beyondFloor.push_back((seconds - floor) * 1e3);
        nexts.push_back(next * 1e3);
        state.SetIterationTime(seconds);
    }
    putSpread(state, "enter_to_screen_over_floor", ratios);
    putSpread(state, "beyond_wire_ms", beyondWire);
    putSpread(state, "beyond_floor_ms", beyondFloor);
    putSpread(state, "enter_to_next_scan_ms", nexts);
}
BENCHMARK(BM_ScanToVerdictOnScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);

} // namespace

int main(int argc, char **argv)
{
    // The program's settings, history and units stay out of the user's own.
    QTemporaryDir home;
    g_home = home.path();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    if (!benchscreen::StartXServer(&g_noScreen)) {
        std::fprintf(stderr, "station_scan_bench: no X server, the benchmark skips: %s\n",
                     g_noScreen.toLocal8Bit().constData());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
