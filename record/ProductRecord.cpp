#include "record/ProductRecord.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"

#include <climits>

namespace {
const QString iniSection = QStringLiteral("INI");
}

void ReadProductSettings(ProductRecord &product)
{
    SettingsStore &store = settings();
    product.manufacturer =
        store.readText(iniSection, QStringLiteral("Manufacturer"), QStringLiteral("Kestrum"));
    product.type = store.readText(iniSection, QStringLiteral("Type"), QString());
    // The number is taken as stored, without the dialog's range check, so later code can meet
    // values outside 1 to 999999999.
    product.number = store.readInt(iniSection, QStringLiteral("Number"), 1);
    product.inspector = store.readText(iniSection, QStringLiteral("Operator"), QString());
    product.temperature = store.readText(iniSection, QStringLiteral("Temperature"), QStringLiteral("25"));
    product.humidity = store.readText(iniSection, QStringLiteral("Humidity"), QStringLiteral("75"));
}

void WriteProductSettings(const ProductRecord &product)
{
    SettingsStore &store = settings();
    store.writeText(iniSection, QStringLiteral("Manufacturer"), product.manufacturer);
    store.writeText(iniSection, QStringLiteral("Type"), product.type);
    store.writeInt(iniSection, QStringLiteral("Number"), product.number);
    store.writeText(iniSection, QStringLiteral("Operator"), product.inspector);
    store.writeText(iniSection, QStringLiteral("Temperature"), product.temperature);
    store.writeText(iniSection, QStringLiteral("Humidity"), product.humidity);
}

bool SameProductFields(const ProductRecord &a, const ProductRecord &b)
{
    // Fields are listed by hand: one added to the record is ignored here until it is added to this
    // chain as well.
    return a.type == b.type && a.number == b.number && a.manufacturer == b.manufacturer &&
           a.temperature == b.temperature && a.humidity == b.humidity && a.inspector == b.inspector &&
           a.checker == b.checker && a.printNames == b.printNames;
}

NumberStep ProductNumberPlusOne(ProductRecord &product)
{
    // INT_MAX can only come from the settings or a document; stepping past it would overflow, so it
    // is treated like the reset number.
    if (product.number == ProductNumberResetAt || product.number == INT_MAX) {
        showMessage(tx("The number of product overflows\n\nThe number will be 1，\n\n"
                       "Modify it, please select 'Edit' menu and click 'Mark Product'.",
                       "产品编号已溢出！\n\n编号将自动变为１，\n\n修改请选择编辑菜单下的\"产品记录\"。"),
                    tx("Note", "提醒！"), MsgIcon::Warning, MsgButtons::Ok);
        product.number = 1;
        return NumberStep::Restarted;
    }
    if (product.number == ProductNumberMax)
        return NumberStep::AtLimit;
    ++product.number;
    return NumberStep::Stepped;
}

QString NumberAtLimitText()
{
    return tx("The product number stays at %1, the largest the product record takes.",
              "产品编号已是产品记录允许的最大值 %1，不再增加。")
        .arg(ProductNumberMax);
}

namespace {

QString tooLongMessage()
{
    // The 10 is spelled out in both texts, so they must change together with ProductNameMaxChars.
    return tx("Please enter no more than 10 characters.", "请输入不超过 10 个字符。");
}

} // namespace

int CharacterCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

ProductRecordCheck CheckProductRecordTexts(const ProductRecordTexts &texts)
{
    ProductRecordCheck check;
    // Manufacturer, humidity, temperature, type and the check box accept anything, so between the
    // two names and the number nothing can fail.
    if (CharacterCount(texts.checker) > ProductNameMaxChars) {
        check.control = ControlChecker;
        check.message = tooLongMessage();
        return check;
    }
    if (CharacterCount(texts.inspector) > ProductNameMaxChars) {
        check.control = ControlInspector;
        check.message = tooLongMessage();
        return check;
    }
    const QString number = texts.number.trimmed();
    bool isInteger = !number.isEmpty();
    for (int i = 0; isInteger && i < number.size(); ++i) {
        const QChar c = number[i];
        isInteger = (c >= '0' && c <= '9') || (i == 0 && (c == '+' || c == '-') && number.size() > 1);
    }
    if (!isInteger) {
        check.control = ControlNumber;
        check.message = tx("Please enter an integer.", "请输入一个整数。");
        return check;
    }
    bool ok = false;
    const qlonglong value = number.toLongLong(&ok);
    if (!ok || value < ProductNumberMin || value > ProductNumberMax) {
        check.control = ControlNumber;
        check.message = tx("Please enter an integer between 1 and 999999999.",
                           "请输入一个介于 1 和 999999999 之间的整数。");
        return check;
    }
    check.number = int(value);
    return check;
}
