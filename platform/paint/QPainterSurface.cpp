#include "platform/paint/QPainterSurface.h"

#include "platform/paint/Fonts.h"
#include "platform/paint/TextPictures.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
QColor toQColor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}
} // namespace

QPainterSurface::QPainterSurface(QImage &image)
    : own(std::make_unique<QPainter>(&image)), p(own.get()), w(image.width()), h(image.height())
{
    rasterOps = p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) {
        pixels = image.bits();
        stride = image.bytesPerLine();
    }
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

void QPainterSurface::lineTo(int x, int y)
{
    const bool drawn = pen.style == PenStyle::Solid && rasterOps && pixels &&
                       ((pen.width <= 1 && mode != RasterMode::Copy && thinLine(curX, curY, x, y)) ||
                        (pen.width == 2 && wideLine(curX, curY, x, y)));
    if (!drawn)
        p->drawLine(curX, curY, x, y);
    curX = x;
    curY = y;
}

namespace {

// Points further off (never from a page, whose coordinates are clamped) are left to the painter.
bool nearEnough(int x1, int y1, int x2, int y2)
{
    constexpr int far = 1 << 24;
    auto near = [](int v) { return v >= -far && v <= far; };
    return near(x1) && near(y1) && near(x2) && near(y2);
}

} // namespace

quint32 QPainterSurface::penPixel() const
{
    return 0xff000000u | (quint32(pen.color.r) << 16) | (quint32(pen.color.g) << 8) | pen.color.b;
}

bool QPainterSurface::thinLine(int x1, int y1, int x2, int y2)
{
    // Copy mode is the raster engine's own fast case.
    if (mode == RasterMode::Copy || !nearEnough(x1, y1, x2, y2))
        return false;
    // Every pixel from the first point on, the last one left to the next line: one step along the
    // longer axis at a time, the other axis rounded to the nearest pixel (halves toward the end).
    const long long dx = std::llabs(static_cast<long long>(x2) - x1);
    const long long dy = std::llabs(static_cast<long long>(y2) - y1);
    const int sx = x2 >= x1 ? 1 : -1;
    const int sy = y2 >= y1 ? 1 : -1;
    const long long steps = std::max(dx, dy);
    if (steps == 0)
        return true;

    // Only the steps that can fall on the image are walked, however long the line.
    long long first = 0, last = steps - 1;
    auto clip = [&](int from, long long delta, int sign, int size) {
        if (delta == 0)
            return;
        const double perStep = static_cast<double>(sign * delta) / static_cast<double>(steps);
        double a = (-1.0 - from) / perStep;
        double b = (size + 1.0 - from) / perStep;
        if (a > b)
            std::swap(a, b);
        first = std::max(first, static_cast<long long>(std::floor(a)));
        last = std::min(last, static_cast<long long>(std::ceil(b)));
    };
    clip(x1, dx, sx, w);
    clip(y1, dy, sy, h);

    // Step i lies at x1 + sx * (2 i dx + steps) / (2 steps), and the like for y; the remainders
    // carry the fractions from step to step.
    const long long den = 2 * steps;
    long long x = x1 + sx * ((2 * first * dx + steps) / den);
    long long y = y1 + sy * ((2 * first * dy + steps) / den);
    long long rx = (2 * first * dx + steps) % den;
    long long ry = (2 * first * dy + steps) % den;
    const quint32 keep = mode == RasterMode::Mask ? penPixel() : 0xffffffffu;
    const quint32 flip = mode == RasterMode::Invert ? 0x00ffffffu : 0u;
    for (long long i = first; i <= last; ++i) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            quint32 &px = reinterpret_cast<quint32 *>(pixels + y * stride)[x];
            px = (px & keep) ^ flip;
        }
        rx += 2 * dx;
        if (rx >= den) {
            rx -= den;
            x += sx;
        }
        ry += 2 * dy;
        if (ry >= den) {
            ry -= den;
            y += sy;
        }
    }
    return true;
}

namespace {

// The whole number at or above a value that lies well within the range of long long.
long long ceilOf(double v)
{
    const auto t = static_cast<long long>(v);
    return t + (static_cast<double>(t) < v ? 1 : 0);
}

long long floorOf(double v)
{
    const auto t = static_cast<long long>(v);
    return t - (static_cast<double>(t) > v ? 1 : 0);
}

} // namespace

