/*
 * Starts the whole application inside the test process and drives it through commands, window
 * events and dialogs, checking title, page, status bar, message boxes and the bytes of saved
 * files. Each test sets up a temporary program folder, an in-memory settings store and a sink that
 * records message boxes and supplies their answers, then calls InitInstance before touching the
 * frame. A command that opens a modal dialog blocks until it closes, so the code that works the
 * dialog is queued on a zero timer first. Answers for the sink likewise have to be set before the
 * command that asks.
 */
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "pages/ui/CVelkView.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "record/DocumentFile.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include "record/ui/CProductRecordDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The folder taken as the program's own; program() names a path in it without creating a file
// there. Tests declare it ahead of the application, so the folder is removed only after the
// application object is gone.
struct Program {
    QTemporaryDir tmp;
    QString dir() const { return tmp.path() + '/'; }
    QString program() const { return dir() + QStringLiteral("orvalt"); }
};

QString writeDocument(const Program &pd, const QString &name, std::uint8_t flags, int number)
{
    ProductRecord product;
    product.type = QStringLiteral("型号A");
    product.number = number;
    TestRecord record;
    record.sectionFlags = flags;
    record.Vrms = 230.0f;
    const QString path = pd.dir() + name;
    EXPECT_TRUE(testsupport::writeFile(path, DocumentFile::write(product, record)));
    return path;
}

TEST(DocumentWiring, CommandLineDocumentOpensAndDrivesTitleCommandsAndPage)
{
    Program pd;
    // One below 2100000000, so the first count up reaches that value without a box and the second
    // starts again at 1 with a warning.
    const QString path = writeDocument(pd, "bench.vlk", SectionInput, 2099999999);
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({path}, QLocale::Chinese, &store));
    CMainFrame *frame = app.mainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(sink.boxes.empty());

    EXPECT_EQ(testsupport::shownTitle(*frame), QStringLiteral("bench.vlk - Orvalt"));
    EXPECT_EQ(frame->view().state().product.type, QStringLiteral("型号A"));
    EXPECT_EQ(frame->view().state().record.Vrms, 230.0f);
    EXPECT_EQ(frame->view().state().displayPage, PageInput);
    EXPECT_TRUE(frame->commands().isEnabled(Cmd::ProductRecord));

    EXPECT_TRUE(frame->commands().execute(Cmd::NumberPlusOne));
    EXPECT_EQ(frame->view().state().product.number, 2100000000);
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_TRUE(frame->commands().execute(Cmd::NumberPlusOne));
    EXPECT_EQ(frame->view().state().product.number, 1);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Warning);
    // Counting the number up is not a change to the document, so the New below goes ahead without
    // a question.
    EXPECT_FALSE(frame->document().isModified());

    // New keeps the product and clears the results; Ctrl+M then has nothing to describe.
    EXPECT_TRUE(frame->commands().execute(Cmd::FileNew));
    EXPECT_EQ(testsupport::shownTitle(*frame), QStringLiteral("无标题 - Orvalt"));
    EXPECT_EQ(frame->view().state().product.type, QStringLiteral("型号A"));
    EXPECT_EQ(frame->view().state().record.sectionFlags, 0);
    EXPECT_EQ(frame->view().state().displayPage, PageNone);
    EXPECT_FALSE(frame->commands().isEnabled(Cmd::ProductRecord));
    EXPECT_TRUE(frame->commands().isEnabled(Cmd::NumberPlusOne));
    app.ExitInstance(0);
}

TEST(DocumentWiring, BadCommandLineDocumentEndsTheStartUp)
{
    Program pd;
    const QString path = pd.dir() + "short.vlk";
    // A length byte of 1 and one letter: the first text is complete, but the file ends where the
    // product number should begin.
    ASSERT_TRUE(testsupport::writeFile(path, QByteArray::fromHex("0141")));
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    EXPECT_FALSE(app.InitInstance({path}, QLocale::Chinese, &store));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_TRUE(sink.boxes[0].text.contains(path));
    EXPECT_EQ(app.mainFrame(), nullptr);
}

