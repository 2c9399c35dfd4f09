#pragma once
#include "report/PrintJob.h"

#include <QDate>
#include <vector>

class QPagedPaintDevice;

// The resolution every report is drawn at, that of a usual laser printer, whatever the printer
// chosen: the report's pens and fonts are sized in device units.
constexpr int kReportResolution = 600;

// The pages of the job, in the given order, on a printer or a PDF writer, each drawn on a
// surface of the device's printable area. False when the device could not be painted on (a
// printer that refused the job).
bool PaintReport(QPagedPaintDevice &device, const ReportJob &job, const std::vector<int> &pages,
                 const QDate &today);
