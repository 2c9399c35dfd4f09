#pragma once
#include "record/ProductRecord.h"
#include "record/TestRecord.h"
#include "report/PrintJob.h"

#include <QString>

// The report as the runs without a window draw it (orvalt --pdf and --print for a document, and a
// batch run's --pdf): what the window prints right after opening the document, in narrow band (the
// option starts off), by the THD method in force, and on the start page with the cursor on the lamp
// current's peak, where a start test leaves it. `simulated`: the results came from the simulated
// mainframe, and every page says so.
ReportJob HeadlessReportJob(const TestRecord &record, const ProductRecord &product, bool simulated = false);

// Writes that report to a PDF file on A4 with today's date; the file is replaced only once the
// whole new one is on the disk. False with the message to print ("Cannot write the report to ...",
// with the reason) in the running language.
bool WriteHeadlessReportPdf(const QString &path, const TestRecord &record, const ProductRecord &product,
                            QString *message, bool simulated = false);