TEST(DocumentWiring, ClosingAModifiedDocumentAsksFirst)
{
    Program pd;
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese, &store));
    CMainFrame *frame = app.mainFrame();
    // A test that changed the record marks the document modified.
    frame->view().testHost().setModified();
    EXPECT_TRUE(frame->document().isModified());

    sink.answers = {MsgResult::Cancel};
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(sink.boxes[0].text, QStringLiteral("是否保存对 无标题 的修改？"));

    // A file dropped on the window goes through the same question.
    const QString path = writeDocument(pd, "dropped.vlk", SectionOutput, 3);
    sink.answers = {MsgResult::No};
    QMimeData dragged;
    // The web address comes first and also ends in .vlk, so the drop handler has to pick the entry
    // that is a local file, not simply the first one or one with the right ending.
    dragged.setUrls({QUrl(QStringLiteral("https://example.org/other.vlk")), QUrl::fromLocalFile(path)});
    // The drag enters first: the toolkit hands the drop to the widget that took the drag.
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(sink.boxes.size(), 2u);
    EXPECT_EQ(testsupport::shownTitle(*frame), QStringLiteral("dropped.vlk - Orvalt"));
    EXPECT_EQ(frame->view().state().product.number, 3);
    EXPECT_EQ(frame->view().state().displayPage, PageOutput);

    sink.boxes.clear();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(sink.boxes.empty());
    app.ExitInstance(0);
}

// Runs the command; when a modal dialog of the kind comes up, `act` works it as the operator would.
// A dialog that `act` left open is cancelled. Returns whether the dialog was shown.
template <typename Dialog>
bool withModal(CMainFrame &frame, int id, const std::function<void(Dialog &)> &act)
{
    bool shown = false;
    // Queued before the command runs: execute() does not return while the dialog is open, and the
    // timer fires inside the dialog's own event loop. Started afterwards, it would leave the
    // dialog waiting with nothing to work it.
    QTimer::singleShot(0, [&] {
        // The cast gives null when no modal window is up or when it is of another class; shown
        // then stays false.
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        act(*dialog);
        // A dialog that act accepted is already hidden and keeps its result. Otherwise it is
        // rejected so that execute() can return. The call goes through QDialog because QFileDialog
        // makes done() protected.
        if (dialog->isVisible())
            static_cast<QDialog *>(dialog)->done(QDialog::Rejected);
    });
    frame.commands().execute(id);
    return shown;
}

// The product record dialog, worked by `operate`, then OK.
bool withProductDialog(CMainFrame &frame, int id, std::function<void(CProductRecordDialog &)> operate)
{
    // Control 1 is the OK button. If the click does not close the dialog, withModal cancels it.
    return withModal<CProductRecordDialog>(frame, id, [&](CProductRecordDialog &d) {
        operate(d);
        qobject_cast<QPushButton *>(d.control(1))->click();
    });
}

QLineEdit *edit(CProductRecordDialog &d, int id)
{
    return qobject_cast<QLineEdit *>(d.control(id));
}

// A document as other software writes it: the euro as 0x80, a lone lead byte at the end of a
// text, a bad trail byte, 0xFF, a print flag of 2, and an input section.
QByteArray foreignDocument()
{
    QByteArray file;
    for (const char *hex : {"54382d333680", "bbaab9e281", "3235a120", "ff3735", "d5c5c8fd", ""}) {
        DocumentFile::appendString(file, QByteArray::fromHex(hex));
        // appendString puts one length byte before the text. The type has 6 bytes, so the size is
        // 7 right after it and at no later pass, which places the number between the first and
        // second text.
        if (file.size() == 7)
            file += QByteArray::fromHex("0b000000"); // the number 11 follows the type
    }
    ProductRecord empty;
    // The 10 bytes are six length bytes of 0 and the 4 bytes of the number. A text left in one of
    // these fields would lengthen the header, and mid(10) would then leave a piece of it behind.
    empty.manufacturer = empty.temperature = empty.humidity = QString();
    empty.printNames = 2;
    TestRecord record;
    record.sectionFlags = SectionInput;
    record.Vrms = 221.5f;
    // Without texts the written header is six empty strings and the number: 10 bytes.
    return file + DocumentFile::write(empty, record).mid(10);
}

