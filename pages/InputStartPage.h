#pragma once
#include "pages/PageAreas.h"

// The input-start page from the record's input-start section: the four value boxes, the four
// labels, then the voltage and inrush current traces with the cursor on the current at
// cursorIndex and its time and current in a box.
void DrawInputStartPage(const PageAreas &areas, const PageContext &context);

// The left edge of the cursor's box in area 1024; the box is 100 × 50 pixels, its texts 20 in.
inline constexpr int kInputStartBoxLeft = 330;
