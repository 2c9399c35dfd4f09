/*
 * Builds a print job from a test record without a window and passes it to the PDF writer, whose
 * failure reason ends up in a translated message.
 */
#include "batch/HeadlessReport.h"

#include "platform/Language.h"
#include "plot/PlotDrawing.h"
#include "report/ReportPrinter.h"

#include <QDate>
#include <QDir>

ReportJob HeadlessReportJob(const TestRecord &record, const ProductRecord &product, bool simulated)
{
    // The cast makes the multiplication run in double: a time of 0.25 reaches CursorIndexFrom as
    // 25.0.
    const int cursor = CursorIndexFrom(static_cast<double>(record.startAlPeakTime) * 100.0);
    ReportJob job = MakeReportJob(record, product, 0, cursor);
    job.simulated = simulated;
    return job;
}

bool WriteHeadlessReportPdf(const QString &path, const TestRecord &record, const ProductRecord &product,
                            QString *message, bool simulated)
{
    QString reason;
    // On success *message is left untouched; on failure it is written unconditionally, so it must
    // not be null.
    if (WriteReportPdf(path, HeadlessReportJob(record, product, simulated), DefaultReportPageLayout(),
                       QDate::currentDate(), &reason))
        return true;
    *message = tx("Cannot write the report to \"%1\".\n%2", "无法把报告写入“%1”。\n%2")
                   .arg(QDir::toNativeSeparators(path), reason);
    return false;
}
