#include "limits/ui/VerdictStrip.h"

#include "platform/Language.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <algorithm>

namespace {

constexpr VerdictOutcome kOutcomes[] = {VerdictOutcome::Pass, VerdictOutcome::Fail, VerdictOutcome::NoLimits,
                                        VerdictOutcome::NotJudged};

int indexOf(VerdictOutcome outcome)
{
    switch (outcome) {
    case VerdictOutcome::Pass: return 0;
    case VerdictOutcome::Fail: return 1;
    case VerdictOutcome::NoLimits: return 2;
    case VerdictOutcome::NotJudged: return 3;
    }
    return 2;
}

QString badgeStyle(VerdictOutcome outcome, bool previous = false)
{
    // Amber for a unit that was not judged: neither the green of a pass nor the grey of a test
    // without limits, and dark text, which reads on it.
    const char *background = "#808080";
    const char *text = "white";
    switch (outcome) {
    case VerdictOutcome::Pass: background = "#008000"; break;
    case VerdictOutcome::Fail: background = "#d00000"; break;
    case VerdictOutcome::NotJudged:
        background = "#ffb000";
        text = "black";
        break;
    case VerdictOutcome::NoLimits: break;
    }
    // The verdict of the unit before: only an outline in its colour, never the filled badge a
    // verdict of the unit on the bench has.
    if (previous)
        return QStringLiteral(
                   "QLabel { background: white; color: %1; border: 2px dashed %1; font-weight: bold; "
                   "padding: 0 4px; }")
            .arg(QLatin1String(outcome == VerdictOutcome::NotJudged ? "#a06000" : background));
    return QStringLiteral("QLabel { background: %1; color: %2; font-weight: bold; padding: 0 6px; }")
        .arg(QLatin1String(background), QLatin1String(text));
}

} // namespace

VerdictStrip::VerdictStrip(QWidget *view, std::function<QRect(const QSize &)> placement)
    : QWidget(view), placement(std::move(placement))
{
    setObjectName(QStringLiteral("VerdictStrip"));
    setFocusPolicy(Qt::NoFocus);
    // The status bar's font, not the form's: the strip is no part of the page, and more items fit.
    setFont(QApplication::font());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // One badge for each outcome, styled once: styling a label anew costs more than the rest of
    // the strip. The one of the verdict shown is the one shown.
    for (VerdictOutcome outcome : kOutcomes) {
        QLabel *badge = new QLabel(this);
        badge->setObjectName(QStringLiteral("VerdictBadge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(badgeStyle(outcome));
        badge->hide();
        row->addWidget(badge);
        badges[indexOf(outcome)] = badge;
    }
    badgeLabel = badges[indexOf(VerdictOutcome::NoLimits)];
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("VerdictText"));
    textLabel->setTextFormat(Qt::PlainText);
    // The items are cut to the strip's width; the tool tip has them all.
    textLabel->setMinimumWidth(1);
    row->addWidget(textLabel, 1);

    // The badge is as wide for every outcome, so the text always starts at the same place.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (VerdictOutcome outcome : kOutcomes) {
        Verdict v;
        v.outcome = outcome;
        widest = std::max(widest, metrics.horizontalAdvance(VerdictBadgeText(v)));
    }
    for (QLabel *badge : badges)
        badge->setFixedWidth(widest + 16);

    view->installEventFilter(this);
    place();
    hide();
}

void VerdictStrip::showVerdict(const Verdict &verdict)
{
    setPrevious(false);
    shownOutcome = verdict.outcome;
    QLabel *shown = badges[indexOf(verdict.outcome)];
    shown->setText(VerdictBadgeText(verdict));
    if (shown != badgeLabel)
        badgeLabel->hide();
    shown->show();
    badgeLabel = shown;
    fullText = VerdictStripText(verdict);
    setToolTip(VerdictDetails(verdict));
    place();
    show();
    raise();
    elideText();
}

void VerdictStrip::warmUp()
{
    QImage scratch(QSize(1, 1), QImage::Format_RGB32);
    for (VerdictOutcome outcome : kOutcomes) {
        Verdict sample;
        sample.outcome = outcome;
        showVerdict(sample);
        scratch = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        render(&scratch);
    }
    clear();
}

void VerdictStrip::setPrevious(bool value)
{
    if (value == previous)
        return;
    previous = value;
    badgeLabel->setStyleSheet(badgeStyle(shownOutcome, previous));
    elideText();
}

QString VerdictStrip::shownText() const
{
    return previous ? tx("Previous unit: ", "上一件：") + fullText : fullText;
}

void VerdictStrip::clear()
{
    setPrevious(false);
    hide();
    fullText.clear();
    textLabel->clear();
    setToolTip(QString());
}

bool VerdictStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void VerdictStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideText();
}

void VerdictStrip::place()
{
    if (parentWidget())
        setGeometry(placement(parentWidget()->size()));
}

void VerdictStrip::elideText()
{
    layout()->activate();
    textLabel->setText(textLabel->fontMetrics().elidedText(shownText(), Qt::ElideRight, textLabel->width()));
}
