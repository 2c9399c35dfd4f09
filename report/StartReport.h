#pragma once
#include "plot/PlotDrawing.h"
#include "report/ReportFrame.h"

// The start page of the report: the five-second courses of lamp voltage, filament, lamp and
// cathode current on fixed grids, each with a marker and a small inset at the cursor, its scale,
// peak and time to peak beside it, and the preheat time under the lamp current's.
void DrawStartReport(Surface &dc, const ReportFrame &frame, const PageContext &context);

// The sample the start report marks: the cursor, limited to the 500 samples of a start curve (an
// input-start test leaves it up to 524).
int StartReportCursor(int cursorIndex);