bool QPainterSurface::wideLine(int x1, int y1, int x2, int y2)
{
    if (!nearEnough(x1, y1, x2, y2))
        return false;
    // The pixels whose centres lie within one pixel of the segment: a two-pixel line with round
    // ends. Each pixel is set once, so an inverted line flips each of them once. The segment is
    // walked across its shorter extent, line by line of pixels (rows for a flat segment, columns
    // for a steep one), so a steep envelope segment takes a few columns rather than a hundred
    // rows. On a line whose centre is c, the band along the segment (within r of its line and
    // between its two ends) is an interval whose ends move linearly with c; the round ends add to
    // the lines within r of them.
    constexpr double r = 1.0;
    const bool steep = std::abs(static_cast<long long>(y2) - y1) > std::abs(static_cast<long long>(x2) - x1);
    // p runs across the lines walked, q along each of them.
    const double ap = steep ? x1 : y1, aq = steep ? y1 : x1;
    const double bp = steep ? x2 : y2, bq = steep ? y2 : x2;
    const double dp = bp - ap, dq = bq - aq;
    const double length2 = dp * dp + dq * dq;
    // Within r of the segment's line: q = aq + (c - ap) dq / dp, give or take r length / |dp|; a
    // segment along q holds the whole of each line within r of it.
    const double bandSlope = dp != 0.0 ? dq / dp : 0.0;
    const double bandHalf = dp != 0.0 ? r * std::sqrt(length2) / std::fabs(dp) : HUGE_VAL;
    // Between the ends: q from aq - (c - ap) dp / dq on, over length2 / dq; a segment across the
    // lines (dq 0) takes any q on the lines between its ends.
    const double endsSlope = dq != 0.0 ? -dp / dq : 0.0;
    const double spanLo = dq != 0.0 ? std::min(0.0, length2 / dq) : -HUGE_VAL;
    const double spanHi = dq != 0.0 ? std::max(0.0, length2 / dq) : HUGE_VAL;

    const quint32 colour = penPixel();
    const RasterMode how = mode;
    const int lines = steep ? w : h;
    const int along = steep ? h : w;
    auto fill = [&](int line, double lo, double hi) {
        // Held to the image first, so the conversions stay in range.
        const long long first = std::max(ceilOf(std::max(lo, -1.0) - 0.5), 0LL);
        const long long last =
            std::min(floorOf(std::min(hi, along + 1.0) - 0.5), static_cast<long long>(along) - 1);
        // Pixel (x, y) lies at pixels + y stride + 4 x.
        uchar *at = steep ? pixels + first * stride + 4 * line : pixels + line * stride + 4 * first;
        const qsizetype step = steep ? stride : 4;
        for (long long i = first; i <= last; ++i, at += step) {
            quint32 &px = *reinterpret_cast<quint32 *>(at);
            px = how == RasterMode::Copy ? colour : how == RasterMode::Mask ? px & colour : px ^ 0x00ffffffu;
        }
    };

    const int firstLine = std::max(static_cast<int>(std::floor(std::min(ap, bp) - r)), 0);
    const int lastLine = std::min(static_cast<int>(std::ceil(std::max(ap, bp) + r)), lines - 1);
    for (int line = firstLine; line <= lastLine; ++line) {
        const double c = line + 0.5;
        const double rp = c - ap;
        const double ea = r * r - rp * rp;
        const double eb = r * r - (c - bp) * (c - bp);
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        if (ea >= 0.0) {
            const double half = std::sqrt(ea);
            lo = aq - half;
            hi = aq + half;
        }
        if (eb >= 0.0) {
            const double half = std::sqrt(eb);
            lo = std::min(lo, bq - half);
            hi = std::max(hi, bq + half);
        }
        if (length2 > 0.0 && (dp != 0.0 || ea >= 0.0)) {
            const double mid = aq + rp * bandSlope;
            const double from = aq + rp * endsSlope;
            const double a = std::max(mid - bandHalf, from + spanLo);
            const double b = std::min(mid + bandHalf, from + spanHi);
            const bool between = dq != 0.0 || (rp * dp >= 0.0 && rp * dp <= length2);
            if (between && a <= b) {
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
        }
        if (lo <= hi)
            fill(line, lo, hi);
    }
    return true;
}

void QPainterSurface::rectangle(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    p->setBrush(Qt::white);
    p->drawRect(left, top, right - left - 1, bottom - top - 1);
    p->setBrush(Qt::NoBrush);
}

void QPainterSurface::forgetDrawnTexts()
{
    TextPictures::forget();
}

void QPainterSurface::warmUpTexts()
{
    TextPictures::warmUp();
}

void QPainterSurface::textOut(int x, int y, const QString &given)
{
    // A character no font has would print as nothing; it prints as a replacement mark instead.
    const QString text = WithVisibleReplacements(given, qfont);
    // The raster mode governs pens only; text is always copied. The pen and mode are put back
    // by hand: saving the whole painter state costs more than the text.
    if (mode != RasterMode::Copy)
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (own) {
        TextPictures::draw(*p, font, qfont, textColor, x, y, text,
                           background == BackgroundMode::Opaque ? &backgroundColor : nullptr);
    } else {
        const QFontMetrics fm(qfont, p->device());
        if (background == BackgroundMode::Opaque)
            p->fillRect(x, y, fm.horizontalAdvance(text), fm.height(), toQColor(backgroundColor));
        p->setPen(toQColor(textColor));
        p->drawText(x, y + fm.ascent(), text);
        applyPen();
    }
    applyMode();
}

void QPainterSurface::erase(Rgb value)
{
    if (pixels) {
        const quint32 colour = 0xff000000u | (quint32(value.r) << 16) | (quint32(value.g) << 8) | value.b;
        for (int y = 0; y < h; ++y) {
            quint32 *row = reinterpret_cast<quint32 *>(pixels + y * stride);
            std::fill(row, row + w, colour);
        }
        return;
    }
    p->save();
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
    m.externalLeading = fm.leading();
    return m;
}

int QPainterSurface::textWidth(const QString &text) const
{
    return QFontMetrics(qfont, p->device()).horizontalAdvance(WithVisibleReplacements(text, qfont));
}
