/*
 * Lets a page draw into an off-screen image and shows that image inside the widget's frame.
 * begin() starts a fresh picture, beginOverlay() draws over the present one, and end() closes the
 * painter and schedules the repaint. At most one surface is open at a time, and it is closed
 * before the image under it is replaced. keepPicture() and restorePicture() save the pixels and
 * put a part of them back, which spares redrawing what an overlay covered.
 */
#include "platform/ui/Canvas.h"

#include "platform/paint/QPainterSurface.h"

#include <QPaintEvent>
#include <QPainter>
#include <cstring>

Canvas::Canvas(CanvasKind kind, QWidget *parent) : QFrame(parent), canvasKind(kind)
{
    switch (kind) {
    case CanvasKind::DrawingArea:
    case CanvasKind::PlotWindow: setFrameStyle(QFrame::WinPanel | QFrame::Sunken); break;
    case CanvasKind::ValueBox: setFrameStyle(QFrame::WinPanel | QFrame::Raised); break;
    case CanvasKind::ThinValueBox: setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    case CanvasKind::EdgedArea: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case CanvasKind::TextArea: setFrameStyle(QFrame::NoFrame); break;
    }
    // A panel's frame is as wide as its line; the window-panel frames are always two pixels.
    setLineWidth(CanvasFrameWidth(kind));
    // The frame and the image together cover the widget, so Qt need not clear it before a paint
    // event.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    fitImage();
}

// Defined here, where QPainterSurface is complete. Members go in reverse order, so `open` ends its
// painter before `picture` is destroyed.
Canvas::~Canvas() = default;

bool Canvas::whiteBackground() const
{
    return canvasKind == CanvasKind::DrawingArea || canvasKind == CanvasKind::PlotWindow;
}

Rgb Canvas::background() const
{
    if (whiteBackground())
        return Rgb{255, 255, 255};
    // The edged text areas of the output and start pages carry white texts (output power,
    // oscillation frequency, preheat time) and keep the classic dialog grey they were laid out on,
    // whatever the desktop's palette.
    if (canvasKind == CanvasKind::EdgedArea)
        return Rgb{192, 192, 192};
    const QColor c = palette().color(QPalette::Window);
    return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
}

// An unchanged size keeps the pixels drawn so far; a new size leaves a blank background until the
// page draws again. The size is at least 1 by 1, because a painter cannot open on a null image.
void Canvas::fitImage()
{
    const QSize size = contentsRect().size().expandedTo(QSize(1, 1));
    if (picture.size() == size)
        return;
    open.reset();
    picture = QImage(size, QImage::Format_RGB32);
    const Rgb bg = background();
    picture.fill(QColor(bg.r, bg.g, bg.b));
}

Surface &Canvas::begin()
{
    open.reset();
    kept = QImage();
    fitImage();
    open = std::make_unique<QPainterSurface>(picture);
    open->erase(background());
    return *open;
}

Surface &Canvas::beginOverlay()
{
    open.reset();
    fitImage();
    open = std::make_unique<QPainterSurface>(picture);
    return *open;
}

void Canvas::end()
{
    open.reset();
    update();
}

void Canvas::keepPicture()
{
    kept = picture.copy();
}

// `right` and `bottom` are exclusive: 10 to 20 copies columns 10 to 19, 40 bytes a row. False
// means no matching copy exists and nothing was changed; an area wholly outside the picture counts
// as restored.
bool Canvas::restorePicture(int left, int top, int right, int bottom)
{
    if (kept.isNull() || kept.size() != picture.size() || kept.format() != picture.format())
        return false;
    const QRect rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(picture.rect());
    if (rect.isEmpty())
        return true;
    const qsizetype bytes = qsizetype(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memcpy(picture.scanLine(y) + rect.left() * 4, kept.constScanLine(y) + rect.left() * 4,
                    size_t(bytes));
    return true;
}

void Canvas::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), picture);
}

void Canvas::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitImage();
}

QImage Canvas::snapshot()
{
    QImage shot(size(), QImage::Format_RGB32);
    shot.fill(palette().color(QPalette::Window));
    render(&shot);
    return shot;
}
