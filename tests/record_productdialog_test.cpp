/*
 * Tests the product record in two layers: CheckProductRecordTexts alone on plain texts, then
 * CProductRecordDialog driven by synthesized key events and button clicks, with its children
 * looked up by control id. The expected message texts depend on the global g_english, and the
 * labels on an installed QTranslator. Both are process-wide, as is the application font, so the
 * tests that change them put them back before they end. Tests that expect messages, or expect
 * none, put a RecordingMessageSink in place before building the dialog and count its boxes. The
 * modal path through CProductRecordDialog::edit blocks, so its steps are queued before the call.
 */
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "record/ProductRecord.h"
#include "record/ui/CProductRecordDialog.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The expected messages are the English ones, so a test comparing with these three sets g_english
// to 1 first.
const QString tooLong = QStringLiteral("Please enter no more than 10 characters.");
const QString notInteger = QStringLiteral("Please enter an integer.");
const QString outOfRange = QStringLiteral("Please enter an integer between 1 and 999999999.");

// A set of texts that passes every rule, from which each case spoils only what it is about. The
// values are given by position, so they follow the member order of ProductRecordTexts. The "5" is
// the number that cases leaving it alone expect back.
ProductRecordTexts validTexts()
{
    return {QStringLiteral("T8"), QStringLiteral("5"),    QStringLiteral("厂"),  QStringLiteral("25"),
            QStringLiteral("75"), QStringLiteral("张三"), QStringLiteral("李四")};
}

// The first failing rule decides the result: checker length, then inspector length, then the
// number. Cases with several bad texts at once pin that order down.
TEST(ProductRecordCheck, RulesInTheOrderTheControlsAreRead)
{
    g_english = 1;
    // Three times three characters and two more make eleven, one above the limit.
    const QString eleven = QStringLiteral("检定员检定员检定员检定");
    // `change` edits a fresh copy of the valid texts. `number` is compared only where `control` is
    // ControlNone, so the 0 in the failing rows is just a filler.
    struct Case {
        const char *name;
        std::function<void(ProductRecordTexts &)> change;
        ProductRecordControl control;
        QString message;
        int number;
    };
    // The number cases separate two failures: text that is no integer, and an integer outside 1 to
    // 999999999. 2100000000 still fits a signed 32-bit int, while 99999999999999999999 overflows
    // even 64 bits. Both must be reported as out of range, so an overflow while parsing may not be
    // taken for a syntax error.
    const std::vector<Case> cases = {
        {"all valid", [](ProductRecordTexts &) {}, ControlNone, {}, 5},
        {"ten Chinese characters",
         [](ProductRecordTexts &t) { t.inspector = t.checker = "检定员检定员检定员检"; },
         ControlNone,
         {},
         5},
        // Characters outside the basic plane are two UTF-16 units each, and one character.
        {"ten characters of the supplementary plane",
         [](ProductRecordTexts &t) { t.inspector = t.checker = QString::fromUtf8("𠀀").repeated(10); },
         ControlNone,
         {},
         5},
        {"eleven of them", [](ProductRecordTexts &t) { t.inspector = QString::fromUtf8("𠀀").repeated(11); },
         ControlInspector, tooLong, 0},
        {"free texts take anything",
         [](ProductRecordTexts &t) {
             t.type = t.manufacturer = t.temperature = t.humidity = QString(300, 'x');
         },
         ControlNone,
         {},
         5},
        {"checker too long comes first",
         [&](ProductRecordTexts &t) {
             // All three checked texts are bad here, yet only the checker is reported.
             t.checker = eleven;
             t.inspector = eleven;
             t.number = "x";
         },
         ControlChecker, tooLong, 0},
        {"inspector before number",
         [&](ProductRecordTexts &t) {
             // The "0" would be out of range by itself; the inspector's length has to be found
             // first.
             t.inspector = eleven;
             t.number = "0";
         },
         ControlInspector, tooLong, 0},
        {"empty number", [](ProductRecordTexts &t) { t.number = ""; }, ControlNumber, notInteger, 0},
        {"letters", [](ProductRecordTexts &t) { t.number = "12a"; }, ControlNumber, notInteger, 0},
        {"decimal", [](ProductRecordTexts &t) { t.number = "1.5"; }, ControlNumber, notInteger, 0},
        {"lone sign", [](ProductRecordTexts &t) { t.number = "-"; }, ControlNumber, notInteger, 0},
        {"zero", [](ProductRecordTexts &t) { t.number = "0"; }, ControlNumber, outOfRange, 0},
        {"negative", [](ProductRecordTexts &t) { t.number = "-1"; }, ControlNumber, outOfRange, 0},
        {"one past the top", [](ProductRecordTexts &t) { t.number = "1000000000"; }, ControlNumber,
         outOfRange, 0},
        {"reached by Ctrl+A", [](ProductRecordTexts &t) { t.number = "2100000000"; }, ControlNumber,
         outOfRange, 0},
        {"beyond 64 bits", [](ProductRecordTexts &t) { t.number = "99999999999999999999"; }, ControlNumber,
         outOfRange, 0},
        {"lowest", [](ProductRecordTexts &t) { t.number = "1"; }, ControlNone, {}, 1},
        {"highest", [](ProductRecordTexts &t) { t.number = "999999999"; }, ControlNone, {}, 999999999},
        {"blanks around and a plus", [](ProductRecordTexts &t) { t.number = " +42 "; }, ControlNone, {}, 42},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so that one case's change cannot reach the next.
        ProductRecordTexts texts = validTexts();
        c.change(texts);
        const ProductRecordCheck check = CheckProductRecordTexts(texts);
        EXPECT_EQ(check.control, c.control) << c.name;
        EXPECT_EQ(check.message, c.message) << c.name;
        if (c.control == ControlNone) {
            EXPECT_EQ(check.number, c.number) << c.name;
        }
    }
    g_english = 0;
}

