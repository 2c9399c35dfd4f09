#pragma once
#include "pages/PageAreas.h"

// The output page from the record's output section: the envelope plots of the four channels in
// areas 101 to 104, then each channel's figures in text areas 105 to 108.
void DrawOutputPage(const PageAreas &areas, const PageContext &context);
