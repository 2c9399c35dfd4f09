#pragma once
#include "pages/PageAreas.h"

// The harmonics page from the record's input section: the two header lines of input figures in
// box 149, then the table of orders 0 to 39 in window 148, the current as relative and rms
// values or, with the per-watt option, in milliamperes per watt.
void DrawHarmonicsPage(const PageAreas &areas, const PageContext &context);
