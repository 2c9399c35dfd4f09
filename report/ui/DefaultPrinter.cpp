/*
 * Sends a whole job straight to the system's default printer. The job and the printer are checked
 * first, each with its own reason on failure; then the printer is set up and PaintReport draws the
 * pages. Success leaves the reason untouched.
 */
#include "report/ui/DefaultPrinter.h"

#include "platform/Language.h"
#include "report/ReportPrinter.h"

#include <QPrinter>
#include <QPrinterInfo>

bool PrintReportOnDefaultPrinter(const ReportJob &job, const QDate &today, QString *reason)
{
    if (job.pageCount() == 0) {
        *reason = NothingToPrintReason();
        return false;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        *reason = tx("No default printer is set up.", "没有设置默认打印机。");
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    // The paper the printer has loaded by default (a Letter printer prints on Letter).
    if (info.defaultPageSize().isValid())
        printer.setPageSize(info.defaultPageSize());
    // Replaces the resolution that the HighResolution mode chose, and must precede painting, which
    // sizes its surface from the device.
    printer.setResolution(kReportResolution);
    printer.setDocName(ReportTitle(job));
    if (!PaintReport(printer, job, AllReportPages(job), today)) {
        *reason = tx("The printer %1 did not take the job.", "打印机 %1 没有接受打印任务。")
                      .arg(info.printerName());
        return false;
    }
    return true;
}

QPageSize DefaultPrinterPaper()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    return info.isNull() ? QPageSize() : info.defaultPageSize();
}
