/*
 * Paints a translucent wash and a diagonal caption over the view it is a child of. It filters the
 * view's events, so each resize asks the placement function for a new rectangle. It stays hidden
 * until a caller shows it.
 */
#include "pages/ui/PreviousUnitMark.h"

#include "platform/Language.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

PreviousUnitMark::PreviousUnitMark(QWidget *view, std::function<QRect(const QSize &)> placement)
    : QWidget(view), placement(std::move(placement))
{
    setObjectName(QStringLiteral("PreviousUnitMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    view->installEventFilter(this);
    place();
    hide();
}

QString PreviousUnitMark::text() const
{
    return tx("PREVIOUS UNIT", "上一件");
}

bool PreviousUnitMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The base filter returns false, so the view still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void PreviousUnitMark::place()
{
    if (parentWidget())
        setGeometry(placement(parentWidget()->size()));
}

void PreviousUnitMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128, 48));
    // Across the page's diagonal, as large as fits, in an amber that no page draws with.
    const QString mark = text();
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(std::max(12, height() / 3));
    p.setFont(font);
    const double diagonal = std::hypot(double(width()), double(height()));
    const int advance = QFontMetrics(font).horizontalAdvance(mark);
    // At 800 by 600 the diagonal is 1000 and the font 200 pixels; an advance of 1600 shrinks it to
    // 100.
    if (advance > 0 && advance > diagonal * 0.8) {
        font.setPixelSize(std::max(8, int(font.pixelSize() * diagonal * 0.8 / advance)));
        p.setFont(font);
    }
    p.translate(width() / 2.0, height() / 2.0);
    // Positive angles turn clockwise in Qt, so the minus makes the text rise to the right.
    p.rotate(-std::atan2(double(height()), double(width())) * 180.0 / M_PI);
    p.setPen(QColor(230, 150, 0, 150));
    const QRect box(int(-diagonal / 2), -height() / 2, int(diagonal), height());
    p.drawText(box, Qt::AlignCenter, mark);
}
