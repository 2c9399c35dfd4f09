#pragma once
#include "pages/PageAreas.h"

// The samples of each start trace, 10 ms apart.
inline constexpr int kStartSamples = 500;

// One trace of the start section as the start page and the cursor readout draw it.
struct StartTrace {
    const float *samples; // kStartSamples of them
    float peak;
    float timeToPeak; // s
    // The value at the top of the plot.
    float fullScale;
    bool voltage;
    Pen pen;
    Rgb color;
};

// Trace 0 to 3: lamp voltage, filament current, lamp current, cathode current (areas 101 to 104
// and 105 to 108).
StartTrace StartTraceOf(const TestRecord &record, int trace);

// The left edge of a plot's value box: at the left when the peak comes after 2.5 s, where the
// trace has not yet settled, else at the right.
int StartBoxLeft(float timeToPeak);

// Samples per pixel of a plot of client width W, in single precision.
float StartSamplesPerPixel(int W);
// The x of sample i on a plot with q samples per pixel.
int StartSampleX(int i, float q);
// The y of a value on a plot of height H with this full scale: 0 at the bottom, the full scale
// at the top.
int StartValueY(int H, float value, float fullScale);

// The start page from the record's start section: the four plots with their cursors at
// cursorIndex (limited to the samples that exist), then the four text areas.
void DrawStartPage(const PageAreas &areas, const PageContext &context);
