#pragma once
#include "report/PrintJob.h"

#include <QDate>
#include <QPageSize>
#include <QString>

// Prints the whole report on the desktop's default printer as it is set up, without a dialog.
// False with the reason when there is no default printer or it did not take the job. The printer
// classes come with the print dialogs' library, so this is the one report call that needs widgets.
bool PrintReportOnDefaultPrinter(const ReportJob &job, const QDate &today, QString *reason);

// The default printer's own paper; an invalid size when no printer is set up.
QPageSize DefaultPrinterPaper();