// Sends each UTF-16 unit as a key press of its own, with key code 0, so that the text of the event
// is what counts. A character outside the basic plane would arrive as two separate halves; a test
// that needs one sends its own event with the whole pair.
void typeInto(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// For keys that act by their code, such as Return, Escape and Backspace; the events carry no text.
// sendEvent delivers at once, so the effect can be checked right after the call.
void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// The cast gives null for an id whose control is not a line edit. The callers use the result
// without testing it, so pass only the ids of edit boxes.
QLineEdit *editOf(CProductRecordDialog &dialog, int id)
{
    return qobject_cast<QLineEdit *>(dialog.control(id));
}

// Every field has its own recognizable value, so a mix-up of two fields shows. The number is
// within the allowed range and the names are short, so OK accepts the record unchanged.
ProductRecord sampleProduct()
{
    ProductRecord p;
    p.type = QStringLiteral("YZ36");
    p.number = 77;
    p.manufacturer = QStringLiteral("光源厂");
    p.temperature = QStringLiteral("21");
    p.humidity = QStringLiteral("55");
    p.inspector = QStringLiteral("王五");
    p.checker = QStringLiteral("赵六");
    p.printNames = 1;
    return p;
}

TEST(ProductRecordDialog, LayoutInDialogUnits)
{
    g_english = 0;
    CProductRecordDialog dialog(sampleProduct());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("产品记录"));
    const QFont font = dialog.font();
    EXPECT_EQ(font.pointSize(), 10);
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height. With a base of 8 by 16 pixels, 232 by 125 units give 464 by 250 pixels.
    const QSize base = DialogBaseUnits(font);
    const int bx = base.width(), by = base.height();
    // The products are formed before the integer division, which keeps the fraction as long as
    // possible: with a base width of 7, 42 * 7 / 4 is 73, whereas 42 * (7 / 4) would be 42.
    EXPECT_EQ(dialog.size(), QSize(232 * bx / 4, 125 * by / 8));
    EXPECT_EQ(DialogUnitsToPixels(QRect(42, 32, 176, 12), font),
              QRect(42 * bx / 4, 32 * by / 8, 176 * bx / 4, 12 * by / 8));

    // Positions and sizes in dialog units, as x, y, width and height. Id 1 is the OK button.
    const std::pair<int, QRect> placed[] = {
        {ControlType, {42, 13, 68, 12}},
        {ControlNumber, {150, 13, 68, 12}},
        {ControlManufacturer, {42, 32, 176, 12}},
        {ControlTemperature, {42, 50, 35, 12}},
        {ControlHumidity, {150, 50, 35, 12}},
        {ControlInspector, {42, 68, 68, 12}},
        {ControlChecker, {150, 68, 68, 12}},
        {ControlPrintNames, {32, 90, 178, 8}},
        {1, {99, 106, 38, 12}},
    };
    for (const auto &[id, units] : placed) {
        ASSERT_NE(dialog.control(id), nullptr) << id;
        EXPECT_EQ(dialog.control(id)->geometry(), DialogUnitsToPixels(units, font)) << id;
    }

    // Labels are found by their text alone; their order and any further labels do not matter.
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    for (const char *text :
         {"产品型号", "产品编号", "制造厂商", "环境温度", "℃", "环境湿度", "%", "检  定  员", "核  验  员"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    auto *box = qobject_cast<QCheckBox *>(dialog.control(ControlPrintNames));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("打印时直接打印检定员、核验员名称及测试日期"));
    EXPECT_TRUE(box->isChecked());
    auto *ok = qobject_cast<QPushButton *>(dialog.control(1));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_TRUE(ok->isDefault());
    // No cancel button: Escape and the close box cancel.
    EXPECT_EQ(dialog.findChildren<QPushButton *>().size(), 1);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);

    EXPECT_EQ(editOf(dialog, ControlType)->text(), "YZ36");
    EXPECT_EQ(editOf(dialog, ControlNumber)->text(), "77");
    EXPECT_EQ(editOf(dialog, ControlManufacturer)->text(), QStringLiteral("光源厂"));
    EXPECT_EQ(editOf(dialog, ControlChecker)->text(), QStringLiteral("赵六"));
}

