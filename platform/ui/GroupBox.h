#pragma once
#include <QGroupBox>
#include <QStaticText>

// A group box drawn the way the form was laid out: its etched frame starts at the middle of the
// title's line and the title stands over the frame's top edge, so the controls placed just below
// the title lie inside the frame.
class GroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit GroupBox(const QString &title, QWidget *parent = nullptr);

    // The top edge of the frame in the box's pixels.
    int frameTop() const;
    // Where the title is drawn, in the box's pixels.
    QRect titleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The title, laid out once.
    QStaticText laidOutTitle;
    QFont laidOutFont;
};
