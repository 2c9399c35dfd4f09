#pragma once
#include "platform/Surface.h"

#include <QFont>
#include <QPainter>
#include <memory>

class QImage;

// A surface that paints with QPainter: over an image it owns a painter of its own; over a
// printer (or any device) it borrows the caller's painter. Devices without raster operations
// draw the mask and invert modes as copy.
class QPainterSurface : public Surface {
public:
    explicit QPainterSurface(QImage &image);
    QPainterSurface(QPainter &painter, int width, int height);
    ~QPainterSurface() override;

    int width() const override { return w; }
    int height() const override { return h; }
    Pen selectPen(const Pen &pen) override;
    RasterMode setRasterMode(RasterMode mode) override;
    Font selectFont(const Font &font) override;
    BackgroundMode setBackgroundMode(BackgroundMode mode) override;
    Rgb setTextColor(Rgb color) override;
    Rgb setBackgroundColor(Rgb color) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(int left, int top, int right, int bottom) override;
    void textOut(int x, int y, const QString &text) override;
    void erase(Rgb background) override;
    FontMetrics fontMetrics() const override;
    int textWidth(const QString &text) const override;

    // The font a fresh surface starts with.
    static Font defaultFont() { return Font{QString(), 18, 400}; }
    // Image surfaces keep the pictures of the texts they draw, to draw them again at once; this
    // forgets them (for measuring the first drawing of new texts).
    static void forgetDrawnTexts();
    // Readies, in each font image surfaces have drawn a text in, the glyphs a new measurement's
    // values bring, so that the first measurement after start-up draws its texts as fast as
    // later ones do (see TextPictures).
    static void warmUpTexts();

private:
    void applyPen();
    void applyMode();
    // Lines the raster engine draws slowly, set pixel by pixel on the image: a thin line in the
    // mask or invert mode (raster operations have no fast path) and a two-pixel line in any mode
    // (stroking it costs more than its pixels). Each returns false where it cannot.
    bool thinLine(int x1, int y1, int x2, int y2);
    bool wideLine(int x1, int y1, int x2, int y2);
    quint32 penPixel() const;

    std::unique_ptr<QPainter> own;
    QPainter *p;
    int w, h;
    bool rasterOps;
    Pen pen{PenStyle::Solid, 1, Rgb{0, 0, 0}};
    RasterMode mode = RasterMode::Copy;
    Font font;
    QFont qfont;
    BackgroundMode background = BackgroundMode::Opaque;
    Rgb textColor{0, 0, 0};
    Rgb backgroundColor{255, 255, 255};
    int curX = 0, curY = 0;
    // The image's pixels when the surface owns a painter over a 32-bit image, else null.
    uchar *pixels = nullptr;
    qsizetype stride = 0;
};
