#pragma once
#include "platform/CanvasKind.h"
#include "platform/Surface.h"

#include <QFrame>
#include <QImage>
#include <memory>

class QPainterSurface;

// A child control that owns an image of its client size. A page draws into the image at any
// time through begin()/end(); the paint event only copies the image to the screen.
class Canvas : public QFrame, public DrawArea {
    Q_OBJECT
public:
    Canvas(CanvasKind kind, QWidget *parent = nullptr);
    ~Canvas() override;

    CanvasKind kind() const { return canvasKind; }
    Rgb background() const;
    bool whiteBackground() const;
    const QImage &image() const { return picture; }

    Surface &begin() override;
    Surface &beginOverlay() override;
    void end() override;
    void keepPicture() override;
    bool restorePicture(int left, int top, int right, int bottom) override;

    // The widget with its frame as it appears on screen.
    QImage snapshot();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitImage();

    CanvasKind canvasKind;
    QImage picture;
    // The picture as the page drew it before its cursor; empty when none is kept.
    QImage kept;
    std::unique_ptr<QPainterSurface> open;
};
