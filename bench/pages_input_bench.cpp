#include "pages/CVelkView.h"
#include "pages/InputPage.h"
#include "platform/RecordingSurface.h"
#include "tests/pages_fixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// The whole input page into the canvases of a view laid out at 800 × 600, as after an input test.
static void BM_DrawInputPage(benchmark::State &state)
{
    CVelkView view;
    view.resize(800, 600);
    view.testRecord() = *pagesfixture::HealthyBallastRecord();
    view.SwitchToPage(PageInput);
    view.DrawInputPage();
    for (auto _ : state)
        view.DrawInputPage();
    benchmark::DoNotOptimize(view.cursorIndex);
}
BENCHMARK(BM_DrawInputPage)->Unit(benchmark::kMillisecond);

// The page's own work without painting: what the recording surfaces receive.
static void BM_DrawInputPageRecorded(benchmark::State &state)
{
    const auto record = pagesfixture::HealthyBallastRecord();
    RecordingArea box1(109, 26), box2(109, 26), box3(109, 26), box4(109, 26), box5(109, 26), box6(109, 26);
    RecordingArea text(310, 180), wave(436, 166), volts(376, 176), amps(376, 176);
    const InputPageAreas areas{&box1, &box2, &box3, &box4, &box5, &box6, &text, &wave, &volts, &amps};
    int cursor = 0;
    for (auto _ : state)
        DrawInputPage(areas, *record, 1, cursor);
    benchmark::DoNotOptimize(cursor);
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
