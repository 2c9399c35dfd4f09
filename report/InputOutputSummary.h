#pragma once
#include "plot/PlotDrawing.h"
#include "report/ReportFrame.h"

// The last page of a report with input and output results: the input waveforms with the nine
// main input values, then the lamp voltage and lamp current waveforms with the main output values.
void DrawInputOutputSummary(Surface &dc, const ReportFrame &frame, const PageContext &context);
