/*
 * Draws two-pixel-wide lines through the surface and compares each pixel of a 220 × 160 image with
 * two references. The first is plain geometry: a pixel is covered when its centre lies less than
 * one pixel from a segment. The second is QPainter with a round pen of the same width and colour.
 * Both tests take their lines from the same seeded generator and render them through one helper,
 * so a failure in one can be looked up in the other.
 */
#include "platform/paint/QPainterSurface.h"

#include <QImage>
#include <QLine>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

constexpr QRgb kWhite = 0xffffffffu;
constexpr QRgb kTeal = 0xff008080u;

// The squared distance of a pixel's centre to the segment.
double distance2(const QLine &l, int x, int y)
{
    // Line ends lie on whole coordinates and pixel centres on halves, so a zero-length line covers
    // the four pixels around its point, each at squared distance 0.5.
    const double px = x + 0.5 - l.x1(), py = y + 0.5 - l.y1();
    const double dx = l.dx(), dy = l.dy(), len2 = dx * dx + dy * dy;
    // The clamp holds the nearest point between the two ends, which gives round caps. A
    // zero-length line would divide by zero, so t stays 0 and the distance is the one to its
    // point.
    const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    const double ex = px - t * dx, ey = py - t * dy;
    return ex * ex + ey * ey;
}

double nearest2(const std::vector<QLine> &lines, int x, int y)
{
    double best = 1e300;
    for (const QLine &l : lines)
        best = std::min(best, distance2(l, x, y));
    return best;
}

// Lines of every kind: short steps like a trace, long steep and flat ones like an envelope's
// zigzag, horizontal, vertical, diagonal and zero-length ones, and some reaching off the image.
std::vector<std::vector<QLine>> sampleLines()
{
    // The fixed seed makes each call return the same sets.
    std::mt19937 rng(20261224);
    std::vector<std::vector<QLine>> sets;
    for (int trial = 0; trial < 120; ++trial) {
        std::vector<QLine> lines;
        const int step = trial % 3 == 0 ? 60 : 4;
        std::uniform_int_distribution<int> d(-step, step), start(-20, 200);
        QPoint p(start(rng), start(rng));
        for (int i = 0; i < 40; ++i) {
            QPoint q = p + QPoint(d(rng), d(rng));
            // The conditions build on each other, so their order matters: i = 0 meets all four and
            // ends as a zero-length line.
            if (i % 7 == 0)
                q.setY(p.y());
            if (i % 11 == 0)
                q.setX(p.x());
            if (i % 13 == 0)
                q = p;
            if (i % 17 == 0)
                q = p + QPoint(q.x() - p.x(), q.x() - p.x());
            lines.emplace_back(p, q);
            // Each line starts where the last one ended, so joints are covered too.
            p = q;
        }
        sets.push_back(lines);
    }
    sets.push_back({QLine(-1000000, 50, 1000000, 60), QLine(30, -1000000, 31, 1000000)});
    return sets;
}

void draw(QImage &img, const std::vector<QLine> &lines, RasterMode mode)
{
    QPainterSurface dc(img);
    dc.selectPen(Pen{PenStyle::Solid, 2, Rgb{0, 128, 128}});
    dc.setRasterMode(mode);
    for (const QLine &l : lines) {
        dc.moveTo(l.x1(), l.y1());
        dc.lineTo(l.x2(), l.y2());
    }
}

} // namespace

TEST(QPainterSurface, TwoPixelLinesCoverEveryPixelWithinOneOfThemAndNoOther)
{
    for (const auto &lines : sampleLines()) {
        QImage img(220, 160, QImage::Format_RGB32);
        img.fill(kWhite);
        draw(img, lines, RasterMode::Copy);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_EQ(img.pixel(x, y), nearest2(lines, x, y) < 1.0 ? kTeal : kWhite) << x << "," << y;
    }
    // Inverted, one line flips each of its pixels once.
    const auto sets = sampleLines();
    // Each line gets a fresh image, because neighbours share pixels at their joint and a second
    // inversion would turn those white again.
    for (const QLine &l : sets[3]) {
        QImage img(220, 160, QImage::Format_RGB32);
        img.fill(kWhite);
        draw(img, {l}, RasterMode::Invert);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_EQ(img.pixel(x, y), distance2(l, x, y) < 1.0 ? 0xff000000u : kWhite) << x << "," << y;
    }
}

TEST(QPainterSurface, TwoPixelLinesAreThePaintersRoundPenButOnItsEdge)
{
    long drawn = 0, differ = 0;
    for (const auto &lines : sampleLines()) {
        QImage ours(220, 160, QImage::Format_RGB32);
        ours.fill(kWhite);
        draw(ours, lines, RasterMode::Copy);
        QImage painter(220, 160, QImage::Format_RGB32);
        painter.fill(kWhite);
        {
            QPainter p(&painter);
            QPen pen(QColor(0, 128, 128));
            pen.setWidth(2);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            for (const QLine &l : lines)
                p.drawLine(l);
        }
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                drawn += painter.pixel(x, y) != kWhite;
                if (ours.pixel(x, y) != painter.pixel(x, y)) {
                    ++differ;
                    // The painter's curves stand a hair off the true circle.
                    const double d2 = nearest2(lines, x, y);
                    // In plain distance the bounds are about 0.99 and 1.01 pixels.
                    ASSERT_GT(d2, 0.98) << x << "," << y;
                    ASSERT_LT(d2, 1.02) << x << "," << y;
                }
            }
    }
    // Fewer than one in fifty of the painter's pixels may differ.
    EXPECT_LT(differ * 50, drawn) << differ << " of " << drawn;
}
