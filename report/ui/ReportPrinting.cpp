#include "report/ui/ReportPrinting.h"

#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/ViewState.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "report/PrintJob.h"
#include "report/ReportPrinter.h"
#include "report/ui/DefaultPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <algorithm>

namespace {

// The pages the print dialog asked for, in the order it asked for them.
std::vector<int> printerPages(const QPrinter &printer, int count)
{
    // A from page of 0 means no range was set, and a to page of 0 leaves the end open. Of 4 pages,
    // a range of 3 to 9 gives 3 and 4, and one starting at 6 gives an empty list.
    int from = 1;
    int to = count;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = printer.toPage() > 0 ? std::min(count, printer.toPage()) : count;
    }
    std::vector<int> pages;
    for (int page = from; page <= to; ++page)
        pages.push_back(page);
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

// The preparation of a job in the window: the product record dialog, then what `prepare` asks.
class WindowPrintHost : public PrintHost {
public:
    WindowPrintHost(const ReportPrinting::Hooks &hooks, std::function<bool(int)> prepare)
        : hooks(hooks), prepare(std::move(prepare))
    {}
    void editProductRecord() override { hooks.editProductRecord(); }
    bool preparePrinting(int pageCount) override { return prepare(pageCount); }
    bool resultsSimulated() override { return hooks.resultsSimulated && hooks.resultsSimulated(); }

private:
    // A reference to the hooks of the ReportPrinting object, so a host must not outlive it; each
    // command keeps its host on the stack.
    const ReportPrinting::Hooks &hooks;
    std::function<bool(int)> prepare;
};

} // namespace

ReportPrinting::ReportPrinting(QWidget *window, ViewState &state, Hooks hooks)
    : window(window), state(state), hooks(std::move(hooks))
{}

// Defaulted here and not in the header, where QPrinter is only declared: the unique_ptr needs the
// complete type to delete it.
ReportPrinting::~ReportPrinting() = default;

QPrinter &ReportPrinting::printer()
{
    if (!shared) {
        shared = std::make_unique<QPrinter>(QPrinter::HighResolution);
        shared->setDocName(tx("Electronic Ballast Test Report", "电子镇流器性能分析报告"));
        // The report's paper from the start, so that Page Setup opens with the paper the preview
        // and Export PDF use: the default printer's own, or A4 as a report without a printer has.
        const QPageSize paper = DefaultPrinterPaper();
        shared->setPageSize(paper.isValid() ? paper : DefaultReportPageLayout().pageSize());
        shared->setPageOrientation(QPageLayout::Portrait);
    }
    // Pens and fonts are in device units: every job is drawn at the same resolution, whatever the
    // printer chosen.
    shared->setResolution(kReportResolution);
    return *shared;
}

void ReportPrinting::defineCommands(CommandTable &table)
{
    // The handlers and this test capture the object itself, so it has to outlive their use by the
    // table. Page set-up is defined without the test because it needs no results.
    const auto hasResults = [this] { return state.record.sectionFlags != 0; };
    table.define(
        Cmd::FilePrint, [this] { OnFilePrint(); }, hasResults);
    table.define(
        Cmd::FilePrintPreview, [this] { OnFilePrintPreview(); }, hasResults);
    table.define(
        Cmd::FileExportPdf, [this] { OnFileExportPdf(); }, hasResults);
    table.define(Cmd::FilePrintSetup, [this] { OnFilePrintSetup(); });
}

void ReportPrinting::OnFilePrint()
{
    PrintingScope printing(state);
    QPrinter &p = printer();
    WindowPrintHost host(hooks, [&](int count) {
        QPrintDialog dialog(&p, window);
        dialog.setMinMax(1, count);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        return dialog.exec() == QDialog::Accepted;
    });
    const std::optional<ReportJob> job = OnPreparePrinting(state, host);
    if (!job)
        return;
    p.setResolution(kReportResolution);
    const bool toFile = p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty();
    const QString where =
        toFile ? QDir::toNativeSeparators(QFileInfo(p.outputFileName()).absoluteFilePath()) : p.printerName();
    QString reason;
    if (!PaintReport(p, *job, printerPages(p, job->pageCount()), QDate::currentDate()) ||
        (toFile && !FinishPrintedPdf(p.outputFileName(), *job, &reason))) {
        showMessage(tx("The report could not be printed on %1.", "无法在 %1 上打印报告。").arg(where) +
                        (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason),
                    QString(), MsgIcon::Error, MsgButtons::Ok);
    } else if (toFile) {
        // Without a printer the dialog prints into a file; the operator is told which.
        showMessage(tx("The report was printed into the file \"%1\".", "报告已打印到文件“%1”中。").arg(where),
                    QString(), MsgIcon::Information, MsgButtons::Ok);
    }
}

void ReportPrinting::OnFilePrintPreview()
{
    PrintingScope printing(state);
    // The preview has nothing to ask before it opens, so preparation is accepted at once.
    WindowPrintHost host(hooks, [](int) { return true; });
    const std::optional<ReportJob> job = OnPreparePrinting(state, host);
    if (!job)
        return;
    QPrinter &p = printer();
    // A range chosen for an earlier print is no reason to hide pages from the preview.
    p.setPrintRange(QPrinter::AllPages);
    QPrintPreviewDialog preview(&p, window);
    // The dialog asks for a repaint whenever its settings change, so this can run several times.
    // The captured job stays alive because exec below blocks until the preview closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
        target->setResolution(kReportResolution);
        PaintReport(*target, *job, printerPages(*target, job->pageCount()), QDate::currentDate());
    });
    if (window && window->screen()) {
        // On a screen with 1366 by 728 available, the preview opens at 1000 by 728.
        const QSize room = window->screen()->availableSize();
        preview.resize(std::min(room.width(), 1000), std::min(room.height(), 800));
    }
    preview.exec();
}

void ReportPrinting::OnFilePrintSetup()
{
    // An accepted set-up is stored in the shared printer, from which later prints, previews and
    // exports take their paper.
    QPageSetupDialog dialog(&printer(), window);
    dialog.exec();
}

void ReportPrinting::OnFileExportPdf()
{
    PrintingScope printing(state);
    QString path;
    // The path leaves the callback through the captured variable; an empty one is turned into a
    // refusal.
    WindowPrintHost host(hooks, [&](int) {
        path = hooks.askPdfPath();
        return !path.isEmpty();
    });
    const std::optional<ReportJob> job = OnPreparePrinting(state, host);
    if (!job)
        return;
    // The page set-up's paper; the report keeps its own margins on it.
    const QPageLayout setUp = printer().pageLayout();
    const QPageLayout layout(setUp.pageSize(), setUp.orientation(), QMarginsF(0, 0, 0, 0));
    QString reason;
    // Path and reason go into the message in a single arg call, so a path that itself contains %2
    // is not filled in a second time.
    if (!WriteReportPdf(path, *job, layout, QDate::currentDate(), &reason))
        showMessage(tx("Cannot export the report to \"%1\".\n%2", "无法把报告导出到“%1”。\n%2")
                        .arg(QDir::toNativeSeparators(path), reason),
                    QString(), MsgIcon::Error, MsgButtons::Ok);
}
