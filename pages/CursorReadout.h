#pragma once
#include "pages/PageAreas.h"

#include <QRect>

// The buttons and modifier keys held during a pointer event.
enum MouseFlag : unsigned {
    MouseLeft = 0x01,
    MouseRight = 0x02,
    MouseShift = 0x04,
    MouseControl = 0x08,
    MouseMiddle = 0x10,
    MouseOtherButton = 0x20,
    MouseAlt = 0x40,
};

// A drag over the start page (3) or the input-start page (4), the pointer at (x, y) in view
// pixels: with exactly the left button held and no modifier, moves cursorIndex to the sample
// under the pointer and draws the move over the page: on the start page the old cursor's strip is
// put back from the picture the page kept, then the new cursor is drawn in invert mode, with the
// cursor's time and value. The areas are the page's plot areas (101 to 104, or 1024), opened as overlays.
// Returns whether it acted.
bool CursorDrag(const PageAreas &plots, const PageContext &context, int page, unsigned flags, int x, int y);

// A left click at view x on the start page: beside the plots it steps cursorIndex one sample left
// or right (within 1 to 499) and returns the strip of the view to repaint, in which the page is
// drawn again; an empty rectangle when the click does nothing.
QRect CursorClick(int page, int &cursorIndex, int x);
