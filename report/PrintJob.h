#pragma once
#include "plot/PlotDrawing.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"
#include "report/ReportFrame.h"

#include <QDate>
#include <cstdint>
#include <memory>
#include <optional>

struct ViewState;

// A report body: one page's content between the title band and the footer.
using ReportBodyFunction = void (*)(Surface &dc, const ReportFrame &frame, const PageContext &context);

// A row of the table of bodies, which lists them in the order a report prints them, each with
// the sections it needs: a report has a page for every row whose sections are all present.
struct ReportBodyRow {
    const char *name;
    std::uint8_t sections;
    ReportBodyFunction draw;
};

// The number of pages of a record with these sections: two for the input, one each for the
// start, the output and the input start, and the summary when input and output are both there.
int ReportPageCount(std::uint8_t sectionFlags);
// The body of page `page` (from 1); null for a page past the last.
const ReportBodyRow *ReportPageBody(std::uint8_t sectionFlags, int page);

// What a report is drawn from: a copy of the records, the option and the cursor taken once the
// dialogs before it have closed, so that every page shows the same run whatever the window does
// meanwhile.
struct ReportJob {
    std::shared_ptr<const TestRecord> record;
    ProductRecord product;
    int wideBand = 0;
    int cursorIndex = 0;
    // The results came from the simulated mainframe: every page carries the mark, so that such a
    // report never passes for one of a unit.
    bool simulated = false;

    int pageCount() const { return ReportPageCount(record->sectionFlags); }
};
ReportJob MakeReportJob(const TestRecord &record, const ProductRecord &product, int wideBand,
                        int cursorIndex);
ReportJob MakeReportJob(const ViewState &state);

// One page of the job on a surface the size of the printable area: the title band, the page's
// body and the footer, nothing for a record without sections. The page starts from a fresh
// state (copy mode, black pen, opaque black text) whatever the page before it left, and leaves the
// surface as it found it. `today` is the date the signature row prints. A simulated job's pages
// carry the mark of DrawSimulatedMark.
void DrawReportPage(Surface &dc, const ReportJob &job, int page, const QDate &today);

// What preparing a report asks of the window.
class PrintHost {
public:
    virtual ~PrintHost() = default;
    // The product record dialog on the view's product record.
    virtual void editProductRecord() = 0;
    // The platform's preparation of the job with the page range 1..pageCount: the print dialog,
    // the preview's set-up or the choice of a file. False when the operator cancelled.
    virtual bool preparePrinting(int pageCount) = 0;
    // Whether the results to print came from the simulated mainframe.
    virtual bool resultsSimulated() { return false; }
};

// The product record dialog first, then the page count from the sections, then the platform's
// preparation. The job holds the records as they stand after all of that; nothing when the
// operator cancelled or the record has nothing to print (the dialog's changes stay either way).
std::optional<ReportJob> OnPreparePrinting(ViewState &state, PrintHost &host);

// Marks the view's state as printing while a job is prepared and drawn, so that continuous
// testing leaves the record alone until it ends.
class PrintingScope {
public:
    explicit PrintingScope(ViewState &state);
    ~PrintingScope();
    PrintingScope(const PrintingScope &) = delete;
    PrintingScope &operator=(const PrintingScope &) = delete;

private:
    ViewState &view;
    bool was;
};
