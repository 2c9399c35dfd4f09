// The pages as the window shows them, on a real X server of the benchmark's own (Xvfb): each
// drawing goes through the window's paint event and the flush of its pixels to the server, and
// ends when the server has them. Each figure is given as the median, min and max of ratios, pair
// by pair, to a floor measured in the same run: a bare Qt window of the view's size that paints
// all its pixels anew, through the same paint event, flush and wait. The page's own time is the
// benchmark's time. Without Xvfb (Debian package xvfb) they say so and skip.
#include "bench/support/Screen.h"
#include "control/DisplayPage.h"
#include "pages/CursorReadout.h"
#include "pages/PageTable.h"
#include "pages/ui/CVelkView.h"
#include "platform/paint/QPainterSurface.h"
#include "tests/pages_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

QString g_noScreen; // why there is no X server, when there is none

// A view of 800 × 600 on the screen holding every section of a simulated healthy ballast, the
// cursor on the lamp-current peak as after a full test, with the floor's bare window beside it.
struct BenchView {
    explicit BenchView(int page) : bare(QSize(800, 600), QPoint(820, 0))
    {
        int cursor = 0;
        view.state().record = *pagesfixture::SimulatedBallastRecord(BallastKind::Healthy, cursor);
        view.state().cursorIndex = cursor;
        view.resize(800, 600);
        view.move(0, 0);
        view.SwitchToPage(page);
        view.show();
        bare.show();
        shown = QTest::qWaitForWindowExposed(&view) && QTest::qWaitForWindowExposed(&bare);
        view.OnDraw();
        onScreen(view);
    }
    // Paints what is pending and flushes it, then waits until the X server has taken it.
    static void onScreen(CVelkView &v)
    {
        v.PaintNow();
        QGuiApplication::sync();
    }
    // The floor: the bare window's pixels painted anew, flushed and taken by the server.
    double floorSeconds()
    {
        QElapsedTimer clock;
        clock.start();
        bare.repaint();
        QGuiApplication::sync();
        return double(clock.nsecsElapsed()) * 1e-9;
    }
    template <typename Step>
    void measure(benchmark::State &state, Step step)
    {
        if (!g_noScreen.isEmpty() || !shown) {
            state.SkipWithError(g_noScreen.isEmpty() ? "the windows did not show"
                                                     : ("no X server: " + g_noScreen).toStdString().c_str());
            return;
        }
        std::vector<double> ratios;
        for (auto _ : state) {
            const double floor = floorSeconds();
            QElapsedTimer clock;
            clock.start();
            step();
            onScreen(view);
            const double seconds = double(clock.nsecsElapsed()) * 1e-9;
            ratios.push_back(seconds / floor);
            state.SetIterationTime(seconds);
        }
        const benchscreen::Spread s = benchscreen::SpreadOf(ratios);
        state.counters["over_bare_window_median"] = s.median;
        state.counters["over_bare_window_min"] = s.min;
        state.counters["over_bare_window_max"] = s.max;
    }
    CVelkView view;
    benchscreen::BareWindow bare;
    bool shown = false;
};

// One whole page drawn and put on the screen: a repaint of the same record, or with every text
// new to the view, as on the first drawing after a test.
void drawPage(benchmark::State &state, int page, bool newTexts)
{
    BenchView b(page);
    b.measure(state, [&] {
        if (newTexts)
            QPainterSurface::forgetDrawnTexts();
        b.view.OnDraw();
    });
}

// One step of a cursor drag put on the screen: the old cursor inverted away, the new one inverted
// in, the texts blanked and written, on every plot of the page.
void dragStep(benchmark::State &state, int page, int left, int right)
{
    BenchView b(page);
    int x = left + 1;
    b.measure(state, [&] {
        b.view.OnMouseMove(MouseLeft, QPoint(x, 200));
        x = x + 7 < right ? x + 7 : left + 1;
    });
}

// The names of the pages in the benchmarks' names.
const char *pageName(int page)
{
    switch (page) {
    case PageInput: return "input";
    case PageOutput: return "output";
    case PageStart: return "start";
    case PageInputStart: return "inputstart";
    case PageInputOutput: return "summary";
    case PageHarmonics: return "harmonics";
    default: return "page";
    }
}

} // namespace

// The input page's own work without painting or a screen: what the recording surfaces receive.
static void BM_DrawInputPageRecorded(benchmark::State &state)
{
    const auto record = pagesfixture::HealthyBallastRecord();
    pagesfixture::RecordedPage page(PageInput);
    for (auto _ : state)
        page.draw(*record, 1);
    benchmark::DoNotOptimize(page.cursorIndex);
}
BENCHMARK(BM_DrawInputPageRecorded)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (!benchscreen::StartXServer(&g_noScreen)) {
        std::fprintf(stderr, "pages_draw_bench: no X server, the page benchmarks skip: %s\n",
                     g_noScreen.toLocal8Bit().constData());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Every page that is written, and the drag on the two pages with a cursor.
    for (const PageRow &row : PageTable()) {
        if (!row.draw)
            continue;
        for (bool newTexts : {false, true}) {
            const std::string name =
                std::string(newTexts ? "BM_DrawPageNewTexts/" : "BM_DrawPage/") + pageName(row.page);
            benchmark::RegisterBenchmark(name.c_str(), drawPage, row.page, newTexts)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    if (FindPage(PageStart)->draw)
        benchmark::RegisterBenchmark("BM_CursorDragStep/start", dragStep, PageStart, 10, 450)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    if (FindPage(PageInputStart)->draw)
        benchmark::RegisterBenchmark("BM_CursorDragStep/inputstart", dragStep, PageInputStart, 10, 770)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
