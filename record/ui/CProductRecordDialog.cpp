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

// Blocks typing beyond the limit without cutting a longer text that was already there, so a long
// stored name is shown in full and only the check on OK refuses it.
class InputLimit : public QValidator {
public:
    InputLimit(QLineEdit *edit, int maxChars)
        : QValidator(edit), maxChars(maxChars), lastLength(int(edit->text().size()))
    {
        // The edit already holds the proposed text while it is validated, so the length to compare
        // with is the one of the last text it accepted.
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString &text) { lastLength = int(text.size()); });
    }
    State validate(QString &input, int &) const override
    {
        if (input.size() > maxChars && input.size() > lastLength)
            return Invalid;
        return Acceptable;
    }

private:
    int maxChars;
    int lastLength;
};

} // namespace

QRect DialogUnitsToPixels(const QRect &units, const QFont &font)
{
    const QFontMetrics metrics(font);
    const int baseX = std::max(1, metrics.averageCharWidth());
    const int baseY = std::max(1, metrics.height());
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

    addLabel(tr("产品型号"), QRect(7, 16, 33, 10));
    QLineEdit *type = addEdit(ControlType, QRect(42, 13, 68, 12));
    addLabel(tr("产品编号"), QRect(115, 16, 33, 9));
    QLineEdit *number = addEdit(ControlNumber, QRect(150, 13, 68, 12));
    addLabel(tr("制造厂商"), QRect(7, 33, 32, 9));
    QLineEdit *manufacturer = addEdit(ControlManufacturer, QRect(42, 32, 176, 12));
    addLabel(tr("环境温度"), QRect(7, 52, 33, 10));
    QLineEdit *temperature = addEdit(ControlTemperature, QRect(42, 50, 35, 12));
    addLabel(tr("℃"), QRect(78, 52, 10, 9));
    addLabel(tr("环境湿度"), QRect(115, 52, 33, 9));
    QLineEdit *humidity = addEdit(ControlHumidity, QRect(150, 50, 35, 12));
    addLabel(tr("%"), QRect(187, 52, 8, 8));
    addLabel(tr("检  定  员"), QRect(7, 70, 35, 9));
    QLineEdit *inspector = addEdit(ControlInspector, QRect(42, 68, 68, 12));
    addLabel(tr("核  验  员"), QRect(116, 70, 34, 9));
    QLineEdit *checker = addEdit(ControlChecker, QRect(150, 68, 68, 12));

    printNamesBox = new QCheckBox(tr("打印时直接打印检定员、核验员名称及测试日期"), this);
    printNamesBox->setGeometry(DialogUnitsToPixels(QRect(32, 90, 178, 8), dialogFont));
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
    // After the texts are in: a stored name longer than the limit is shown in full.
    inspector->setValidator(new InputLimit(inspector, ProductNameMaxChars));
    checker->setValidator(new InputLimit(checker, ProductNameMaxChars));
    type->setFocus();
}

QLineEdit *CProductRecordDialog::addEdit(int id, const QRect &units)
{
    auto *edit = new QLineEdit(this);
    // The toolkit would cut a text at 32767 characters; a long text from a document or the
    // settings must come back from the dialog whole.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setGeometry(DialogUnitsToPixels(units, font()));
    edit->setObjectName(QString::number(id));
    controls[id] = edit;
    return edit;
}

void CProductRecordDialog::addLabel(const QString &text, const QRect &units)
{
    auto *label = new QLabel(text, this);
    // Static texts start at the top of their box; the edits beside them sit a little higher.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(DialogUnitsToPixels(units, font()));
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
