/*
 * Shows one unit's way through the station as a stack of labels, and turns input into two signals:
 * Enter in the unit field emits scanned, the button emits acknowledged. The panel decides nothing
 * about a code itself; the receiver answers with showRefusal, or with showTesting, then
 * showVerdict and at last readyForScan. showTesting makes the field read-only and readyForScan is
 * what opens it again, so a run that skips the latter leaves the field locked. Each label keeps
 * its text until a later call replaces it.
 */
#include "station/ui/StationPanel.h"

#include "platform/Language.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, int pixels, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Codes and messages are shown literally; by default QLabel would render text that looks like
    // markup as rich text.
    label->setTextFormat(Qt::PlainText);
    // The application's font, not the pages' form font, which has no large sizes.
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// The failing items that fit in the panel's lines.
constexpr int kItemsShown = 8;

void setTextColor(QLabel *label, const QColor &color)
{
    // The sheet is replaced whole, so the colour set last wins. QColor(0xd0, 0x00, 0x00) gives
    // "color: #d00000;".
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

} // namespace

StationPanel::StationPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StationPanel"));
    // A child widget does not fill its background by default; without this the pages underneath
    // would show between the labels.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);

    auto *row = new QHBoxLayout;
    auto *caption = makeLabel(this, "UnitCaption", 18, false);
    caption->setText(tx("Unit:", "产品："));
    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("UnitField"));
    QFont fieldFont = QApplication::font();
    fieldFont.setPixelSize(20);
    field->setFont(fieldFont);
    field->setFixedWidth(260);
    refusal = makeLabel(this, "Refusal", 15, true);
    setTextColor(refusal, outcomeColor(StationOutcome::Fail));
    refusal->setWordWrap(true);
    row->addWidget(caption);
    row->addWidget(field);
    row->addWidget(refusal, 1);
    layout->addLayout(row);

    problem = makeLabel(this, "Problem", 14, true);
    setTextColor(problem, outcomeColor(StationOutcome::Fail));
    problem->setWordWrap(true);
    // Hidden, it takes no room in the layout until showProblem gets a text.
    problem->hide();
    layout->addWidget(problem);

    previous = makeLabel(this, "Previous", 22, true);
    previous->setAlignment(Qt::AlignCenter);
    layout->addWidget(previous);

    // Letters a tenth of the panel's width high read from three metres.
    verdict = makeLabel(this, "Verdict", 96, true);
    verdict->setAlignment(Qt::AlignCenter);
    // Holds the row's height while the verdict is empty, so the lines below do not jump when the
    // word appears.
    verdict->setMinimumHeight(110);
    layout->addWidget(verdict);
    code = makeLabel(this, "Code", 26, true);
    code->setAlignment(Qt::AlignCenter);
    layout->addWidget(code);
    items = makeLabel(this, "Items", 18, true);
    items->setAlignment(Qt::AlignCenter);
    items->setWordWrap(true);
    layout->addWidget(items);

    auto *failureRow = new QHBoxLayout;
    failure = makeLabel(this, "Failure", 16, true);
    setTextColor(failure, outcomeColor(StationOutcome::Fail));
    failure->setWordWrap(true);
    acknowledge = new QPushButton(tx("OK, go on", "确定，继续"), this);
    acknowledge->setObjectName(QStringLiteral("Acknowledge"));
    // A scanner's Enter must never acknowledge a failure the operator has not read.
    acknowledge->setFocusPolicy(Qt::NoFocus);
    acknowledge->setAutoDefault(false);
    failureRow->addWidget(failure, 1);
    failureRow->addWidget(acknowledge);
    layout->addLayout(failureRow);
    failure->hide();
    acknowledge->hide();
    // Takes the spare height, so the rows stay together at the top.
    layout->addStretch(1);

    connect(field, &QLineEdit::returnPressed, this, [this] { emit scanned(field->text()); });
    connect(acknowledge, &QPushButton::clicked, this, [this] { emit acknowledged(); });
}

