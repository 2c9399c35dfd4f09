#pragma once
#include "platform/Surface.h"

#include <optional>
#include <vector>

// A surface that draws nothing and keeps every call, so tests can assert coordinates, texts,
// pens and colours exactly. Its font metrics are a fixed function of the font: a font given by its
// cell is that tall and its characters half as wide; a font given by its character height (as the
// reports use) has a cell an eighth taller than that, an external leading of a sixteenth of it and
// characters three fifths of it wide, so that a layout that confuses the three shows it.
class RecordingSurface : public Surface {
public:
    enum class Op {
        SelectPen,
        SetRasterMode,
        SelectFont,
        SetBackgroundMode,
        SetTextColor,
        SetBackgroundColor,
        MoveTo,
        LineTo,
        Rectangle,
        TextOut,
        Erase
    };
    struct Call {
        Op op = Op::Erase;
        int x = 0, y = 0, x2 = 0, y2 = 0;
        QString text;
        Pen pen;
        RasterMode mode = RasterMode::Copy;
        Font font;
        BackgroundMode background = BackgroundMode::Opaque;
        Rgb color;
    };
    // A line as drawn, with the state it was drawn in.
    struct Line {
        int x1, y1, x2, y2;
        Pen pen;
        RasterMode mode;
    };
    // A text as drawn, with the state it was drawn in.
    struct Text {
        int x, y;
        QString text;
        Rgb color;
        Rgb background;
        BackgroundMode mode;
        Font font;
    };

    RecordingSurface(int width, int height);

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

    // Forgets the calls and puts the state back to that of a fresh surface.
    void reset();

    const std::vector<Call> &calls() const { return log; }
    std::vector<Line> lines() const;
    std::vector<Text> texts() const;
    // The first text drawn with exactly this content, if any.
    std::optional<Text> findText(const QString &text) const;
    // The pen and mode selected when the calls ended.
    const Pen &currentPen() const { return pen; }
    RasterMode currentMode() const { return mode; }

    // The state of a fresh surface.
    static Pen defaultPen() { return Pen{PenStyle::Solid, 1, Rgb{0, 0, 0}}; }
    static Font defaultFont() { return Font{QString(), 18, 400}; }

private:
    int w, h;
    std::vector<Call> log;
    Pen pen;
    RasterMode mode = RasterMode::Copy;
    Font font;
    BackgroundMode background = BackgroundMode::Opaque;
    Rgb textColor;
    Rgb backgroundColor{255, 255, 255};
    int curX = 0, curY = 0;
};

// A recording surface standing in for an area of a page: begin() erases it to its background and
// keeps only the calls of the latest drawing.
class RecordingArea : public DrawArea {
public:
    RecordingArea(int width, int height, Rgb background = Rgb{255, 255, 255})
        : dc(width, height), bg(background)
    {}
    Surface &begin() override;
    // Keeps only the calls of the overlay, without erasing.
    Surface &beginOverlay() override;
    void end() override
    {
        ++shown;
        open = false;
    }

    void keepPicture() override
    {
        kept = true;
        ++keptCount;
    }
    bool restorePicture(int left, int top, int right, int bottom) override
    {
        if (kept)
            restoredRects.push_back({left, top, right, bottom});
        return kept;
    }

    RecordingSurface &surface() { return dc; }
    const RecordingSurface &surface() const { return dc; }
    // The rectangles put back from the kept copy since the area was last opened.
    struct Rect {
        int left, top, right, bottom;
        bool operator==(const Rect &) const = default;
    };
    const std::vector<Rect> &restored() const { return restoredRects; }
    int timesKept() const { return keptCount; }
    int timesShown() const { return shown; }
    int timesOverlaid() const { return overlaid; }
    bool isOpen() const { return open; }

private:
    RecordingSurface dc;
    Rgb bg;
    bool kept = false;
    int keptCount = 0;
    std::vector<Rect> restoredRects;
    int shown = 0;
    int overlaid = 0;
    bool open = false;
};
