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
    // An etched frame: a dark line with a light one beside it.
    const QRect frame(0, frameTop(), width() - 2, height() - frameTop() - 2);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.translated(1, 1));
    if (title().isEmpty())
        return;
    const QRect t = titleRect();
    p.fillRect(t, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(t.left() + kTitleMargin, fontMetrics().ascent(), title());
}
