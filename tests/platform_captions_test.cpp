// The form's captions: labels and group boxes look exactly as the toolkit draws them, however
// they are painted.
#include "platform/paint/Fonts.h"
#include "platform/ui/CaptionLabel.h"
#include "platform/ui/GroupBox.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Paints the widget onto a fixed ground colour. DrawChildren without DrawWindowBackground leaves
// the widget's own background out, so two images differ only by what the widgets themselves paint.
QImage rendered(QWidget &w)
{
    QImage shot(w.size(), QImage::Format_RGB32);
    shot.fill(QColor(212, 208, 200));
    w.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    return shot;
}

} // namespace

// A plain QLabel with the same settings serves as the reference, and the images must agree in
// every pixel.
TEST(CaptionLabel, PaintsWhatALabelPaints)
{
    QFont created = formFont();
    created.setPointSize(9);
    const struct {
        const char *name;
        const char *text;
        QFont font;
        const char *changedTo; // set after the first paint
    } cases[] = {
        {"chinese", "电压真有效值", formFont(), nullptr},
        {"blanks", "  Power   Factor ", formFont(), nullptr},
        {"small face", "功  率", created, nullptr},
        {"two lines", "Lamp\nCurrent", formFont(), nullptr},
        {"text changed", "电压和电流波形", formFont(), "Voltage and current waveforms"},
        {"empty", "", formFont(), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CaptionLabel caption;
        QLabel label;
        for (QLabel *l : {static_cast<QLabel *>(&caption), &label}) {
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l->setFont(c.font);
            l->setText(QString::fromUtf8(c.text));
            l->resize(170, 40);
        }
        EXPECT_EQ(rendered(caption), rendered(label));
        if (c.changedTo) {
            // Changed after a first painting, so that anything the caption kept from the old text
            // would show up as a difference.
            caption.setText(QString::fromUtf8(c.changedTo));
            label.setText(QString::fromUtf8(c.changedTo));
            EXPECT_EQ(rendered(caption), rendered(label));
        }
    }
}

TEST(GroupBox, FrameIsTheEtchedOutlineUnderItsTitle)
{
    for (const char *title : {"", "电压和电流波形", "Spectrum"}) {
        // The last size is only three pixels wide, less than a title needs, so clipping is
        // compared too.
        for (QSize size : {QSize(770, 205), QSize(40, 30), QSize(3, 12)}) {
            SCOPED_TRACE(std::string(title) + " " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            GroupBox box(QString::fromUtf8(title));
            box.setFont(formFont());
            box.resize(size);
            // The frame as the painter strokes it: the outline of each rectangle, one pixel wide.
            QImage expected(size, QImage::Format_RGB32);
            expected.fill(QColor(212, 208, 200));
            {
                QPainter p(&expected);
                // A one-pixel pen covers one pixel more than the rectangle's width and height. At
                // width 770 the dark outline takes columns 0 to 768, which leaves column 769 for
                // the light one.
                const QRect frame(0, box.frameTop(), size.width() - 2, size.height() - box.frameTop() - 2);
                p.setPen(box.palette().color(QPalette::Dark));
                p.drawRect(frame);
                // Drawn second, so the light line wins wherever the two outlines cross.
                p.setPen(box.palette().color(QPalette::Light));
                p.drawRect(frame.translated(1, 1));
                // The title's ground is filled after both outlines to cut the gap in the frame. An
                // empty title leaves the frame unbroken.
                if (*title) {
                    const QRect t = box.titleRect();
                    p.fillRect(t, box.palette().color(QPalette::Window));
                    p.setPen(box.palette().color(QPalette::WindowText));
                    p.setFont(box.font());
                    p.drawText(t.left() + 2, box.fontMetrics().ascent(), box.title());
                }
            }
            EXPECT_EQ(rendered(box), expected);
        }
    }
}
