/*
 * Checks the dialog that edits the acceptance limits against a limits file in a temporary folder.
 * The dialog shows one profile at a time, keeps the edits of the others, and on accept checks the
 * boxes and hands the whole set to the store, which writes the file and uses it from then on.
 * Input that cannot be used leads to a message box and leaves both the dialog and the file as they
 * were. Message boxes go to a recorder, so the tests can count them.
 */
#include "limits/LimitProfile.h"
#include "limits/LimitsFile.h"
#include "limits/LimitsStore.h"
#include "limits/ui/LimitsDialog.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The set each test starts from: one exact type and one with a wildcard, which also has the
// harmonic check off and both ends of a limit set. The order matters, as the dialog lists the
// profiles in it.
LimitProfiles twoTypes()
{
    LimitProfiles set;
    LimitProfile t8;
    t8.type = QStringLiteral("T8-36W");
    t8.limit(LimitQuantity::PowerFactor).min = 0.95;
    LimitProfile t5;
    t5.type = QStringLiteral("T5-*");
    t5.harmonicCheck = false;
    t5.limit(LimitQuantity::OscillationFrequency) = Limit{40.0, 60.0};
    set.profiles = {t8, t5};
    return set;
}

// Each test has its own file, already holding twoTypes(), and the store that wrote it. saved keeps
// the bytes of that file, so a test can show that nothing touched it.
class LimitsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_english = 0;
        ASSERT_TRUE(store.save(twoTypes(), &reason)) << reason.toStdString();
        saved = testsupport::readFile(store.path());
    }
    void TearDown() override { g_english = 0; }

    // Replaces the text by key presses, as a user would. Unlike setText, that also makes the line
    // edit send textEdited.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Reads the file afresh and not through the store, so it shows what was really written and not
    // what the store remembers.
    LimitProfiles onDisk()
    {
        LimitProfiles read;
        QString problem;
        EXPECT_EQ(ReadLimitsFile(store.path(), &read, &problem), LimitsFileState::Read)
            << problem.toStdString();
        return read;
    }

    // The order of the members matters: the store takes its path from dir, and scoped points to
    // sink, so each must be made before the one that uses it and destroyed after it.
    QTemporaryDir dir;
    LimitsStore store{dir.filePath("Orvalt-limits.json")};
    QString reason;
    QByteArray saved;
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
};

// Walks through one editing session: change the default, add a profile, rename it, switch away,
// remove another, and save. Only at the end is the file compared with the expected set.
TEST_F(LimitsDialogTest, ProfilesAreListedAddedEditedRemovedAndSaved)
{
    LimitsDialog d(store, QStringLiteral("T8-58W"));
    QComboBox *list = d.profileList();
    // The default profile and the two saved ones. The default comes first and can be neither
    // renamed nor removed.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), QString::fromUtf8("（默认）"));
    EXPECT_EQ(list->itemText(1), QStringLiteral("T8-36W"));
    EXPECT_EQ(list->itemText(2), QStringLiteral("T5-*"));
    // The profile that judges the current product comes up, and the dialog says so.
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_FALSE(d.typeEdit()->isEnabled());
    EXPECT_FALSE(d.removeButton()->isEnabled());
    EXPECT_TRUE(d.harmonicBox()->isChecked());
    EXPECT_TRUE(d.matchLabel()->text().contains(QString::fromUtf8("“T8-58W”按“默认限值”判定")))
        << d.matchLabel()->text().toStdString();

    // A new profile takes the current product's type and the limits shown.
    d.minEdit(LimitQuantity::InputVoltage)->setText("198");
    d.addButton()->click();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentIndex(), 3);
    EXPECT_EQ(d.typeEdit()->text(), QStringLiteral("T8-58W"));
    EXPECT_EQ(d.minEdit(LimitQuantity::InputVoltage)->text(), QStringLiteral("198"));
    EXPECT_TRUE(d.matchLabel()->text().contains(QString::fromUtf8("按“T8-58W”判定")));
    type(d.typeEdit(), QStringLiteral("T8-5?W"));
    EXPECT_EQ(list->itemText(3), QStringLiteral("T8-5?W"));
    // The spaces are there on purpose: the box must still be read as 0.9.
    d.minEdit(LimitQuantity::PowerFactor)->setText(" 0.9 ");
    d.maxEdit(LimitQuantity::LampCrestFactor)->setText("1.7");
    d.harmonicBox()->setChecked(false);

    // Another profile shows its own boxes; the edits stay with theirs.
    list->setCurrentIndex(2);
    EXPECT_EQ(d.typeEdit()->text(), QStringLiteral("T5-*"));
    EXPECT_EQ(d.minEdit(LimitQuantity::OscillationFrequency)->text(), QStringLiteral("40"));
    EXPECT_EQ(d.maxEdit(LimitQuantity::OscillationFrequency)->text(), QStringLiteral("60"));
    EXPECT_TRUE(d.minEdit(LimitQuantity::PowerFactor)->text().isEmpty());
    // Removes T5-* at index 2. The new profile moves from 3 to 2, and the profile before the
    // removed one is shown.
    d.removeButton()->click();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(2), QStringLiteral("T8-5?W"));
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(d.minEdit(LimitQuantity::PowerFactor)->text(), QStringLiteral("0.95"));

    d.accept();
    // The text after << is evaluated only when the check fails, so front() is not reached while
    // the list is empty.
    EXPECT_TRUE(sink.boxes.empty()) << sink.boxes.front().text.toStdString();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    LimitProfiles expected = twoTypes();
    expected.defaultProfile.limit(LimitQuantity::InputVoltage).min = 198.0;
    // Copied after 198 is set on the default, as the added profile has taken that limit over too.
    LimitProfile added = expected.defaultProfile;
    added.type = QStringLiteral("T8-5?W");
    added.harmonicCheck = false;
    added.limit(LimitQuantity::PowerFactor).min = 0.9;
    added.limit(LimitQuantity::LampCrestFactor).max = 1.7;
    // T8-36W and the added profile remain; T5-* was removed.
    expected.profiles = {expected.profiles[0], added};
    EXPECT_EQ(onDisk(), expected);
    EXPECT_EQ(store.profiles(), expected); // the next test is judged by them
}

