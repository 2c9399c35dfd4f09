#include "platform/ui/GroupBox.h"

#include <QPainter>

namespace {
// The title's distance from the box's left edge, and its margin on each side.
constexpr int kTitleLeft = 8;
constexpr int kTitleMargin = 2;
} // namespace

GroupBox::GroupBox(const QString &title, QWidget *parent) : QGroupBox(title, parent) {}

int GroupBox::frameTop() const
{
    return fontMetrics().height() / 2;
}

QRect GroupBox::titleRect() const
{
    const QFontMetrics fm = fontMetrics();
    return QRect(kTitleLeft, 0, fm.horizontalAdvance(title()) + 2 * kTitleMargin, fm.height());
}

void GroupBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // An etched frame: a dark line with a light one beside it, each the one-pixel outline of the
    // frame's rectangle. Filled edge by edge: a stroked rectangle this tall is rasterized in
    // parts on other threads, which costs more than its pixels.
    const QRect frame(0, frameTop(), width() - 2, height() - frameTop() - 2);
    const auto outline = [&p](const QRect &r, const QColor &colour) {
        p.fillRect(QRect(r.left(), r.top(), r.width() + 1, 1), colour);
        p.fillRect(QRect(r.left(), r.top() + r.height(), r.width() + 1, 1), colour);
        p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 1), colour);
        p.fillRect(QRect(r.left() + r.width(), r.top() + 1, 1, r.height() - 1), colour);
    };
    outline(frame, palette().color(QPalette::Dark));
    outline(frame.translated(1, 1), palette().color(QPalette::Light));
    if (title().isEmpty())
        return;
    const QRect t = titleRect();
    p.fillRect(t, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    if (laidOutTitle.text() != title() || laidOutFont != font()) {
        laidOutTitle = QStaticText(title());
        laidOutTitle.setTextFormat(Qt::PlainText);
        laidOutTitle.prepare(QTransform(), font());
        laidOutFont = font();
    }
    p.setFont(font());
    p.drawStaticText(t.left() + kTitleMargin, 0, laidOutTitle);
}
