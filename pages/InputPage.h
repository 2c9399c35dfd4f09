#pragma once
#include "platform/Surface.h"
#include "record/TestRecord.h"

// The areas of the input page, by the form control each one is.
struct InputPageAreas {
    DrawArea *voltage = nullptr;         // 1000
    DrawArea *current = nullptr;         // 1001
    DrawArea *power = nullptr;           // 1002
    DrawArea *powerFactor = nullptr;     // 1003
    DrawArea *frequency = nullptr;       // 1004
    DrawArea *bandwidth = nullptr;       // 1008
    DrawArea *waveText = nullptr;        // 1009
    DrawArea *waveforms = nullptr;       // 1005
    DrawArea *voltageSpectrum = nullptr; // 1006
    DrawArea *currentSpectrum = nullptr; // 1007
};

// Draws the whole input page from the record's input section and sets cursorIndex to the
// sample of the current's peak phase. Every area must be given.
void DrawInputPage(const InputPageAreas &areas, const TestRecord &record, int wideBand, int &cursorIndex);

// The cursor sample of a peak phase in degrees: negative phases count from 360.
int PeakPhaseCursor(float peakPhase);
