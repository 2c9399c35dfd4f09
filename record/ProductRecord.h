#pragma once
#include <QByteArray>
#include <QString>
#include <array>

// A text as a document gave it: what it was read as, and the bytes it was read from.
struct StoredText {
    QString text;
    QByteArray bytes;
};

// The product under test: what the report's header and the document's first fields say about it.
struct ProductRecord {
    QString type;
    int number = 1;
    QString manufacturer = QStringLiteral("Kestrum");
    QString temperature = QStringLiteral("25");
    QString humidity = QStringLiteral("75");
    QString inspector;
    QString checker;
    // As stored: the dialog ticks its box for 1 only, and leaves any other value alone until the
    // box is changed.
    int printNames = 0;

    // The six texts as the last opened document gave them, in file order (type, manufacturer,
    // temperature, humidity, inspector, checker). A text that still reads the same is saved with
    // its own bytes, so bytes the code page cannot show come back as they were.
    std::array<StoredText, 6> fromDocument;
};

// The eight fields the operator sees, compared; where the texts came from does not count.
bool SameProductFields(const ProductRecord &a, const ProductRecord &b);

// The number at which "number plus one" starts again from 1.
constexpr int ProductNumberResetAt = 2100000000;
// The range the product record dialog accepts for the number.
constexpr int ProductNumberMin = 1;
constexpr int ProductNumberMax = 999999999;
// The most characters the dialog accepts for the inspector's and the checker's names.
constexpr int ProductNameMaxChars = 10;
// The characters of a text as the name rule counts them: a character outside the basic plane
// (a rare ideograph written as two UTF-16 units) is one.
int CharacterCount(const QString &text);

// The stored fields of section "INI", read when the view's window is created and written when it
// is destroyed, in the order Manufacturer, Type, Number, Operator, Temperature, Humidity (they
// follow the "Communication Port" key). The checker and printNames are not stored.
void ReadProductSettings(ProductRecord &product);
void WriteProductSettings(const ProductRecord &product);

// What stepping the number did.
enum class NumberStep { Stepped, Restarted, AtLimit };
// Steps the product number to the next product; at the reset number it warns and starts at 1.
// At the largest number the product record dialog accepts it does not step: a number the dialog
// would then refuse before every save helps nobody. (A larger one can only come from a document
// or the settings; it steps on towards the reset number.)
NumberStep ProductNumberPlusOne(ProductRecord &product);
// What the status bar says when the number stays at the limit.
QString NumberAtLimitText();

// The dialog's controls as typed, checked when OK is pressed.
struct ProductRecordTexts {
    QString type;
    QString number;
    QString manufacturer;
    QString temperature;
    QString humidity;
    QString inspector;
    QString checker;
};

// The dialog's control ids.
enum ProductRecordControl : int {
    ControlNone = 0,
    ControlType = 1018,
    ControlNumber = 1019,
    ControlManufacturer = 1020,
    ControlTemperature = 1021,
    ControlHumidity = 1022,
    ControlInspector = 1024,
    ControlPrintNames = 1025,
    ControlChecker = 1026,
};

struct ProductRecordCheck {
    // The first control whose rule fails, or ControlNone.
    ProductRecordControl control = ControlNone;
    QString message;
    // The number read when everything passed.
    int number = 0;
};

// The rules, in the order the controls are read back: checker, manufacturer, humidity, inspector,
// temperature, type, check box, number. Only the first failure is reported.
ProductRecordCheck CheckProductRecordTexts(const ProductRecordTexts &texts);
