/*
 * Draws a label's text from a cached layout when its settings allow a bare one-line draw, and
 * leaves every other case to QLabel.
 */
#include "platform/ui/CaptionLabel.h"

#include <QPainter>

void CaptionLabel::paintEvent(QPaintEvent *event)
{
    const QString caption = text();
    // A negative indent is QLabel's automatic one, zero only without a frame, hence the
    // frameWidth() test.
    const bool plainLine = textFormat() == Qt::PlainText && !wordWrap() &&
                           !caption.contains(QLatin1Char('\n')) &&
                           alignment() == (Qt::AlignLeft | Qt::AlignTop) && margin() == 0 && indent() <= 0 &&
                           frameWidth() == 0 && isEnabled() && layoutDirection() == Qt::LeftToRight;
    if (!plainLine || caption.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    // Prepared glyphs fit one font only, so a font change rebuilds them too.
    if (laidOut.text() != caption || laidOutFont != font()) {
        laidOut = QStaticText(caption);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), font());
        laidOutFont = font();
    }
    painter.setPen(palette().color(foregroundRole()));
    painter.drawStaticText(contentsRect().topLeft(), laidOut);
}
