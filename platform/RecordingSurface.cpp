/*
 * Logs drawing calls instead of drawing, while tracking the selected state as it goes. Setters log
 * the new value and return the old one, so callers can restore it, and that restoring call is
 * logged too. Lines, rectangles and texts take a copy of the state they depend on, which lets
 * lines() and texts() rebuild them from the log without replaying earlier calls. RecordingArea
 * puts this behind the opening and closing of a page area, starting a new log at each opening.
 */
#include "platform/RecordingSurface.h"

// The size is fixed here; reset() sets the drawing state and leaves the size alone.
RecordingSurface::RecordingSurface(int width, int height) : w(width), h(height)
{
    reset();
}

void RecordingSurface::reset()
{
    log.clear();
    pen = defaultPen();
    mode = RasterMode::Copy;
    font = defaultFont();
    background = BackgroundMode::Opaque;
    textColor = Rgb{0, 0, 0};
    backgroundColor = Rgb{255, 255, 255};
    curX = curY = 0;
}

Pen RecordingSurface::selectPen(const Pen &value)
{
    Call c;
    c.op = Op::SelectPen;
    c.pen = value;
    log.push_back(c);
    const Pen old = pen;
    pen = value;
    return old;
}

RasterMode RecordingSurface::setRasterMode(RasterMode value)
{
    Call c;
    c.op = Op::SetRasterMode;
    c.mode = value;
    log.push_back(c);
    const RasterMode old = mode;
    mode = value;
    return old;
}

Font RecordingSurface::selectFont(const Font &value)
{
    Call c;
    c.op = Op::SelectFont;
    c.font = value;
    log.push_back(c);
    const Font old = font;
    font = value;
    return old;
}

BackgroundMode RecordingSurface::setBackgroundMode(BackgroundMode value)
{
    Call c;
    c.op = Op::SetBackgroundMode;
    c.background = value;
    log.push_back(c);
    const BackgroundMode old = background;
    background = value;
    return old;
}

Rgb RecordingSurface::setTextColor(Rgb value)
{
    Call c;
    c.op = Op::SetTextColor;
    c.color = value;
    log.push_back(c);
    const Rgb old = textColor;
    textColor = value;
    return old;
}

Rgb RecordingSurface::setBackgroundColor(Rgb value)
{
    Call c;
    c.op = Op::SetBackgroundColor;
    c.color = value;
    log.push_back(c);
    const Rgb old = backgroundColor;
    backgroundColor = value;
    return old;
}

void RecordingSurface::moveTo(int x, int y)
{
    Call c;
    c.op = Op::MoveTo;
    c.x = x;
    c.y = y;
    log.push_back(c);
    curX = x;
    curY = y;
}

// The end point becomes the next start: moveTo(0, 0), lineTo(5, 0), lineTo(5, 5) logs the lines
// (0, 0)-(5, 0) and (5, 0)-(5, 5).
void RecordingSurface::lineTo(int x, int y)
{
    Call c;
    c.op = Op::LineTo;
    c.x = curX;
    c.y = curY;
    c.x2 = x;
    c.y2 = y;
    c.pen = pen;
    c.mode = mode;
    log.push_back(c);
    curX = x;
    curY = y;
}

// Leaves the current position alone, and lines() does not report its edges.
void RecordingSurface::rectangle(int left, int top, int right, int bottom)
{
    Call c;
    c.op = Op::Rectangle;
    c.x = left;
    c.y = top;
    c.x2 = right;
    c.y2 = bottom;
    c.pen = pen;
    c.mode = mode;
    log.push_back(c);
}

void RecordingSurface::textOut(int x, int y, const QString &text)
{
    Call c;
    c.op = Op::TextOut;
    c.x = x;
    c.y = y;
    c.text = text;
    c.color = textColor;
    c.background = background;
    c.font = font;
    // The background colour of the text travels in pen.color so a Text can be rebuilt.
    c.pen.color = backgroundColor;
    log.push_back(c);
}

// Earlier calls stay in the log, and the colour selected for text backgrounds does not change.
void RecordingSurface::erase(Rgb value)
{
    Call c;
    c.op = Op::Erase;
    c.color = value;
    log.push_back(c);
}

FontMetrics RecordingSurface::fontMetrics() const
{
    FontMetrics m;
    if (font.characterHeight) {
        m.height = font.height + font.height / 8;
        m.externalLeading = font.height / 16;
        m.averageCharWidth = font.height * 3 / 5;
    } else {
        m.height = font.height;
        m.averageCharWidth = font.height / 2;
    }
    // Integer division rounds down, and the descent takes the remainder so that both add up to the
    // height. A cell of 18 gives ascent 14 and descent 4; a character height of 32 gives height
    // 36, leading 2, width 19, ascent 28 and descent 8.
    m.ascent = m.height * 4 / 5;
    m.descent = m.height - m.ascent;
    return m;
}

int RecordingSurface::textWidth(const QString &text) const
{
    // Counts UTF-16 units, all equally wide: four of them in a cell of 18 measure 36.
    return static_cast<int>(text.size()) * fontMetrics().averageCharWidth;
}

std::vector<RecordingSurface::Line> RecordingSurface::lines() const
{
    std::vector<Line> out;
    for (const Call &c : log)
        if (c.op == Op::LineTo)
            out.push_back(Line{c.x, c.y, c.x2, c.y2, c.pen, c.mode});
    return out;
}

std::vector<RecordingSurface::Text> RecordingSurface::texts() const
{
    std::vector<Text> out;
    for (const Call &c : log)
        if (c.op == Op::TextOut)
            out.push_back(Text{c.x, c.y, c.text, c.color, c.pen.color, c.background, c.font});
    return out;
}

std::optional<RecordingSurface::Text> RecordingSurface::findText(const QString &text) const
{
    for (const Text &t : texts())
        if (t.text == text)
            return t;
    return std::nullopt;
}

Surface &RecordingArea::begin()
{
    // The kept picture is dropped, so restorePicture() returns false until keepPicture() is called
    // again.
    kept = false;
    restoredRects.clear();
    dc.reset();
    // Must follow reset(), which empties the log; the erase is thus the first call of the new
    // drawing.
    dc.erase(bg);
    open = true;
    return dc;
}

// The kept flag survives here, unlike in begin(), so an overlay can still restore parts of the
// picture beneath it.
Surface &RecordingArea::beginOverlay()
{
    restoredRects.clear();
    dc.reset();
    ++overlaid;
    open = true;
    return dc;
}
