#pragma once
#include "pages/PageAreas.h"

// The input and output summary page from the record's input and output sections: the input
// group named by the band, its waveforms and nine values with the THD method's tags, then the
// seven steady-state values and the lamp voltage and lamp current envelopes.
void DrawInputOutputPage(const PageAreas &areas, const PageContext &context);
