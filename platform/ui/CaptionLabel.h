#pragma once
#include <QLabel>
#include <QStaticText>

// A caption of the form: a plain one-line text at the label's top left, painted from its laid-out
// glyphs. The view's warm-up renders every caption once, so a page shown for the first time
// draws its captions without laying each one out again. Anything else a label can show is
// painted as a label paints it.
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStaticText laidOut;
    QFont laidOutFont;
};
