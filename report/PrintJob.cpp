/*
 * Decides which pages a report has and draws them one at a time. The table of bodies is the single
 * source for both the page count and the body of a given page, so the two agree as long as they
 * are asked with the same section flags. OnPreparePrinting turns the view's state into a
 * self-contained ReportJob, and DrawReportPage works from that job alone.
 */
#include "report/PrintJob.h"

#include "control/ViewState.h"
#include "platform/Language.h"
#include "report/InputOutputSummary.h"
#include "report/InputReport1.h"
#include "report/InputReport2.h"
#include "report/InputStartReport.h"
#include "report/OutputReport.h"
#include "report/StartReport.h"

namespace {

// A body not written yet has no function: its page prints the title band and the footer.
// clang-format off
const ReportBodyRow kBodies[] = {
    {"input (I)", SectionInput, DrawInputReport1},
    {"input (II)", SectionInput, DrawInputReport2},
    {"output", SectionOutput, DrawOutputReport},
    {"start", SectionStart, DrawStartReport},
    {"input start", SectionInputStart, DrawInputStartReport},
    {"input and output", SectionInput | SectionOutput, DrawInputOutputSummary},
};
// clang-format on

bool present(const ReportBodyRow &row, std::uint8_t sectionFlags)
{
    // Every required bit must be set, so the summary row needs input and output together.
    return (sectionFlags & row.sections) == row.sections;
}

} // namespace

// Input alone gives 2 pages; input with output gives 4: two for the input, the output page and the
// summary.
int ReportPageCount(std::uint8_t sectionFlags)
{
    int count = 0;
    for (const ReportBodyRow &row : kBodies)
        count += present(row, sectionFlags) ? 1 : 0;
    return count;
}

const ReportBodyRow *ReportPageBody(std::uint8_t sectionFlags, int page)
{
    int number = 0;
    // The number advances only on rows that are present, so pages are counted without gaps: with
    // output alone, page 1 is the output body. A page below 1 never matches and gives null.
    for (const ReportBodyRow &row : kBodies)
        if (present(row, sectionFlags) && ++number == page)
            return &row;
    return nullptr;
}

ReportJob MakeReportJob(const TestRecord &record, const ProductRecord &product, int wideBand, int cursorIndex)
{
    ReportJob job;
    // Copied once and then shared as const, so copying the job does not copy the record again.
    job.record = std::make_shared<const TestRecord>(record);
    job.product = product;
    job.wideBand = wideBand;
    job.cursorIndex = cursorIndex;
    return job;
}

// Leaves `simulated` at false; OnPreparePrinting sets it afterwards.
ReportJob MakeReportJob(const ViewState &state)
{
    return MakeReportJob(state.record, state.product, state.wideBand, state.cursorIndex);
}

void DrawReportPage(Surface &dc, const ReportJob &job, int page, const QDate &today)
{
    const TestRecord &record = *job.record;
    if (record.sectionFlags == 0)
        return;
    SurfaceStateScope keep(dc);
    // Whatever the page before left selected, this one starts afresh.
    dc.setRasterMode(RasterMode::Copy);
    dc.selectPen(ReportPen(1));
    dc.setBackgroundMode(BackgroundMode::Opaque);
    // The setters hand back the previous colours, which are put back at the end.
    const Rgb text = dc.setTextColor(Rgb{0, 0, 0});
    const Rgb background = dc.setBackgroundColor(Rgb{255, 255, 255});

    const ReportFrame frame = MakeReportFrame(dc.width(), dc.height());
    DrawTitleBand(dc, frame);
    if (job.simulated)
        DrawSimulatedMark(dc, frame);
    const ReportBodyRow *row = ReportPageBody(record.sectionFlags, page);
    // A page number without a body still gets its title band and footer.
    if (row && row->draw) {
        // A body reads the cursor and changes nothing; its copy keeps the job as it was.
        int cursor = job.cursorIndex;
        row->draw(dc, frame, PageContext{record, job.wideBand, 0, cursor});
    }
    DrawFooter(dc, frame, job.product, today);

    dc.setTextColor(text);
    dc.setBackgroundColor(background);
}

std::optional<ReportJob> OnPreparePrinting(ViewState &state, PrintHost &host)
{
    host.editProductRecord();
    const int count = ReportPageCount(state.record.sectionFlags);
    // With nothing to print, the host's preparation is never started.
    if (count == 0)
        return std::nullopt;
    if (!host.preparePrinting(count))
        return std::nullopt;
    ReportJob job = MakeReportJob(state);
    job.simulated = host.resultsSimulated();
    return job;
}

// Remembers the earlier value instead of assuming false, so an inner scope does not end the
// printing state of an outer one.
PrintingScope::PrintingScope(ViewState &state) : view(state), was(state.printing)
{
    view.printing = true;
}

PrintingScope::~PrintingScope()
{
    view.printing = was;
}
