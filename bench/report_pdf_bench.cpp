// The printed report of a full document (all six pages of a simulated bench), as a user makes it:
// `orvalt --pdf FILE DOCUMENT`, one fresh process each time, to the PDF file on the disk. It is
// given as the median, min and max of ratios, pair by pair, to a floor measured in the same run:
// a fresh Qt process that writes a PDF file of one empty page. Each page body drawn on its own
// is given over its target, 0.1 ms on a recording surface.
#include "bench/support/Screen.h"
#include "platform/RecordingSurface.h"
#include "record/DocumentFile.h"
#include "report/PrintJob.h"
#include "tests/report_document.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr double kBodyTarget = 0.0001; // seconds

const reportfixture::SimulatedDocument &document()
{
    static const reportfixture::SimulatedDocument doc =
        reportfixture::SimulatedBallastDocument(QStringLiteral(ORVALT_BIN_DIR "/"));
    return doc;
}

// Seconds from the start of a process to its end; negative when it failed.
double processSeconds(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) * 1e-9;
}

void BM_PdfCommandFreshProcess(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString documentPath = dir.filePath(QStringLiteral("bench.vlk"));
    const QString pdfPath = dir.filePath(QStringLiteral("report.pdf"));
    const QString floorPath = dir.filePath(QStringLiteral("floor.pdf"));
    QFile file(documentPath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(DocumentFile::write(document().product, *document().record)) < 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    file.close();
    std::vector<double> ratios;
    for (auto _ : state) {
        const double floor = processSeconds(QCoreApplication::applicationFilePath(),
                                            {QStringLiteral("--empty-pdf"), floorPath});
        const double seconds = processSeconds(QStringLiteral(ORVALT_BIN_DIR "/orvalt"),
                                              {QStringLiteral("--pdf"), pdfPath, documentPath});
        if (floor <= 0 || seconds <= 0 || QFile(pdfPath).size() == 0) {
            state.SkipWithError("a process failed");
            return;
        }
        ratios.push_back(seconds / floor);
        state.SetIterationTime(seconds);
    }
    const benchscreen::Spread s = benchscreen::SpreadOf(ratios);
    state.counters["over_empty_pdf_process_median"] = s.median;
    state.counters["over_empty_pdf_process_min"] = s.min;
    state.counters["over_empty_pdf_process_max"] = s.max;
}
BENCHMARK(BM_PdfCommandFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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

// Run in a child process: the floor, one empty A4 page written as a PDF file.
int EmptyPdfChild(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    return painter.isActive() && painter.end() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--empty-pdf")
        return EmptyPdfChild(QString::fromLocal8Bit(argv[2]));
    // The program's settings stay out of the user's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