// Each label of the dialog with the edit box right of it on its row, if any.
std::vector<std::pair<QLabel *, QLineEdit *>> labelsAndBoxes(CProductRecordDialog &dialog)
{
    std::vector<std::pair<QLabel *, QLineEdit *>> out;
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        QLineEdit *next = nullptr;
        for (QLineEdit *edit : dialog.findChildren<QLineEdit *>()) {
            // Labels and boxes differ in height, so their vertical centres are compared, with less
            // than 10 pixels of difference counting as one row.
            const bool sameRow =
                std::abs(edit->geometry().center().y() - label->geometry().center().y()) < 10;
            // Of several boxes to the right the leftmost wins: a label left of both boxes in a row
            // gets the nearer one.
            if (sameRow && edit->x() > label->x() && (!next || edit->x() < next->x()))
                next = edit;
        }
        // A label with no box to its right is kept with a null pointer, so its own text is still
        // checked for being cut.
        out.emplace_back(label, next);
    }
    return out;
}

TEST(ProductRecordDialog, ABoxOfTheDesktopsSizeWithEveryLabelWholeInEitherLanguageAndFont)
{
    QTranslator english;
    ASSERT_TRUE(english.load(testsupport::binDir() + "Orvalt_En.qm"));
    const QFont saved = QApplication::font();
    // The desktop's own font, a CJK font (whose average character is twice as wide as a Latin
    // letter) and a narrow one.
    for (const char *family : {"", "Noto Sans CJK SC", "Liberation Sans Narrow"}) {
        for (bool inEnglish : {false, true}) {
            SCOPED_TRACE(std::string(family) + (inEnglish ? " English" : " Chinese"));
            QFont f = saved;
            // The empty family stands for the desktop's font, which is then used as saved.
            if (*family)
                f.setFamily(QString::fromUtf8(family));
            // The font and the translator must be in place before the dialog is built, because its
            // size and its texts come from them.
            QApplication::setFont(f);
            if (inEnglish)
                QCoreApplication::installTranslator(&english);
            ProductRecord product = sampleProduct();
            // A long name makes the later cursor check count: QLineEdit::setText leaves the cursor
            // at the end, which would scroll such a text out of its beginning.
            product.manufacturer = QStringLiteral("Guangdong Lighting Electronic Ballast Works No. 3");
            CProductRecordDialog dialog(product);
            dialog.show();
            QCoreApplication::removeTranslator(&english);

            // The bounds are in pixels and loose enough for all three fonts.
            EXPECT_GT(dialog.width(), 330);
            EXPECT_LT(dialog.width(), 500) << "the window is 800 wide";
            EXPECT_GT(dialog.height(), 190);
            EXPECT_LT(dialog.height(), 320);
            for (const auto &[label, box] : labelsAndBoxes(dialog)) {
                const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
                EXPECT_GE(label->contentsRect().width(), textWidth)
                    << label->text().toStdString() << " is cut";
                if (box) {
                    // The gap is measured from where the text ends, taken as starting at the
                    // label's left edge, since the label itself may be wider than its text.
                    EXPECT_GE(box->x() - (label->x() + textWidth), 3)
                        << label->text().toStdString() << " touches its box";
                    EXPECT_GT(box->width(), 30);
                }
            }
            QWidget *box = dialog.control(ControlPrintNames);
            EXPECT_LE(box->sizeHint().width(), box->width()) << "the check box text is cut";
            // Every field opens at the beginning of its text; the one with the focus has it all
            // selected, ready to be typed over.
            for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
                EXPECT_EQ(edit->cursorPosition(), 0) << edit->objectName().toStdString();
            EXPECT_EQ(editOf(dialog, ControlType)->selectedText(), product.type);
            // Pictures are saved only for the desktop's font, one per language, so the other fonts
            // do not overwrite them.
            if (!*family) {
                EXPECT_TRUE(
                    dialog.grab().save(testsupport::outputDir() +
                                       (inEnglish ? "product_record_en.png" : "product_record_zh.png")));
            }
        }
    }
    QApplication::setFont(saved);
}

