/*
 * Paints report jobs on printers and PDF writers, exports them to a file and prints them on the
 * default printer. Both WriteReportPdf and PrintReportOnDefaultPrinter refuse a job without pages,
 * set the resolution and then hand the full page list to PaintReport. A PDF gets its document
 * information through PdfFile::finish on one of two paths: WriteReportPdf does it for its own
 * buffer, PaintReport for a file that a QPrinter wrote.
 */
#include "report/ui/ReportPrinter.h"

#include "platform/Language.h"
#include "platform/SafeFile.h"
#include "platform/ui/QPainterSurface.h"

#include <QBuffer>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

QString nothingToPrint()
{
    return tx("The document holds no test results, so there is nothing to print.",
              "文档中没有测试结果，没有可打印的内容。");
}

} // namespace

bool PaintReport(QPagedPaintDevice &device, const ReportJob &job, const std::vector<int> &pages,
                 const QDate &today)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    bool first = true;
    for (int page : pages) {
        // The painter starts on an open page, so the device is advanced only between pages: the
        // list {3, 1} calls newPage once.
        if (!first && !device.newPage()) {
            painter.end();
            return false;
        }
        first = false;
        QPainterSurface surface(painter, device.width(), device.height());
        DrawReportPage(surface, job, page, today);
    }
    // Ending the painter completes the document, so this has to come before the file is read back
    // below.
    if (!painter.end())
        return false;
    // The print dialog's PDF printer has written its file; it gets what an exported PDF gets.
    const auto *printer = dynamic_cast<const QPrinter *>(&device);
    // A QPdfWriter fails the cast and a printer with native output has another format, so both
    // skip this step; WriteReportPdf's output is thus finished once, not twice.
    if (printer && printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        QFile file(printer->outputFileName());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray written = file.readAll();
        file.close();
        QString reason;
        return ReplaceFileSafely(printer->outputFileName(), PdfFile::finish(written, ReportPdfInfo(job)),
                                 &reason);
    }
    return true;
}

std::vector<int> AllReportPages(const ReportJob &job)
{
    std::vector<int> pages;
    for (int page = 1; page <= job.pageCount(); ++page)
        pages.push_back(page);
    return pages;
}

QPageLayout DefaultReportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

bool WriteReportPdf(const QString &path, const ReportJob &job, const QPageLayout &layout, const QDate &today,
                    QString *reason)
{
    if (job.pageCount() == 0) {
        *reason = nothingToPrint();
        return false;
    }
    const PdfInfo info = ReportPdfInfo(job);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own block so that it is gone before the buffer it points to is
        // read.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kReportResolution);
        pdf.setPageLayout(layout);
        pdf.setTitle(info.title);
        pdf.setCreator(QStringLiteral("Orvalt"));
        if (!PaintReport(pdf, job, AllReportPages(job), today)) {
            *reason = tx("The report could not be drawn.", "无法绘制报告。");
            return false;
        }
    }
    return WriteOutputFile(path, PdfFile::finish(buffer.data(), info), reason);
}

bool PrintReportOnDefaultPrinter(const ReportJob &job, const QDate &today, QString *reason)
{
    if (job.pageCount() == 0) {
        *reason = nothingToPrint();
        return false;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        *reason = tx("No default printer is set up.", "没有设置默认打印机。");
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setResolution(kReportResolution);
    // The title of the PDF also names the job in the print queue.
    printer.setDocName(ReportPdfInfo(job).title);
    if (!PaintReport(printer, job, AllReportPages(job), today)) {
        *reason = tx("The printer %1 did not take the job.", "打印机 %1 没有接受打印任务。")
                      .arg(info.printerName());
        return false;
    }
    return true;
}
