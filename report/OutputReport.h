#pragma once
#include "plot/PlotDrawing.h"
#include "report/ReportFrame.h"

// The output page of the report: four stacked boxes (lamp voltage, filament, lamp and cathode
// current), each with its high-frequency waveform and beside it the quantity's rms value, peak,
// crest factor and the rms and crest factor of its single largest wave.
void DrawOutputReport(Surface &dc, const ReportFrame &frame, const PageContext &context);