TEST(DocumentWiring, ADocumentSavedUnchangedIsTheSameFileAndEditsCountAsChanges)
{
    Program pd;
    const QString path = pd.dir() + "other.vlk";
    const QByteArray original = foreignDocument();
    ASSERT_TRUE(testsupport::writeFile(path, original));
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({path}, QLocale::Chinese, &store));
    CMainFrame &frame = *app.mainFrame();
    frame.show();
    ASSERT_TRUE(sink.boxes.empty());
    EXPECT_EQ(frame.view().state().product.type, QStringLiteral("T8-36€"));
    EXPECT_EQ(frame.view().state().product.number, 11);

    // Saved through the dialog without a change: the same file, byte for byte.
    bool boxTicked = true;
    // boxTicked begins as true, so the check after the call passes only when the dialog really
    // opened and showed the box unticked for a flag of 2. The document already has a file name, so
    // saving goes straight to the product record dialog.
    EXPECT_TRUE(withProductDialog(frame, Cmd::FileSave, [&](CProductRecordDialog &d) {
        boxTicked = qobject_cast<QCheckBox *>(d.control(ControlPrintNames))->isChecked();
    }));
    EXPECT_FALSE(boxTicked);
    EXPECT_EQ(testsupport::readFile(path), original);
    EXPECT_FALSE(frame.document().isModified());

    // OK without a change leaves the document unmodified.
    EXPECT_TRUE(withProductDialog(frame, Cmd::ProductRecord, [](CProductRecordDialog &) {}));
    EXPECT_FALSE(frame.document().isModified());

    // A euro typed into the manufacturer: the document is modified, New asks, and the save
    // writes the euro as 0x80 and every other field as it was.
    EXPECT_TRUE(withProductDialog(frame, Cmd::ProductRecord, [](CProductRecordDialog &d) {
        QLineEdit *manufacturer = edit(d, ControlManufacturer);
        manufacturer->setFocus();
        // end(false) moves the cursor to the end without selecting, so Backspace removes just the
        // last character, the one standing for the lone lead byte.
        manufacturer->end(false);
        QTest::keyClick(manufacturer, Qt::Key_Backspace);
        QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("€"));
        QCoreApplication::sendEvent(manufacturer, &euro);
    }));
    EXPECT_TRUE(frame.document().isModified());
    sink.answers = {MsgResult::Yes};
    // Yes saves before New clears the document, and that save brings up the product record dialog;
    // the timer clicks its OK. The question itself is answered by the sink and is no window.
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<CProductRecordDialog *>(QApplication::activeModalWidget()))
            qobject_cast<QPushButton *>(d->control(1))->click();
    });
    EXPECT_TRUE(frame.commands().execute(Cmd::FileNew));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].buttons, MsgButtons::YesNoCancel);
    QByteArray expected = original;
    expected.replace(QByteArray::fromHex("05bbaab9e281"), QByteArray::fromHex("05bbaab9e280"));
    EXPECT_EQ(testsupport::readFile(path), expected);

    // The print flag stays 2 until the box is changed; ticked it is 1.
    ASSERT_TRUE(frame.openDocumentFile(path));
    EXPECT_EQ(frame.view().state().product.printNames, 2);
    EXPECT_TRUE(withProductDialog(frame, Cmd::ProductRecord, [](CProductRecordDialog &d) {
        qobject_cast<QCheckBox *>(d.control(ControlPrintNames))->click();
    }));
    EXPECT_EQ(frame.view().state().product.printNames, 1);
    EXPECT_TRUE(frame.document().isModified());
    app.ExitInstance(0);
}

