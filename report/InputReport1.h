#pragma once
#include "plot/PlotDrawing.h"
#include "report/ReportFrame.h"

// The first input page of the report: the heading naming the band, the row of voltage, current,
// power, power factor and frequency, the two-cycle waveforms with their legend and the voltage
// and current spectra of orders 0 to 39 with the THD and the 3rd to 9th harmonics.
void DrawInputReport1(Surface &dc, const ReportFrame &frame, const PageContext &context);
