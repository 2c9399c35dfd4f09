#include "record/ui/CProductRecordDialog.h"

#include "platform/MessageSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include <limits>

namespace {

// The least room between a label's text and the box it names, in pixels.
constexpr int kLabelGap = 4;
// The narrowest an edit box gets beside a long label, in pixels.
constexpr int kLeastBoxWidth = 24;

// Blocks typing beyond the limit without cutting a longer text that was already there, so a long
// stored name is shown in full and only the check on OK refuses it.
class InputLimit : public QValidator {
public:
    InputLimit(QLineEdit *edit, int maxChars)
        : QValidator(edit), maxChars(maxChars), lastLength(CharacterCount(edit->text()))
    {
        // The edit already holds the proposed text while it is validated, so the length to compare
        // with is the one of the last text it accepted.
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString &text) { lastLength = CharacterCount(text); });
    }
    State validate(QString &input, int &) const override
    {
        const int length = CharacterCount(input);
        if (length > maxChars && length > lastLength)
            return Invalid;
        return Acceptable;
    }

private:
    int maxChars;
    int lastLength;
};

// An edit box that, when the focus selects its whole text, shows the text from its beginning.
class FieldEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        const int length = int(text().size());
        if (length > 0 && selectedText().size() == length)
            setSelection(length, -length);
    }
};

} // namespace

QSize DialogBaseUnits(const QFont &font)
{
    // The desktop convention the layout was made for: the mean width of the 52 Latin letters,
    // rounded, whatever the script of the font (a CJK font's own average is twice as wide).
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize(std::max(1, (letters / 26 + 1) / 2), std::max(1, metrics.height()));
}

QRect DialogUnitsToPixels(const QRect &units, const QFont &font)
{
    const QSize base = DialogBaseUnits(font);
    const int baseX = base.width();
    const int baseY = base.height();
    return QRect(units.x() * baseX / 4, units.y() * baseY / 8, units.width() * baseX / 4,
                 units.height() * baseY / 8);
}

CProductRecordDialog::CProductRecordDialog(const ProductRecord &product, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      record(product)
{
    setModal(true);
    QFont dialogFont = QApplication::font();
    dialogFont.setPointSize(10);
    setFont(dialogFont);
    setWindowTitle(tr("产品记录"));
    setFixedSize(DialogUnitsToPixels(QRect(0, 0, 232, 125), dialogFont).size());

    QLineEdit *type = addField(tr("产品型号"), QRect(7, 16, 33, 10), ControlType, QRect(42, 13, 68, 12));
    QLineEdit *number =
        addField(tr("产品编号"), QRect(115, 16, 33, 9), ControlNumber, QRect(150, 13, 68, 12));
    QLineEdit *manufacturer =
        addField(tr("制造厂商"), QRect(7, 33, 32, 9), ControlManufacturer, QRect(42, 32, 176, 12));
    QLineEdit *temperature =
        addField(tr("环境温度"), QRect(7, 52, 33, 10), ControlTemperature, QRect(42, 50, 35, 12));
    addLabel(tr("℃"), QRect(78, 52, 10, 9));
    QLineEdit *humidity =
        addField(tr("环境湿度"), QRect(115, 52, 33, 9), ControlHumidity, QRect(150, 50, 35, 12));
    addLabel(tr("%"), QRect(187, 52, 8, 8));
    QLineEdit *inspector =
        addField(tr("检  定  员"), QRect(7, 70, 35, 9), ControlInspector, QRect(42, 68, 68, 12));
    QLineEdit *checker =
        addField(tr("核  验  员"), QRect(116, 70, 34, 9), ControlChecker, QRect(150, 68, 68, 12));

    printNamesBox = new QCheckBox(tr("打印时直接打印检定员、核验员名称及测试日期"), this);
    // The box's text is shown whole too: a longer one takes room to the right, then to the left,
    // within the dialog's margins.
    QRect boxRect = DialogUnitsToPixels(QRect(32, 90, 178, 8), dialogFont);
    const QRect inner = DialogUnitsToPixels(QRect(7, 0, 232 - 14, 125), dialogFont);
    boxRect.setWidth(std::min(std::max(boxRect.width(), printNamesBox->sizeHint().width()), inner.width()));
    if (boxRect.right() > inner.right())
        boxRect.moveRight(inner.right());
    printNamesBox->setGeometry(boxRect);
    controls[ControlPrintNames] = printNamesBox;

    auto *ok = new QPushButton(tr("确定"), this);
    ok->setGeometry(DialogUnitsToPixels(QRect(99, 106, 38, 12), dialogFont));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CProductRecordDialog::accept);
    controls[1] = ok;

    type->setText(record.type);
    number->setText(QString::number(record.number));
    manufacturer->setText(record.manufacturer);
    temperature->setText(record.temperature);
    humidity->setText(record.humidity);
    inspector->setText(record.inspector);
    checker->setText(record.checker);
    printNamesBox->setChecked(record.printNames == 1);
    // A long text opens at its beginning, where the operator reads it, not at its end.
    for (QLineEdit *edit : {type, number, manufacturer, temperature, humidity, inspector, checker})
        edit->setCursorPosition(0);
    // After the texts are in: a stored name longer than the limit is shown in full.
    inspector->setValidator(new InputLimit(inspector, ProductNameMaxChars));
    checker->setValidator(new InputLimit(checker, ProductNameMaxChars));
    type->setFocus();
}