TEST(ProductRecordDialog, EnglishResourceSetGivesEnglishLabels)
{
    QTranslator english;
    ASSERT_TRUE(english.load(testsupport::binDir() + "Orvalt_En.qm"));
    QCoreApplication::installTranslator(&english);
    CProductRecordDialog dialog(ProductRecord{});
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    // The labels keep the texts they were given, so the translator can go before the checks and
    // does not stay installed for later tests.
    QCoreApplication::removeTranslator(&english);

    EXPECT_EQ(dialog.windowTitle(), "Product Record");
    for (const char *text : {"Type", "Number", "Maker", "Temp.", "Humidity", "Operator", "Inspector"})
        EXPECT_TRUE(labels.contains(text)) << text << " in " << labels.join('|').toStdString();
    EXPECT_EQ(qobject_cast<QPushButton *>(dialog.control(1))->text(), "OK");
    EXPECT_EQ(qobject_cast<QCheckBox *>(dialog.control(ControlPrintNames))->text(),
              "Print the names and the test date");
}

TEST(ProductRecordDialog, FailedOkShowsOneMessageFocusesTheControlAndStaysOpen)
{
    g_english = 1;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CProductRecordDialog dialog(sampleProduct());
    dialog.show();
    // A valid change in another field, to show that a failed OK takes over nothing at all, not
    // just not the bad number.
    editOf(dialog, ControlType)->setText("changed");
    editOf(dialog, ControlNumber)->setText("0");

    // Return is pressed in the type box while the number is the bad one, so the focus has to move
    // to another control.
    pressKey(editOf(dialog, ControlType), Qt::Key_Return);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, outOfRange);
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(dialog.isVisible());
    // Rejected is 0, also the result of a dialog that has not finished, so this says only that it
    // was not accepted.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // focusWidget() names the child holding the focus within this window, and so does not depend
    // on the window being the active one.
    EXPECT_EQ(dialog.focusWidget(), dialog.control(ControlNumber));
    EXPECT_EQ(editOf(dialog, ControlNumber)->selectedText(), "0");
    // Nothing was taken over from the controls yet.
    EXPECT_EQ(dialog.values().type, "YZ36");

    editOf(dialog, ControlNumber)->setText("1234");
    qobject_cast<QCheckBox *>(dialog.control(ControlPrintNames))->setChecked(false);
    qobject_cast<QPushButton *>(dialog.control(1))->click();
    // The count is still the one from the failed attempt: the second OK raised no message.
    EXPECT_EQ(sink.boxes.size(), 1u);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.values().type, "changed");
    EXPECT_EQ(dialog.values().number, 1234);
    EXPECT_EQ(dialog.values().printNames, 0);
    EXPECT_EQ(dialog.values().checker, QStringLiteral("赵六"));
    g_english = 0;
}

