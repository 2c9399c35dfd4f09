#pragma once
#include "platform/Surface.h"

#include <QDate>
#include <QString>

struct ProductRecord;

// The geometry and fonts of a printed page, in the device's own units (pixels, origin at the
// top-left corner of the printable area, no scaling). The margins are a twelfth of the page on
// every side; the footer's rule lies at y = H, so the bodies draw between top and H.
struct ReportFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int W = 0; // right - left
    int H = 0; // bottom - top
    // The report unit, a 52nd of the frame's height: the body font's character height.
    int u = 0;

    // "Courier New" by character height and weight.
    Font title;
    Font footer;
    Font body;
    Font bodyBold;
    Font heading;
    Font bodySmall;
};

// The frame of a printable area of this width and height.
ReportFrame MakeReportFrame(int width, int height);

// A font as the device measures it once it is selected: the line height L (its text height plus
// its external leading) and its average character width m.
struct FontMeasure {
    int L = 0;
    int m = 0;
};
FontMeasure MeasureFont(const Surface &dc);
// Selects the font and measures it.
FontMeasure UseFont(Surface &dc, const Font &font);

// Puts back the pen, font, raster mode and text background a surface had when the scope began,
// so that a body leaves nothing selected behind it.
class SurfaceStateScope {
public:
    explicit SurfaceStateScope(Surface &surface);
    ~SurfaceStateScope();
    SurfaceStateScope(const SurfaceStateScope &) = delete;
    SurfaceStateScope &operator=(const SurfaceStateScope &) = delete;

private:
    Surface &dc;
    Pen pen;
    Font font;
    RasterMode mode;
    BackgroundMode background;
};

// The black pens of the reports.
inline Pen ReportPen(int width)
{
    return Pen{PenStyle::Solid, width, Rgb{0, 0, 0}};
}
inline constexpr Pen kReportDashPen{PenStyle::Dash, 1, Rgb{0, 0, 0}};

// A page's heading in the heading font, one text in the running language: the Chinese one
// centred by its n average widths (over `divisor` instead of 2 where a page says so), the English
// one k widths further left, both one line below the top margin. Leaves the heading font selected
// and returns its measure.
FontMeasure DrawPageHeading(Surface &dc, const ReportFrame &frame, const QString &english,
                            const QString &chinese, int n, int k, int divisor = 2);

// The report's title over the top margin and the heavy rule along it.
void DrawTitleBand(Surface &dc, const ReportFrame &frame);

// "SIMULATED" / "模拟" in a box at the right end of the title band, in the heading font: the
// results of the page came from the simulated mainframe.
void DrawSimulatedMark(Surface &dc, const ReportFrame &frame);

// The product record in two columns under the rule at y = H, and the signature row: with
// printNames 1 the two names and the given date after each, else blank date forms to fill in.
void DrawFooter(Surface &dc, const ReportFrame &frame, const ProductRecord &product, const QDate &today);
