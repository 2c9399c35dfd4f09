#pragma once

// The kinds of areas a page draws into, by their frame and background.
enum class CanvasKind {
    DrawingArea,  // sunken edge, white background
    ValueBox,     // raised double frame
    ThinValueBox, // thin raised frame
    EdgedArea,    // thin sunken edge
    TextArea,     // no frame
    PlotWindow,   // sunken client edge, white background
};

// The width of an area's frame on each side; the page draws into what is left inside it.
constexpr int CanvasFrameWidth(CanvasKind kind)
{
    switch (kind) {
    case CanvasKind::DrawingArea:
    case CanvasKind::ValueBox:
    case CanvasKind::PlotWindow: return 2;
    case CanvasKind::ThinValueBox:
    case CanvasKind::EdgedArea: return 1;
    case CanvasKind::TextArea: return 0;
    }
    return 0;
}