TEST(DocumentWiring, TheStatusBarShowsTheProductsTypeAndNumber)
{
    // Both languages run the same steps, each with its own program folder and application. The
    // English texts need the .qm file beside the program and a locale other than Chinese; German
    // serves for that.
    for (int english : {0, 1}) {
        SCOPED_TRACE(english);
        Program pd;
        if (english) {
            ASSERT_TRUE(QFile::copy(testsupport::binDir() + "Orvalt_En.qm", pd.dir() + "Orvalt_En.qm"));
        }
        const QString first = writeDocument(pd, "first.vlk", SectionInput, 41);
        const QString second = writeDocument(pd, "second.vlk", SectionOutput, 900);
        MemorySettingsStore store;
        RecordingMessageSink sink;
        ScopedMessageSink scoped(&sink);
        CVelkApp app(pd.program());
        ASSERT_TRUE(app.InitInstance({first}, english ? QLocale::German : QLocale::Chinese, &store));
        CMainFrame &frame = *app.mainFrame();
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QLabel *pane = frame.productRecordPane();
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_LT(pane->x(), frame.indicatorPane(0)->x()) << "before CAP";
        const auto shows = [&](const char *type, int number) {
            return english ? QStringLiteral("Type: %1  Number: %2").arg(QString::fromUtf8(type)).arg(number)
                           : QStringLiteral("型号：%1  编号：%2").arg(QString::fromUtf8(type)).arg(number);
        };
        EXPECT_EQ(pane->text(), shows("型号A", 41));

        frame.commands().execute(Cmd::NumberPlusOne);
        EXPECT_EQ(pane->text(), shows("型号A", 42));
        // At the largest number the dialog takes, the number stays and the status bar says so.
        frame.view().state().product.number = ProductNumberMax;
        // Counting past this limit must not raise a box, unlike the wrap at 2100000000, so the
        // number of boxes is kept to compare.
        const std::size_t boxes = sink.boxes.size();
        frame.commands().execute(Cmd::NumberPlusOne);
        EXPECT_EQ(frame.view().state().product.number, ProductNumberMax);
        EXPECT_EQ(pane->text(), shows("型号A", ProductNumberMax));
        EXPECT_EQ(frame.messagePaneText(),
                  english ? QStringLiteral("The product number stays at 999999999, the "
                                           "largest the product record takes.")
                          : QStringLiteral("产品编号已是产品记录允许的最大值 999999999，不再增加。"));
        EXPECT_EQ(sink.boxes.size(), boxes);
        frame.view().state().product.number = 41;
        frame.commands().execute(Cmd::NumberPlusOne);
        EXPECT_TRUE(withProductDialog(frame, Cmd::ProductRecord, [](CProductRecordDialog &d) {
            edit(d, ControlType)->setText(QStringLiteral("T5-28W"));
            edit(d, ControlNumber)->setText(QStringLiteral("77"));
        }));
        EXPECT_EQ(pane->text(), shows("T5-28W", 77));
        // New keeps the product, Open shows the file's.
        sink.answers = {MsgResult::No};
        // The dialog changed the product, so the document is modified and New asks; No drops the
        // changes, yet type and number stay for the next record.
        frame.commands().execute(Cmd::FileNew);
        EXPECT_EQ(pane->text(), shows("T5-28W", 77));
        ASSERT_TRUE(frame.openDocumentFile(second));
        EXPECT_EQ(pane->text(), shows("型号A", 900));

        // A type too long for the bar is cut short there and shown whole in the tip.
        frame.view().state().product.type = QString(300, QChar(u'型'));
        frame.commands().execute(Cmd::NumberPlusOne);
        // The width is limited although the type has 300 wide characters: the text carries an
        // ellipsis, U+2026, and the tip has to hold at least 200 of the characters in a row.
        EXPECT_LT(pane->width(), 320);
        EXPECT_TRUE(pane->text().contains(QChar(0x2026))) << pane->text().toStdString();
        EXPECT_TRUE(pane->toolTip().contains(QString(200, QChar(u'型'))));
        app.ExitInstance(0);
    }
}

