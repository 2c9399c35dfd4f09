#include "pages/ui/CVelkView.h"
#include "tests/pages_fixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// The whole input page into the canvases of a view laid out at 800 × 600, as after an input test.
static void BM_DrawInputPage(benchmark::State &state)
{
    CVelkView view;
    view.resize(800, 600);
    view.state().record = *pagesfixture::HealthyBallastRecord();
    view.SwitchToPage(PageInput);
    view.OnDraw();
    for (auto _ : state)
        view.OnDraw();
    benchmark::DoNotOptimize(view.state().cursorIndex);
}
BENCHMARK(BM_DrawInputPage)->Unit(benchmark::kMillisecond);

// The page's own work without painting: what the recording surfaces receive.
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