TEST(ProductRecordDialog, NamesAreLimitedToTenCharactersWithoutCuttingALongStoredName)
{
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    ProductRecord product = sampleProduct();
    // Twelve characters, two over the limit. The dialog must show them all, as cutting them would
    // silently change a stored name.
    product.inspector = QStringLiteral("一二三四五六七八九十甲乙");
    product.checker.clear();
    CProductRecordDialog dialog(product);
    dialog.show();

    QLineEdit *inspector = editOf(dialog, ControlInspector);
    EXPECT_EQ(inspector->text(), product.inspector);
    // Typing is refused while the text is already too long, and the refusal must not shorten it
    // either.
    typeInto(inspector, "x");
    EXPECT_EQ(inspector->text(), product.inspector);

    QLineEdit *checker = editOf(dialog, ControlChecker);
    checker->setFocus();
    // Twelve letters are typed; the last two are refused and the first ten stay.
    typeInto(checker, "abcdefghijkl");
    EXPECT_EQ(checker->text(), "abcdefghij");

    dialog.accept();
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(dialog.focusWidget(), inspector);
    EXPECT_TRUE(dialog.isVisible());

    // Moves to the end without selecting. With the whole text selected, the first Backspace would
    // delete all of it instead of one character.
    inspector->end(false);
    // Two deletions bring twelve characters down to ten, which the next accept() lets through.
    pressKey(inspector, Qt::Key_Backspace);
    pressKey(inspector, Qt::Key_Backspace);
    EXPECT_EQ(inspector->text(), QStringLiteral("一二三四五六七八九十"));
    dialog.accept();
    EXPECT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.values().inspector, QStringLiteral("一二三四五六七八九十"));
    EXPECT_EQ(dialog.values().checker, "abcdefghij");

    // Ten characters of two UTF-16 units each can be typed, an eleventh cannot.
    ProductRecord rare = sampleProduct();
    rare.checker.clear();
    CProductRecordDialog second(rare);
    second.show();
    QLineEdit *name = editOf(second, ControlChecker);
    name->setFocus();
    const QString ten = QString::fromUtf8("𠀀").repeated(10);
    // Each event carries a whole surrogate pair, as typeInto would split it. Ten characters make
    // 20 UTF-16 units, so a limit counted in units would stop after five.
    for (int i = 0; i < 11; ++i) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("𠀀"));
        QCoreApplication::sendEvent(name, &press);
    }
    EXPECT_EQ(name->text(), ten);
}

// Runs the modal dialog on the record and lets `act` operate it once it is up.
void runModal(ProductRecord &product, const std::function<void(CProductRecordDialog &)> &act)
{
    // Queued beforehand because edit() blocks; the timer fires inside the dialog's own event loop.
    // Capturing `act` by reference works because the caller's function outlives that call.
    QTimer::singleShot(0, [&act] {
        auto *dialog = qobject_cast<CProductRecordDialog *>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test that called runModal.
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        // A failed step above must not leave the test waiting on an open dialog.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    CProductRecordDialog::edit(product);
}

TEST(ProductRecordDialog, EditCopiesBackOnOkAndKeepsEverythingOnCancel)
{
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    ProductRecord product = sampleProduct();

    runModal(product, [](CProductRecordDialog &d) {
        editOf(d, ControlType)->setText("discarded");
        // A number that OK would refuse: Escape must close without checking, which the empty sink
        // confirms further down.
        editOf(d, ControlNumber)->setText("not a number");
        pressKey(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(product.type, "YZ36");
    EXPECT_EQ(product.number, 77);

    // Closing the window counts as cancel too, even though the text entered here is valid.
    runModal(product, [](CProductRecordDialog &d) {
        editOf(d, ControlType)->setText("kept");
        d.close();
    });
    EXPECT_EQ(product.type, "YZ36");

    runModal(product, [](CProductRecordDialog &d) {
        editOf(d, ControlType)->setText("kept");
        editOf(d, ControlHumidity)->setText("40");
        qobject_cast<QPushButton *>(d.control(1))->click();
    });
    EXPECT_EQ(product.type, "kept");
    EXPECT_EQ(product.humidity, "40");
    EXPECT_EQ(product.printNames, 1);
    EXPECT_TRUE(sink.boxes.empty());

    // Free texts of any length, as a document may hold them, pass through OK unshortened.
    product.type = QString(70000, QChar(u'型'));
    // Both lengths exceed 32767, the default maxLength of a QLineEdit, so a box left at that limit
    // would cut them and OK would write the shortened text back.
    product.manufacturer = QString(40000, 'm');
    runModal(product, [](CProductRecordDialog &d) { qobject_cast<QPushButton *>(d.control(1))->click(); });
    EXPECT_EQ(product.type, QString(70000, QChar(u'型')));
    EXPECT_EQ(product.manufacturer, QString(40000, 'm'));
    EXPECT_TRUE(sink.boxes.empty());
}

} // namespace