TEST(DocumentWiring, FileDialogsStartInTheFolderLastUsedOrTheDocumentsFolder)
{
    Program pd;
    // Three folders apart from the program's: home holds Documents, elsewhere is the current
    // folder, bench holds the document. Whichever one a dialog starts in tells which rule chose
    // it.
    QTemporaryDir home, elsewhere, bench;
    ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    // The members read HOME and the current folder when the object is made, before the test
    // changes them. The destructor puts them back even when an ASSERT leaves the test early, and
    // it runs before the temporary folders above are removed, so the process is not left standing
    // in a deleted folder.
    struct Restore {
        QByteArray home = qgetenv("HOME");
        QString current = QDir::currentPath();
        ~Restore()
        {
            QDir::setCurrent(current);
            qputenv("HOME", home);
        }
    } restore;
    qputenv("HOME", QFile::encodeName(home.path()));
    // Started from a folder that has nothing to do with documents.
    QDir::setCurrent(elsewhere.path());
    const QString documents = QDir(home.path()).filePath("Documents");
    const QString product = writeDocument(pd, "bench.vlk", SectionInput, 5);
    ASSERT_TRUE(QFile::rename(product, bench.filePath("bench.vlk")));

    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese, &store));
    CMainFrame &frame = *app.mainFrame();
    frame.show();

    // Open: the document filter and every file, in the documents folder.
    EXPECT_TRUE(withModal<QFileDialog>(frame, Cmd::FileOpen, [&](QFileDialog &d) {
        EXPECT_EQ(d.nameFilters(), QStringList({"Orvalt Files (*.vlk)", QStringLiteral("所有文件 (*)")}));
        // The store is new and holds no last folder, so the dialog falls back on the documents
        // folder and not on the current one.
        EXPECT_EQ(d.directory().absolutePath(), documents);
        d.selectFile(bench.filePath("bench.vlk"));
        // accept() is protected in QFileDialog and public in QDialog. Being virtual, the call
        // still runs the file dialog's own version.
        static_cast<QDialog &>(d).accept();
    }));
    EXPECT_EQ(testsupport::shownTitle(frame), QStringLiteral("bench.vlk - Orvalt"));

    // An untitled document is saved in the folder last used: the file dialog comes first, then
    // the product record dialog.
    frame.commands().execute(Cmd::FileNew);
    bool recordAfterFile = false;
    EXPECT_TRUE(withModal<QFileDialog>(frame, Cmd::FileSave, [&](QFileDialog &d) {
        EXPECT_EQ(d.directory().absolutePath(), bench.path());
        EXPECT_EQ(d.nameFilters(), QStringList({"Orvalt Files (*.vlk)"}));
        // Started while the file dialog is still open, this timer fires after accept() has ended
        // it, in the event loop of the dialog that follows. The class check makes sure that one is
        // the product record dialog.
        QTimer::singleShot(0, [&] {
            if (auto *record = qobject_cast<CProductRecordDialog *>(QApplication::activeModalWidget())) {
                recordAfterFile = true;
                qobject_cast<QPushButton *>(record->control(1))->click();
            }
        });
        d.selectFile(bench.filePath("next.vlk"));
        static_cast<QDialog &>(d).accept();
    }));
    EXPECT_TRUE(recordAfterFile);
    EXPECT_TRUE(QFile::exists(bench.filePath("next.vlk")));
    EXPECT_TRUE(sink.boxes.empty());
    app.ExitInstance(0);
}

} // namespace
