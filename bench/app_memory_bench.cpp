// The program's memory over a long continuous run: 2 000 input tests in a row through the window
// (offscreen platform) against the simulated mainframe, unpaced so that the run takes minutes, not
// the hours of a shift. A bench runs three shifts without a restart, so what the program keeps per
// test must be nothing.
//
//   growth_per_test_kB   the resident size's growth per test from the 100th test to the last, the
//                        slope of a straight line through a sample every 50 tests (goal < 0.1)
//   rss_after_100_MB     the resident size once the first 100 tests are done
//   rss_at_end_MB        the resident size after the last test
//
// ORVALT_MEMORY_TESTS=N runs N tests instead (a shorter run under heaptrack or massif), and
// ORVALT_MEMORY_END_AT_ONCE=1 ends the process right after the run without freeing anything, so
// that heaptrack lists as leaked what the run still held: compare a run of 200 tests with one of
// 600.
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "pages/PageTable.h"
#include "pages/ui/CVelkView.h"
#include "platform/PortNames.h"
#include "platform/ui/Canvas.h"
#include "sim/PtyServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWarmUpTests = 100;
constexpr int kSampleEvery = 50;

int testCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ORVALT_MEMORY_TESTS", &ok);
    return ok && n > kWarmUpTests + 2 * kSampleEvery ? n : 2000;
}

// The resident size in bytes, as the system counts it.
double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE));
}

// Counts the paints of one area of the input page: each test of the run paints it once.
class PaintCount : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The least-squares slope of y over x.
double slope(const std::vector<double> &x, const std::vector<double> &y)
{
    const double n = double(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

void BM_ResidentGrowthPerContinuousTest(benchmark::State &state)
{
    const int tests = testCount();
    SimOptions options;
    options.paced = false;
    PtyServer server(options);
    if (!server.start()) {
        state.SkipWithError("the simulated mainframe did not start");
        return;
    }
    setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server.slavePath()));
    CVelkApp app(QStringLiteral(ORVALT_BIN_DIR "/orvalt"));
    if (!app.InitInstance({}, QLocale::Chinese)) {
        state.SkipWithError("the program did not start");
        return;
    }
    CMainFrame &frame = *app.mainFrame();
    QTest::qWait(200);
    Canvas *counted = nullptr;
    for (int id : FindPage(PageInput)->controls)
        if (Canvas *c = frame.view().canvas(id))
            counted = c;
    if (!counted) {
        state.SkipWithError("the input page has no area");
        return;
    }
    PaintCount count;
    counted->installEventFilter(&count);

    std::vector<double> at, rss;
    double afterWarmUp = 0, atEnd = 0;
    for (auto _ : state) {
        frame.commands().execute(Cmd::ContinuousInput);
        QElapsedTimer clock;
        clock.start();
        int sampled = 0;
        // A test takes well under a second unpaced; a run that stops moving is a failure.
        qint64 lastProgress = 0;
        int lastPaints = 0;
        while (count.paints < tests && clock.elapsed() - lastProgress < 10000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (count.paints != lastPaints) {
                lastPaints = count.paints;
                lastProgress = clock.elapsed();
            }
            if (count.paints >= kWarmUpTests && count.paints >= sampled + kSampleEvery) {
                sampled = count.paints;
                at.push_back(sampled);
                rss.push_back(residentBytes());
                if (at.size() == 1)
                    afterWarmUp = rss.back();
            }
        }
        frame.commands().execute(Cmd::StopContinuous);
        atEnd = residentBytes();
        if (count.paints < tests) {
            state.SkipWithError("the continuous run stopped before its last test");
            break;
        }
    }
    if (qEnvironmentVariableIsSet("ORVALT_MEMORY_END_AT_ONCE"))
        ::_exit(0);
    app.ExitInstance(0);
    clearPortOverrides();
    state.counters["tests"] = count.paints;
    state.counters["growth_per_test_kB"] = slope(at, rss) / 1024.0;
    state.counters["rss_after_100_MB"] = afterWarmUp / (1024.0 * 1024.0);
    state.counters["rss_at_end_MB"] = atEnd / (1024.0 * 1024.0);
}
BENCHMARK(BM_ResidentGrowthPerContinuousTest)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings and the results history of the run stay out of the user's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
