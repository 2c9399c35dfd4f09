#pragma once
#include "plot/PlotDrawing.h"
#include "report/ReportFrame.h"

// The second input page of the report: the voltage and current summaries (rms, crest factor,
// THD) in two halves and below them the tables of every harmonic order from 0 to 39, relative to
// the fundamental and absolute, the current's also per watt of input power.
void DrawInputReport2(Surface &dc, const ReportFrame &frame, const PageContext &context);
