#pragma once
#include "report/PdfFile.h"
#include "report/PrintJob.h"

#include <QDate>
#include <QPageLayout>
#include <QString>
#include <vector>

class QPagedPaintDevice;

// The report's title, with the product type when there is one: the PDF's title, the print job's name.
QString ReportTitle(const ReportJob &job);
// What the job's PDF file says about itself: the report's title, the station (settings section
// "Station", key "name"; the computer's name when none is set), the product's type and number,
// and the verdict of the product type's limits on the results.
PdfInfo ReportPdfInfo(const ReportJob &job);
// Why a job without pages is not printed, in the running language.
QString NothingToPrintReason();

// The resolution every report is drawn at, that of a usual laser printer, whatever the printer
// chosen: the report's pens and fonts are sized in device units.
constexpr int kReportResolution = 600;

// The pages of the job, in the given order, on a printer or a PDF writer, each drawn on a
// surface of the device's printable area. False when the device could not be painted on (a
// printer that refused the job).
bool PaintReport(QPagedPaintDevice &device, const ReportJob &job, const std::vector<int> &pages,
                 const QDate &today);

// Pages 1 to the job's count.
std::vector<int> AllReportPages(const ReportJob &job);

// An A4 portrait page without margins of its own: the report keeps its margins itself.
QPageLayout DefaultReportPageLayout();

// Writes the whole report to a PDF file on pages of the layout, at kReportResolution: the file is
// replaced only once the complete PDF is on the disk. False with the reason when the job has no
// page or the file cannot be written. Needs no window and no printer, only the application's
// fonts, so a run without a display can call it.
bool WriteReportPdf(const QString &path, const ReportJob &job, const QPageLayout &layout, const QDate &today,
                    QString *reason);

// Gives a PDF file that a printer of the toolkit wrote (the print dialog's printing to a file)
// what WriteReportPdf gives its files: text that extracts as printed, and the job's document
// information. False with the reason when the file cannot be read or written back.
bool FinishPrintedPdf(const QString &path, const ReportJob &job, QString *reason);
