// The printed report of a full document (all six pages of a simulated bench): written as a PDF
// file as Export PDF and orvalt --pdf write it, and each page body drawn on its own. Each reports
// its time over its target: 0.3 s for the whole PDF, 0.1 ms for one body on a recording surface.
#include "platform/RecordingSurface.h"
#include "report/PrintJob.h"
#include "report/ReportPrinter.h"
#include "tests/report_document.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr double kPdfTarget = 0.3;     // seconds
constexpr double kBodyTarget = 0.0001; // seconds

const reportfixture::SimulatedDocument &document()
{
    static const reportfixture::SimulatedDocument doc =
        reportfixture::SimulatedBallastDocument(QStringLiteral(ORVALT_BIN_DIR "/"));
    return doc;
}

void BM_FullReportToPdf(benchmark::State &state)
{
    const ReportJob job = MakeReportJob(*document().record, document().product, 0, document().cursorIndex);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QString reason;
        if (!WriteReportPdf(path, job, DefaultReportPageLayout(), QDate(2026, 11, 2), &reason)) {
            state.SkipWithError(reason.toStdString().c_str());
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["over_target"] = seconds / static_cast<double>(state.iterations()) / kPdfTarget;
}
BENCHMARK(BM_FullReportToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// Page `range(0)` of the six: the body alone, as the page loop calls it.
void BM_ReportBodyRecorded(benchmark::State &state)
{
    const int page = static_cast<int>(state.range(0));
    const ReportBodyRow *row = ReportPageBody(document().record->sectionFlags, page);
    state.SetLabel(row->name);
    RecordingSurface dc(4960, 7016);
    const ReportFrame frame = MakeReportFrame(dc.width(), dc.height());
    int cursor = document().cursorIndex;
    const PageContext context{*document().record, 0, 0, cursor};
    double seconds = 0;
    for (auto _ : state) {
        dc.reset();
        const auto start = std::chrono::steady_clock::now();
        row->draw(dc, frame, context);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(dc.calls().size());
    }
    state.counters["over_target"] = seconds / static_cast<double>(state.iterations()) / kBodyTarget;
}
BENCHMARK(BM_ReportBodyRecorded)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
