#pragma once
#include "plot/PlotDrawing.h"
#include "report/ReportFrame.h"

// The input-start page of the report: the voltage peak, the inrush current's peak and the times
// to both, and one wide box with the input voltage and current over the 525 samples of the
// switch-on.
void DrawInputStartReport(Surface &dc, const ReportFrame &frame, const PageContext &context);
