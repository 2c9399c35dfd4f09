#pragma once
#include "platform/CanvasKind.h"
#include "platform/Surface.h"

#include <QRect>
#include <QSize>
#include <span>

// What a child control of the view is.
enum class ControlKind {
    Label,
    GroupBox,
    ValueBox,        // raised double frame, the page draws its text
    CentredValueBox, // the same, with its text centred
    ThinValueBox,    // thin raised frame
    DrawingArea,     // sunken edge, white background
    EdgedArea,       // thin sunken edge
    TextArea,        // no frame, the page writes into it
    PlotWindow,      // sunken client edge, white background
};

// A control of the form template: placed in view pixels on every activation. The caption is
// translated through the "CVelkView" context.
struct FormControlDef {
    int id;
    ControlKind kind;
    const char *caption;
    QRect rect;
};

// A rectangle in view pixels; right and bottom are exclusive.
struct ControlBox {
    int left, top, right, bottom;
    QRect rect() const { return QRect(left, top, right - left, bottom - top); }
};

// A control the view makes with its window, with its rectangle and caption in each language.
struct CreatedControlDef {
    int id;
    ControlKind kind;
    ControlBox english;
    ControlBox chinese;
    const char *englishCaption;
    const char *chineseCaption;
};

std::span<const FormControlDef> FormControls();
std::span<const CreatedControlDef> CreatedControls();

// The font of the created labels and group boxes: the form's face with a cell that fits the
// labels' 20 pixels, so no caption loses its descenders or its end in either language.
inline Font CreatedCaptionFont()
{
    return Font{QStringLiteral("宋体"), 19, 400};
}

// Labels and group boxes show a caption; every other kind is an area a page draws into.
bool IsCaptioned(ControlKind kind);
CanvasKind CanvasKindOf(ControlKind kind);

// Whether a label or group box carries this id (124 is also the lamp voltage box).
bool IsCaptionedControl(int id);

// The client size of the area with this id (its rectangle less its frame) in the running
// language's layout; an invalid size for labels, group boxes and unknown ids.
QSize AreaClientSize(int id);
