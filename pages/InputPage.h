#pragma once
#include "pages/PageAreas.h"

// The input page from the record's input section: its value boxes, the waveform text, the
// waveforms and the two spectra, in that order. Sets cursorIndex to the sample of the current's
// peak phase.
void DrawInputPage(const PageAreas &areas, const PageContext &context);

// The cursor sample of a peak phase in degrees: negative phases count from 360.
int PeakPhaseCursor(float peakPhase);
