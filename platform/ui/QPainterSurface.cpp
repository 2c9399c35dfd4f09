/*
 * Carries out the Surface drawing calls on a QPainter. Each setter stores its value and returns
 * the former one, so a caller can put it back. Pen, raster mode and font reach the painter at
 * once, while the text colours and background mode wait until textOut() reads them. Text and
 * erasing change the painter only between save() and restore(), which leaves the selected pen and
 * mode in force for the next line.
 */
#include "platform/ui/QPainterSurface.h"

#include "platform/ui/Fonts.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>

namespace {
QColor toQColor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}
} // namespace

// The image must outlive the surface, since the painter stays open on it until destruction.
QPainterSurface::QPainterSurface(QImage &image)
    : own(std::make_unique<QPainter>(&image)), p(own.get()), w(image.width()), h(image.height())
{
    rasterOps = p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    p->setRenderHint(QPainter::Antialiasing, false);
    font = defaultFont();
    qfont = toQFont(font);
    p->setFont(qfont);
    applyPen();
    applyMode();
}

QPainterSurface::QPainterSurface(QPainter &painter, int width, int height) : p(&painter), w(width), h(height)
{
    // The caller's painter gets its pen, font and mode back when the surface goes.
    p->save();
    rasterOps = p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    font = defaultFont();
    qfont = toQFont(font);
    p->setFont(qfont);
    applyPen();
    applyMode();
}

// Ending the owned painter frees the image for another one; restore() pairs with the save() in the
// borrowing constructor.
QPainterSurface::~QPainterSurface()
{
    if (own)
        own->end();
    else
        p->restore();
}

void QPainterSurface::applyPen()
{
    QPen qp(toQColor(pen.color));
    // Width 1 is the thin line of the device: flat ends leave a line's last pixel to the next
    // line, so a chain drawn in invert mode flips every pixel once. Wider pens get round ends
    // like a geometric pen.
    qp.setWidth(pen.width <= 1 ? 1 : pen.width);
    if (pen.width > 1) {
        qp.setCapStyle(Qt::RoundCap);
        qp.setJoinStyle(Qt::RoundJoin);
    } else {
        qp.setCapStyle(Qt::FlatCap);
    }
    // Dash lengths count in pen widths: 6 on and 3 off at width 1, 12 and 6 at width 2.
    if (pen.style == PenStyle::Dash)
        qp.setDashPattern({6.0, 3.0});
    p->setPen(qp);
}

void QPainterSurface::applyMode()
{
    if (!rasterOps || mode == RasterMode::Copy) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    // Mask ANDs the pen's colour with the pixels, so a white pen changes nothing. The other mode
    // inverts the pixels whatever the pen's colour, so drawing the same line twice brings them
    // back.
    p->setCompositionMode(mode == RasterMode::Mask ? QPainter::RasterOp_SourceAndDestination
                                                   : QPainter::RasterOp_NotDestination);
}

Pen QPainterSurface::selectPen(const Pen &value)
{
    const Pen old = pen;
    pen = value;
    applyPen();
    return old;
}

RasterMode QPainterSurface::setRasterMode(RasterMode value)
{
    const RasterMode old = mode;
    mode = value;
    applyMode();
    return old;
}

Font QPainterSurface::selectFont(const Font &value)
{
    const Font old = font;
    font = value;
    qfont = toQFont(font);
    p->setFont(qfont);
    return old;
}

BackgroundMode QPainterSurface::setBackgroundMode(BackgroundMode value)
{
    const BackgroundMode old = background;
    background = value;
    return old;
}

Rgb QPainterSurface::setTextColor(Rgb value)
{
    const Rgb old = textColor;
    textColor = value;
    return old;
}

Rgb QPainterSurface::setBackgroundColor(Rgb value)
{
    const Rgb old = backgroundColor;
    backgroundColor = value;
    return old;
}

void QPainterSurface::moveTo(int x, int y)
{
    curX = x;
    curY = y;
}

// The end point becomes the new current position, so successive calls draw a connected chain.
void QPainterSurface::lineTo(int x, int y)
{
    p->drawLine(curX, curY, x, y);
    curX = x;
    curY = y;
}

// `right` and `bottom` are exclusive, and drawRect()'s outline reaches one pixel past the width it
// is given: 0 to 10 passes 9 and covers columns 0 to 9 with a thin pen. The inside is filled
// white, and an empty or reversed rectangle draws nothing.
void QPainterSurface::rectangle(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    p->setBrush(Qt::white);
    p->drawRect(left, top, right - left - 1, bottom - top - 1);
    p->setBrush(Qt::NoBrush);
}

void QPainterSurface::textOut(int x, int y, const QString &text)
{
    // The raster mode governs pens only; text is always copied.
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QFontMetrics fm(qfont, p->device());
    if (background == BackgroundMode::Opaque)
        p->fillRect(x, y, fm.horizontalAdvance(text), fm.height(), toQColor(backgroundColor));
    p->setPen(toQColor(textColor));
    // `y` is the top of the text's cell but drawText() wants the baseline: with an ascent of 16, y
    // = 100 draws at 116.
    p->drawText(x, y + fm.ascent(), text);
    p->restore();
}

void QPainterSurface::erase(Rgb value)
{
    p->save();
    // Source mode overwrites the pixels, so a selected mask or invert mode does not affect
    // erasing.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(0, 0, w, h, toQColor(value));
    p->restore();
}

FontMetrics QPainterSurface::fontMetrics() const
{
    const QFontMetrics fm(qfont, p->device());
    FontMetrics m;
    m.height = fm.height();
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.averageCharWidth = fm.averageCharWidth();
    return m;
}

// The same advance that textOut() fills behind opaque text.
int QPainterSurface::textWidth(const QString &text) const
{
    return QFontMetrics(qfont, p->device()).horizontalAdvance(text);
}