QLineEdit *CProductRecordDialog::addEdit(int id, const QRect &units)
{
    auto *edit = new FieldEdit(this);
    // The toolkit would cut a text at 32767 characters; a long text from a document or the
    // settings must come back from the dialog whole.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setGeometry(DialogUnitsToPixels(units, font()));
    edit->setObjectName(QString::number(id));
    controls[id] = edit;
    return edit;
}

QLabel *CProductRecordDialog::addLabel(const QString &text, const QRect &units)
{
    auto *label = new QLabel(text, this);
    // Static texts start at the top of their box; the edits beside them sit a little higher.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(DialogUnitsToPixels(units, font()));
    return label;
}

QLineEdit *CProductRecordDialog::addField(const QString &text, const QRect &labelUnits, int id,
                                          const QRect &editUnits)
{
    QLabel *label = addLabel(text, labelUnits);
    QLineEdit *edit = addEdit(id, editUnits);
    // A label wider than its place in the layout (a translation, a wide font) is shown whole, and
    // the box it names gives up the room at its left so that the two never touch.
    const int textRight = label->x() + label->fontMetrics().horizontalAdvance(text);
    label->resize(std::max(label->width(), textRight - label->x() + 1), label->height());
    // However long the text, the box keeps a width to type in.
    const int left = std::min(textRight + kLabelGap, edit->geometry().right() - kLeastBoxWidth);
    if (edit->x() < left)
        edit->setGeometry(QRect(QPoint(left, edit->y()), edit->geometry().bottomRight()));
    return edit;
}

QWidget *CProductRecordDialog::control(int id) const
{
    const auto it = controls.find(id);
    return it == controls.end() ? nullptr : it->second;
}

void CProductRecordDialog::accept()
{
    auto text = [this](int id) { return static_cast<QLineEdit *>(control(id))->text(); };
    ProductRecordTexts texts;
    texts.type = text(ControlType);
    texts.number = text(ControlNumber);
    texts.manufacturer = text(ControlManufacturer);
    texts.temperature = text(ControlTemperature);
    texts.humidity = text(ControlHumidity);
    texts.inspector = text(ControlInspector);
    texts.checker = text(ControlChecker);

    const ProductRecordCheck check = CheckProductRecordTexts(texts);
    if (check.control != ControlNone) {
        showMessage(check.message, QString(), MsgIcon::Warning, MsgButtons::Ok);
        auto *edit = static_cast<QLineEdit *>(control(check.control));
        edit->setFocus();
        edit->selectAll();
        return;
    }
    record.type = texts.type;
    record.number = check.number;
    record.manufacturer = texts.manufacturer;
    record.temperature = texts.temperature;
    record.humidity = texts.humidity;
    record.inspector = texts.inspector;
    record.checker = texts.checker;
    // The box shows 1 only; any other stored value stays until the operator changes the box.
    if (printNamesBox->isChecked() != (record.printNames == 1))
        record.printNames = printNamesBox->isChecked() ? 1 : 0;
    QDialog::accept();
}

void CProductRecordDialog::edit(ProductRecord &product, QWidget *parent)
{
    CProductRecordDialog dialog(product, parent);
    dialog.exec();
    product = dialog.values();
}
