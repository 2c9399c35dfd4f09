#include "control/DisplayPage.h"
#include "pages/CursorReadout.h"
#include "pages/PageTable.h"
#include "pages/ui/CVelkView.h"
#include "platform/paint/QPainterSurface.h"
#include "tests/pages_fixture.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// A view laid out at 800 × 600 holding every section of a simulated healthy ballast, the cursor
// on the lamp-current peak as after a full test.
struct BenchView {
    explicit BenchView(int page)
    {
        int cursor = 0;
        view.state().record = *pagesfixture::SimulatedBallastRecord(BallastKind::Healthy, cursor);
        view.state().cursorIndex = cursor;
        view.resize(800, 600);
        view.SwitchToPage(page);
        view.OnDraw();
    }
    CVelkView view;
};

// One whole page into the canvases of the view: a repaint of the same record, or with every text
// new to the view, as on the first drawing after a test.
void drawPage(benchmark::State &state, int page, bool newTexts)
{
    BenchView b(page);
    for (auto _ : state) {
        if (newTexts)
            QPainterSurface::forgetDrawnTexts();
        b.view.OnDraw();
    }
    benchmark::DoNotOptimize(b.view.state().cursorIndex);
}

// One step of a cursor drag: the old cursor inverted away, the new one inverted in, the texts
// blanked and written, on every plot of the page.
void dragStep(benchmark::State &state, int page, int left, int right)
{
    BenchView b(page);
    int x = left + 1;
    for (auto _ : state) {
        b.view.OnMouseMove(MouseLeft, QPoint(x, 200));
        x = x + 7 < right ? x + 7 : left + 1;
    }
    benchmark::DoNotOptimize(b.view.state().cursorIndex);
}

// The names of the pages in the benchmarks' names.
// The fastest of the repetitions (--benchmark_repetitions), the figure least disturbed by other
// work on a shared machine.
double fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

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

// The input page's own work without painting: what the recording surfaces receive.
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every page that is written, and the drag on the two pages with a cursor.
    for (const PageRow &row : PageTable()) {
        if (!row.draw)
            continue;
        for (bool newTexts : {false, true}) {
            const std::string name =
                std::string(newTexts ? "BM_DrawPageNewTexts/" : "BM_DrawPage/") + pageName(row.page);
            benchmark::RegisterBenchmark(name.c_str(), drawPage, row.page, newTexts)
                ->Unit(benchmark::kMillisecond)
                ->ComputeStatistics("min", fastest);
        }
    }
    if (FindPage(PageStart)->draw)
        benchmark::RegisterBenchmark("BM_CursorDragStep/start", dragStep, PageStart, 10, 450)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", fastest);
    if (FindPage(PageInputStart)->draw)
        benchmark::RegisterBenchmark("BM_CursorDragStep/inputstart", dragStep, PageInputStart, 10, 770)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", fastest);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