// Tries bad input both ways out of a profile, switching to another and accepting. Each must be
// refused with a message, and the text must stay for the user to correct.
TEST_F(LimitsDialogTest, ABoxThatCannotBeUsedKeepsTheDialogWhereItIs)
{
    g_english = 1;
    LimitsDialog d(store, QStringLiteral("T8-36W"));
    QComboBox *list = d.profileList();
    ASSERT_EQ(list->currentIndex(), 1);

    // The first three have text that is not a usable number, among them a decimal comma and an
    // infinity. In the last, both numbers are valid alone, but 40 as minimum lies above 30 as
    // maximum.
    const struct {
        LimitQuantity quantity;
        const char *min;
        const char *max;
        const char *says;
    } cases[] = {
        {LimitQuantity::PowerFactor, "0,9", "", "Power factor: \"0,9\" is not a number."},
        {LimitQuantity::InputVoltage, "abc", "", "Input voltage: \"abc\" is not a number."},
        {LimitQuantity::LampCurrent, "", "inf", "Lamp current: \"inf\" is not a number."},
        {LimitQuantity::OutputPower, "40", "30", "Output power: the minimum is above the maximum."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        sink.boxes.clear();
        d.minEdit(c.quantity)->setText(c.min);
        d.maxEdit(c.quantity)->setText(c.max);
        // Tries to leave for the default profile. The dialog must show one box and go back to
        // index 1.
        list->setCurrentIndex(0);
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_TRUE(sink.boxes[0].text.startsWith(c.says)) << sink.boxes[0].text.toStdString();
        EXPECT_EQ(list->currentIndex(), 1);
        EXPECT_EQ(d.minEdit(c.quantity)->text(), QString::fromUtf8(c.min)); // kept as typed
        d.accept();
        // The second box comes from accept, after the one from the switch.
        EXPECT_EQ(sink.boxes.size(), 2u);
        EXPECT_NE(d.result(), QDialog::Accepted);
        // Emptied again, because a bad box left here would also be reported in the next case. An
        // empty box means no limit.
        d.minEdit(c.quantity)->clear();
        d.maxEdit(c.quantity)->clear();
    }

    // Types: none, or one that another profile has.
    sink.boxes.clear();
    d.typeEdit()->clear();
    d.accept();
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_TRUE(sink.boxes[0].text.contains("no product type")) << sink.boxes[0].text.toStdString();
    // Differs from the saved T5-* only in case, and still counts as the same type.
    type(d.typeEdit(), QStringLiteral("t5-*"));
    d.accept();
    ASSERT_EQ(sink.boxes.size(), 2u);
    EXPECT_TRUE(sink.boxes[1].text.contains("the same type")) << sink.boxes[1].text.toStdString();
    EXPECT_NE(d.result(), QDialog::Accepted);
    // None of the refused attempts above may have written anything, so the file is compared byte
    // for byte.
    EXPECT_EQ(testsupport::readFile(store.path()), saved);

    // Cancel leaves the file and the profiles in use as they were.
    type(d.typeEdit(), QStringLiteral("T8-18W"));
    d.reject();
    EXPECT_EQ(testsupport::readFile(store.path()), saved);
    EXPECT_EQ(store.profiles(), twoTypes());
}

// A file that cannot be parsed is named in the dialog with the place of the error. Saving over it
// keeps a copy under the name with .damaged added.
TEST_F(LimitsDialogTest, ADamagedFileIsNamedAndKeptWhenSavedOver)
{
    // The comma after 95 has no member following it, which JSON does not allow.
    const QByteArray damaged =
        "{\"profiles\": [{\"type\": \"T8\", \"limits\": {\"Vlrms\": {\"min\": 95,}}}]}";
    ASSERT_TRUE(testsupport::writeFile(store.path(), damaged));
    for (int english : {0, 1}) {
        g_english = english;
        LimitsStore fresh(store.path()); // read in the language of the run
        LimitsDialog d(fresh, QString());
        // Nothing is taken from a damaged file, not even the type that stands before the error, so
        // only the default profile is listed.
        EXPECT_EQ(d.profileList()->count(), 1);
        EXPECT_TRUE(d.fileLabel()->text().contains(".damaged"));
        EXPECT_TRUE(d.fileLabel()->text().contains(english ? "line 1, column" : QString::fromUtf8("第 1 行")))
            << d.fileLabel()->text().toStdString();
        EXPECT_TRUE(sink.boxes.empty()); // the dialog says it; no box on top
    }
    // This store saved twoTypes() before the file was damaged. That default limits are written
    // below shows that the file is read again for the dialog and the remembered profiles are not
    // used.
    LimitsDialog d(store, QString());
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(testsupport::readFile(store.path() + ".damaged"), damaged);
    EXPECT_EQ(onDisk(), LimitProfiles());
}

// Texts differ in length between the languages, so size and labels are checked in both.
TEST_F(LimitsDialogTest, BothLanguagesFitTheScreenOfTheMainWindow)
{
    for (int english : {0, 1}) {
        g_english = english;
        LimitsDialog d(store, QStringLiteral("T8-36W"));
        d.show();
        // The widths of the labels are final only after the layout has run for the shown window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // The program's window is 800 x 600; its dialogs fit into as much.
        EXPECT_LE(d.width(), 800);
        EXPECT_LE(d.height(), 600);
        EXPECT_EQ(d.windowTitle(), english ? QString("Acceptance Limits") : QString::fromUtf8("验收限值"));
        const QString label = english ? "Harmonic pre-compliance check (lighting equipment)"
                                      : QString::fromUtf8("谐波预检（照明设备）");
        EXPECT_EQ(d.harmonicBox()->text(), label);
        // Every label reads in full, none under another control.
        for (QLabel *l : d.findChildren<QLabel *>()) {
            // A wrapping label may be narrower than its text, as it goes on to the next line, and
            // an empty one has nothing to cut off.
            if (l->wordWrap() || l->text().isEmpty())
                continue;
            // The width of the text in the label's own font must fit the width the layout gave it.
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
        }
        // The dialog says what the harmonic check is not.
        bool noted = false;
        // Any label may carry the note, so the test does not depend on where it stands in the
        // dialog.
        for (QLabel *l : d.findChildren<QLabel *>())
            noted = noted || l->text().contains(english ? "not a compliance measurement"
                                                        : QString::fromUtf8("不是符合性测量"));
        EXPECT_TRUE(noted);
        EXPECT_TRUE(d.grab().save(testsupport::outputDir() +
                                  (english ? "limits_dialog_en.png" : "limits_dialog_zh.png")));
    }
}

} // namespace