QColor StationPanel::outcomeColor(StationOutcome outcome)
{
    switch (outcome) {
    case StationOutcome::Pass: return QColor(0x00, 0x80, 0x00);
    case StationOutcome::Fail: return QColor(0xd0, 0x00, 0x00);
    case StationOutcome::NotJudged: return QColor(0xe0, 0x90, 0x00);
    case StationOutcome::NotTested: return QColor(0x50, 0x50, 0x50);
    }
    // Reached only by a value outside the four cases. With no default label, a compiler can warn
    // about an enumerator added later and not handled.
    return Qt::black;
}

// Draws every outcome's word and a sample code off screen, so that fonts and glyphs in these large
// sizes are loaded before the first real verdict. It overwrites and then clears both labels, so it
// belongs before the first unit, once the panel has its size.
void StationPanel::warmUp()
{
    // At least one pixel each way: an image of zero size is null and cannot be painted on.
    QImage scratch(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    for (StationOutcome outcome :
         {StationOutcome::Pass, StationOutcome::Fail, StationOutcome::NotJudged, StationOutcome::NotTested}) {
        verdict->setText(StationOutcomeText(outcome));
        code->setText(QStringLiteral("0123456789;-"));
        render(&scratch);
    }
    verdict->clear();
    code->clear();
}

// Leaves the last unit's verdict standing and empties the field for another try. The reason stays
// up until showTesting clears it.
void StationPanel::showRefusal(const QString &reason)
{
    refusal->setText(reason);
    field->clear();
    field->setFocus();
}

void StationPanel::showProblem(const QString &text)
{
    problem->setText(text);
    problem->setVisible(!text.isEmpty());
}

void StationPanel::showTesting(const QString &unitCode, const QString &previousText)
{
    refusal->clear();
    previous->setText(previousText);
    setTextColor(verdict, Qt::gray);
    verdict->setText(tx("TESTING", "测试中"));
    code->setText(unitCode);
    items->clear();
    // Keys that arrive during the tests cannot change the text.
    field->setReadOnly(true);
}

void StationPanel::showVerdict(const StationVerdict &result, const QString &unitCode,
                               const QString &previousText)
{
    previous->setText(previousText);
    setTextColor(verdict, outcomeColor(result.outcome));
    verdict->setText(StationOutcomeText(result.outcome));
    code->setText(unitCode);
    // As many items as the panel has room for; every one of them in the tool tip.
    QStringList shown = result.items.mid(0, kItemsShown);
    // Lines break between the items, never inside one.
    for (QString &item : shown)
        item.replace(' ', QChar(0x00a0));
    // With 11 failing items, 8 are listed and the line ends in "… and 3 more"; the count comes
    // from the full list, not from the shortened one.
    if (result.items.size() > kItemsShown)
        shown << tx("… and %1 more", "……另有 %1 项").arg(result.items.size() - kItemsShown);
    // The reason is shown only when there are no items, as for a unit whose tests did not
    // complete.
    const QString detail = result.items.isEmpty() ? result.reason : shown.join(QStringLiteral("; "));
    items->setToolTip(result.items.join('\n'));
    setTextColor(items,
                 result.outcome == StationOutcome::Fail ? outcomeColor(StationOutcome::Fail) : Qt::black);
    items->setText(detail);
}

// For an answer about the last test that comes after the verdict: only this line changes.
void StationPanel::showPrevious(const QString &previousText)
{
    previous->setText(previousText);
}

// An empty list hides both the text and the button, so the same call reports failures and takes
// them away.
void StationPanel::showFailures(const QStringList &failures)
{
    failure->setText(failures.join('\n'));
    failure->setVisible(!failures.isEmpty());
    acknowledge->setVisible(!failures.isEmpty());
}

// Clears the code just handled, which the next scan would otherwise be appended to. Verdict, items
// and failures stay, to be read until the next unit.
void StationPanel::readyForScan()
{
    field->setReadOnly(false);
    field->clear();
    field->setFocus();
}
