#pragma once
#include "limits/Verdict.h"

#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

class QLabel;

// The last test's verdict under the page: a badge (green PASS, red FAIL, grey when no limits
// apply, amber NOT JUDGED when the limits file cannot be used) and the profile with the failing items, every
// item and what was checked in its tool tip. It is a child of the view and keeps to the rectangle `placement`
// gives for the view's size, which lies clear of every page's controls. Hidden until the first verdict and
// after clear().
class VerdictStrip : public QWidget {
    Q_OBJECT
public:
    VerdictStrip(QWidget *view, std::function<QRect(const QSize &)> placement);

    // Shows the verdict of the test that just completed (no longer marked as the unit before's).
    void showVerdict(const Verdict &verdict);
    // The verdict shown is the unit before's, as continuous testing is held after a failed test:
    // the badge becomes a dashed outline and the text says "Previous unit: ", until the next
    // verdict or clear().
    void setPrevious(bool previous);
    bool showsPrevious() const { return previous; }
    // A new or opened document: the verdict belonged to the results it replaced.
    void clear();
    // Lays out and renders each kind of verdict once off screen and hides again (the window's
    // warm-up, once it is idle), so that the first test's verdict comes up as fast as any later one.
    void warmUp();

    // The badge of the verdict shown last.
    QLabel *badge() const { return badgeLabel; }
    QLabel *details() const { return textLabel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void elideText();
    QString shownText() const;

    std::function<QRect(const QSize &)> placement;
    QLabel *badges[4] = {};
    QLabel *badgeLabel = nullptr;
    QLabel *textLabel = nullptr;
    QString fullText;
    VerdictOutcome shownOutcome = VerdictOutcome::NoLimits;
    bool previous = false;
};
