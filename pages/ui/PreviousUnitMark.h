#pragma once
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

// Over the page while the results on it are not the unit's on the bench: continuous testing is
// held after a failed test, and the values and the verdict strip still show the unit before. A
// light wash with "PREVIOUS UNIT" / "上一件" across it; the values stay readable, and the mouse
// goes through to the page. It keeps to the rectangle `placement` gives for the view's size.
class PreviousUnitMark : public QWidget {
public:
    PreviousUnitMark(QWidget *view, std::function<QRect(const QSize &)> placement);

    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    std::function<QRect(const QSize &)> placement;
};
