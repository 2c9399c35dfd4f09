/*
 * Turns a report job into painted pages and PDF files. WriteReportPdf has PaintReport draw every
 * page into a memory buffer, passes the bytes through PdfFile::finish with the data from
 * ReportPdfInfo, and writes to the path only after that. FinishPrintedPdf applies the same
 * finishing step to a file that is already on disk. Nothing is kept between calls, so the station
 * name is read afresh for each PDF.
 */
#include "report/ReportPrinter.h"

#include "limits/Verdict.h"
#include "platform/Language.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "platform/paint/QPainterSurface.h"

#include <QBuffer>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSysInfo>

QString ReportTitle(const ReportJob &job)
{
    const QString title = tx("Electronic Ballast Test Report", "电子镇流器性能分析报告");
    return job.product.type.isEmpty() ? title : title + QStringLiteral(" - ") + job.product.type;
}

PdfInfo ReportPdfInfo(const ReportJob &job)
{
    PdfInfo info;
    info.title = ReportTitle(job);
    // Trimming makes a name of blanks count as unset, so the host name steps in for it too.
    info.author = settings().readText(QStringLiteral("Station"), QStringLiteral("name"), QString()).trimmed();
    if (info.author.isEmpty())
        info.author = QSysInfo::machineHostName();
    info.subject =
        tx("Type: %1  Number: %2", "型号：%1  编号：%2").arg(job.product.type).arg(job.product.number);
    info.keywords = JudgeTest(*job.record, job.product.type, job.record->sectionFlags).summary();
    return info;
}

QString NothingToPrintReason()
{
    return tx("The document holds no test results, so there is nothing to print.",
              "文档中没有测试结果，没有可打印的内容。");
}

bool PaintReport(QPagedPaintDevice &device, const ReportJob &job, const std::vector<int> &pages,
                 const QDate &today)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    bool first = true;
    for (int page : pages) {
        // Beginning the painter already opens the first page, so three pages need two newPage
        // calls; one more before the first would leave a blank sheet.
        if (!first && !device.newPage()) {
            painter.end();
            return false;
        }
        first = false;
        QPainterSurface surface(painter, device.width(), device.height());
        DrawReportPage(surface, job, page, today);
    }
    return painter.end();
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
    // An empty job has to stop here: PaintReport would succeed with nothing drawn and leave a
    // blank PDF.
    if (job.pageCount() == 0) {
        *reason = NothingToPrintReason();
        return false;
    }
    const PdfInfo info = ReportPdfInfo(job);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        // Set before painting, because PaintReport takes the surface size from the device: A4's
        // 210 mm at 600 dots per inch are about 4960 units.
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

bool FinishPrintedPdf(const QString &path, const ReportJob &job, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    const QByteArray written = file.readAll();
    // Closed before the same path is replaced, since an open handle can block that on some
    // systems.
    file.close();
    return ReplaceFileSafely(path, PdfFile::finish(written, ReportPdfInfo(job)), reason);
}
