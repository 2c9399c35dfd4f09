/*
 * Paints a small captioned prompt entirely by itself and reports a cancel through a callback. The
 * prompt text is not stored here: each paint asks the source for it and lays it out afresh, so a
 * changed text shows only at the next repaint. The Cancel button and Esc both end in
 * requestCancel(), which does no more than call back; the window stays up until its owner deletes
 * it.
 */
#include "link/ui/PromptWindow.h"

#include "platform/Language.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

PromptWindow::PromptWindow(QWidget *view, std::function<QString()> text, std::function<void()> onCancel)
    : QWidget(view), textSource(std::move(text)), cancelled(std::move(onCancel))
{
    setObjectName(QStringLiteral("PromptWindow"));
    setProperty("controlId", 150);
    setCursor(Qt::ArrowCursor);
    // Qt does not clear the background first, so paintEvent() has to cover the whole widget: the
    // bar fills rows 0 to 21 and the client image rows 22 to 149.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The text is drawn in the default font of a fresh drawing surface, not in whatever font the
    // view's own pages use.
    setFont(QApplication::font());
    resize(kWidth, kHeight);
    cancel = new QPushButton(tx("Cancel", "取消"), this);
    cancel->setGeometry(kWidth - 86, kHeight - 32, 78, 24);
    connect(cancel, &QPushButton::clicked, this, &PromptWindow::requestCancel);
    setFocusPolicy(Qt::StrongFocus);
}

QString PromptWindow::caption() const
{
    return tx("ready", "启动准备");
}

QPoint PromptWindow::centredIn(const QRect &client)
{
    // Right and bottom are left + width and top + height, because QRect::right() and bottom() are
    // one less. An 800 x 600 client at (0, 0) gives 400 - 150 = 250 and 300 - 75 = 225.
    const int l = client.left(), t = client.top();
    const int r = client.left() + client.width(), b = client.top() + client.height();
    return QPoint((r - l) / 2 + l - kWidth / 2, (b - t) / 2 + t - kHeight / 2);
}

PromptLayout PromptWindow::layout() const
{
    return layoutPromptText(textSource ? textSource() : QString());
}

QImage PromptWindow::renderClient() const
{
    const QRect client = clientRect();
    QImage image(client.size(), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    // The text's background is whatever the window shows at (5, 5), so the lines blend in.
    const QColor background = image.pixelColor(5, 5);
    const PromptLayout lines = layout();
    QPainter p(&image);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(background);
    // drawText() takes the baseline, so the ascent is added to make lines.y the top of the text.
    const int ascent = p.fontMetrics().ascent();
    p.drawText(lines.x, lines.y + ascent, lines.line1);
    if (!lines.line2.isEmpty())
        p.drawText(lines.x, lines.y + 30 + ascent, lines.line2);
    return image;
}

void PromptWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect bar(0, 0, kWidth, kCaptionHeight);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, QColor(0, 0, 128));
    gradient.setColorAt(1, QColor(16, 132, 208));
    p.fillRect(bar, gradient);
    p.setPen(Qt::white);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(bar.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, caption());
    p.drawImage(clientRect().topLeft(), renderClient());
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PromptWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        requestCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PromptWindow::requestCancel()
{
    if (cancelled)
        cancelled();
}
