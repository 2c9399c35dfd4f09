#pragma once
#include <QString>
#include <cstdint>

// A colour as red, green and blue, 0 to 255 each.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(const Rgb &, const Rgb &) = default;
};

enum class PenStyle { Solid, Dash };

struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    Rgb color;
    friend constexpr bool operator==(const Pen &, const Pen &) = default;
};

// How a pen's pixels combine with the pixels already there: copy, mask (bitwise AND of pen and
// pixel) or invert (bitwise NOT of the pixel, the pen colour is ignored).
enum class RasterMode { Copy, Mask, Invert };

// Whether text is drawn on a box of the background colour.
enum class BackgroundMode { Transparent, Opaque };

// A font by face name, pixel height of its character cell and weight (400 normal, 700 bold).
// An empty face is the user-interface font. With characterHeight the height is that of the
// characters themselves (the em, without the internal leading above them), so the cell is taller.
struct Font {
    QString face;
    int height = 18;
    int weight = 400;
    bool characterHeight = false;
    friend bool operator==(const Font &, const Font &) = default;
};

struct FontMetrics {
    int height = 0; // ascent plus descent
    int ascent = 0;
    int descent = 0;
    int averageCharWidth = 0;
    // The space the font asks for between one line's cell and the next.
    int externalLeading = 0;
};

// The drawing interface of pages and report bodies: a small device context. Coordinates are
// client pixels, origin top left, y downward; text is placed by its top-left corner.
class Surface {
public:
    virtual ~Surface() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;

    // Each selector returns what was selected before, so a caller can put it back.
    virtual Pen selectPen(const Pen &pen) = 0;
    virtual RasterMode setRasterMode(RasterMode mode) = 0;
    virtual Font selectFont(const Font &font) = 0;
    virtual BackgroundMode setBackgroundMode(BackgroundMode mode) = 0;
    virtual Rgb setTextColor(Rgb color) = 0;
    virtual Rgb setBackgroundColor(Rgb color) = 0;

    virtual void moveTo(int x, int y) = 0;
    // A line from the current position to (x, y) with the current pen; (x, y) becomes current.
    virtual void lineTo(int x, int y) = 0;
    // Frame with the current pen, inside filled white; right and bottom are exclusive.
    virtual void rectangle(int left, int top, int right, int bottom) = 0;
    virtual void textOut(int x, int y, const QString &text) = 0;
    // Fills the whole surface with a colour (an area's background).
    virtual void erase(Rgb background) = 0;

    virtual FontMetrics fontMetrics() const = 0;
    virtual int textWidth(const QString &text) const = 0;
};

// An area a page draws into. begin() erases the area to its background and hands out its
// surface with fresh state (default font, black pen, copy mode, opaque text); end() releases the
// surface and shows the result.
class DrawArea {
public:
    virtual ~DrawArea() = default;
    virtual Surface &begin() = 0;
    // The surface over the area as it is, not erased, for drawing over a page (a cursor in invert
    // mode); closed with end() like begin().
    virtual Surface &beginOverlay() = 0;
    virtual void end() = 0;
    // While the area is open: keeps a copy of it as drawn so far (a plot before its cursor), until
    // the area is next begun afresh.
    virtual void keepPicture() {}
    // On an overlay: puts the kept copy back in the rectangle (right and bottom exclusive), so
    // that what a moved cursor covered comes back as the page drew it. False, changing nothing,
    // when no copy is kept.
    virtual bool restorePicture(int left, int top, int right, int bottom)
    {
        (void)left, (void)top, (void)right, (void)bottom;
        return false;
    }
};

// Opens an area for the length of a scope.
class AreaScope {
public:
    explicit AreaScope(DrawArea &area) : owner(area), dc(area.begin()) {}
    ~AreaScope() { owner.end(); }
    AreaScope(const AreaScope &) = delete;
    AreaScope &operator=(const AreaScope &) = delete;
    Surface &surface() const { return dc; }

private:
    DrawArea &owner;
    Surface &dc;
};

// Opens an area for drawing over what it shows, for the length of a scope.
class OverlayScope {
public:
    explicit OverlayScope(DrawArea &area) : owner(area), dc(area.beginOverlay()) {}
    ~OverlayScope() { owner.end(); }
    OverlayScope(const OverlayScope &) = delete;
    OverlayScope &operator=(const OverlayScope &) = delete;
    Surface &surface() const { return dc; }

private:
    DrawArea &owner;
    Surface &dc;
};
