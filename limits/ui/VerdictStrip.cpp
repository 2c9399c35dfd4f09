#include "limits/ui/VerdictStrip.h"

#include "platform/Language.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <algorithm>

namespace {

QString badgeStyle(VerdictOutcome outcome)
{
    const char *background = outcome == VerdictOutcome::Pass   ? "#008000"
                             : outcome == VerdictOutcome::Fail ? "#d00000"
                                                               : "#808080";
    return QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; padding: 0 6px; }")
        .arg(QLatin1String(background));
}

} // namespace

VerdictStrip::VerdictStrip(QWidget *view, std::function<QRect(const QSize &)> placement)
    : QWidget(view), placement(std::move(placement))
{
    setObjectName(QStringLiteral("VerdictStrip"));
    setFocusPolicy(Qt::NoFocus);
    // The status bar's font, not the form's: the strip is no part of the page, and more items fit.
    setFont(QApplication::font());
    badgeLabel = new QLabel(this);
    badgeLabel->setObjectName(QStringLiteral("VerdictBadge"));
    badgeLabel->setAlignment(Qt::AlignCenter);
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("VerdictText"));
    textLabel->setTextFormat(Qt::PlainText);
    // The items are cut to the strip's width; the tool tip has them all.
    textLabel->setMinimumWidth(1);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(badgeLabel);
    row->addWidget(textLabel, 1);

    // The badge is as wide for every outcome, so the text always starts at the same place.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (VerdictOutcome outcome : {VerdictOutcome::Pass, VerdictOutcome::Fail, VerdictOutcome::NoLimits}) {
        Verdict v;
        v.outcome = outcome;
        widest = std::max(widest, metrics.horizontalAdvance(VerdictBadgeText(v)));
    }
    badgeLabel->setFixedWidth(widest + 16);

    view->installEventFilter(this);
    place();
    hide();
}

void VerdictStrip::showVerdict(const Verdict &verdict)
{
    badgeLabel->setText(VerdictBadgeText(verdict));
    // A style sheet that is set polishes the label again; the same verdict keeps its style.
    const QString style = badgeStyle(verdict.outcome);
    if (badgeLabel->styleSheet() != style)
        badgeLabel->setStyleSheet(style);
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
    for (VerdictOutcome outcome : {VerdictOutcome::Pass, VerdictOutcome::Fail, VerdictOutcome::NoLimits}) {
        Verdict sample;
        sample.outcome = outcome;
        showVerdict(sample);
        scratch = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        render(&scratch);
    }
    clear();
}

void VerdictStrip::clear()
{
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
    textLabel->setText(textLabel->fontMetrics().elidedText(fullText, Qt::ElideRight, textLabel->width()));
}
