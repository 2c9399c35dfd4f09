// Station mode against the simulated mainframe at the real line rate: from the scanner's Enter to
// the unit's verdict on the screen, measured against the physical limit, the time the input
// frame takes on the wire.
//
//   enter_to_verdict_over_wire   Enter to the end of the verdict's paint ÷ 1030 bytes at 19200
//                                baud
//   overhead_ms                  the same, less the wire time (goal: at most 50 ms)
//   enter_to_next_scan_ms        Enter until the field waits for the next unit, the document and
//                                its PDF report written (they come after the verdict)
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "link/Protocol.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "sim/PtyServer.h"
#include "station/ui/OperatorDialog.h"
#include "station/ui/StationMode.h"
#include "station/ui/StationPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

const double kInputWireSeconds = kInputFrameBytes * kByteSeconds;

// Notes when the verdict label has painted a verdict (not the "testing" text).
class VerdictPaints : public QObject {
public:
    explicit VerdictPaints(QLabel *label) : label(label) { label->installEventFilter(this); }
    QElapsedTimer *clock = nullptr;
    qint64 paintedNs = -1;
    QString waitingText;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || painting || object != label)
            return false;
        painting = true;
        object->event(event);
        painting = false;
        if (clock && paintedNs < 0 && !label->text().isEmpty() && label->text() != waitingText)
            paintedNs = clock->nsecsElapsed();
        return true;
    }

private:
    QLabel *label;
    bool painting = false;
};

struct Program {
    Program()
    {
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        {
            IniSettingsStore ini(IniSettingsStore::defaultPath());
            ini.writeText("Station", "folder", home.filePath("units"));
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
        ok = app->InitInstance({QStringLiteral("--station")}, QLocale::Chinese) &&
             app->mainFrame()->station().active();
        if (!ok)
            return;
        QTest::qWait(200);
        watch = std::make_unique<VerdictPaints>(panel().verdictLabel());
        watch->waitingText = QString::fromUtf8("测试中");
    }
    ~Program()
    {
        watch.reset();
        if (app)
            app->ExitInstance(0);
        clearPortOverrides();
    }
    StationMode &station() { return app->mainFrame()->station(); }
    StationPanel &panel() { return *station().panel(); }

    // One unit: seconds from Enter to the verdict's paint, and to the field's next wait.
    bool scan(int number, double *verdict, double *next)
    {
        QElapsedTimer clock;
        watch->clock = &clock;
        watch->paintedNs = -1;
        panel().unitField()->setText(QString::number(number));
        clock.start();
        QTest::keyClick(panel().unitField(), Qt::Key_Return);
        while ((watch->paintedNs < 0 || station().loop().state() != StationLoop::State::Ready) &&
               clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        *verdict = double(watch->paintedNs) * 1e-9;
        *next = double(clock.nsecsElapsed()) * 1e-9;
        watch->clock = nullptr;
        return watch->paintedNs >= 0 && station().loop().state() == StationLoop::State::Ready;
    }

    QTemporaryDir home;
    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CVelkApp> app;
    std::unique_ptr<VerdictPaints> watch;
    bool ok = false;
};

void BM_ScanToVerdictOnScreen(benchmark::State &state)
{
    Program program;
    if (!program.ok) {
        state.SkipWithError("the program did not start in station mode");
        return;
    }
    double worst = 0, best = 1e9, sum = 0, worstNext = 0;
    int n = 0;
    int number = 1;
    for (auto _ : state) {
        // The next unit is scanned a moment after the last one's verdict.
        QTest::qWait(100);
        double verdict = 0, next = 0;
        if (!program.scan(number++, &verdict, &next)) {
            state.SkipWithError("a unit did not come to its verdict");
            return;
        }
        state.SetIterationTime(verdict);
        if (qEnvironmentVariableIsSet("ORVALT_BENCH_EACH"))
            std::fprintf(stderr, "unit %d: verdict %.1f ms over the wire, next scan %.1f ms\n", number - 1,
                         (verdict - kInputWireSeconds) * 1e3, next * 1e3);
        worst = std::max(worst, verdict);
        best = std::min(best, verdict);
        sum += verdict;
        worstNext = std::max(worstNext, next);
        ++n;
    }
    state.counters["enter_to_verdict_over_wire_max"] = worst / kInputWireSeconds;
    state.counters["enter_to_verdict_over_wire_mean"] = sum / n / kInputWireSeconds;
    state.counters["overhead_ms_max"] = (worst - kInputWireSeconds) * 1e3;
    state.counters["overhead_ms_min"] = (best - kInputWireSeconds) * 1e3;
    state.counters["enter_to_next_scan_ms_max"] = worstNext * 1e3;
}
BENCHMARK(BM_ScanToVerdictOnScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvalt"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
