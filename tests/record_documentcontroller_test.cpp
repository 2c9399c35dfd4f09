#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "record/DocumentController.h"
#include "record/DocumentFile.h"
#include "tests/support/FileFaults.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// Answers both file dialogs with preset paths and keeps each proposed name. An empty answer, which
// is the default, stands for a cancelled dialog.
class ScriptedFileDialogs : public FileDialogs {
public:
    QString askOpenPath() override
    {
        ++openAsked;
        return openAnswer;
    }
    QString askSavePath(const QString &proposed) override
    {
        proposals.push_back(proposed);
        return saveAnswer;
    }
    QString openAnswer;
    QString saveAnswer;
    int openAsked = 0;
    std::vector<QString> proposals;
};

// Stands in for the dialog: counts its runs, notes whether the target file existed at that
// moment, and can change the record the way an operator would.
class ScriptedEditor : public ProductRecordEditor {
public:
    void editProductRecord(ProductRecord &product) override
    {
        ++runs;
        if (watchPath)
            fileExistedWhenRun = QFile::exists(*watchPath);
        // Without a new type the dialog leaves the product untouched, as when it is closed with no
        // change.
        if (newType)
            product.type = *newType;
    }
    int runs = 0;
    std::optional<QString> newType;
    std::optional<QString> watchPath;
    bool fileExistedWhenRun = false;
};

// Compares the raw bytes from Vrms up to, but not including, inStartVp. This relies on the order
// in which the record declares its fields: one moved out of that range is no longer compared.
// Floats are compared by bits, so 0 and −0 differ. The section flags are checked separately by the
// callers.
bool sameStoredValues(const TestRecord &a, const TestRecord &b)
{
    const auto *begin = reinterpret_cast<const char *>(&a.Vrms);
    const auto *end = reinterpret_cast<const char *>(&a.inStartVp);
    return std::memcmp(begin, &b.Vrms, std::size_t(end - begin)) == 0;
}

// The document, dialogs and controller as they stand after the program has started a new document.
// The document works on the fixture's own record and product, so a test can change or read them
// directly.
class DocumentControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        doc.setRecords(record.get(), &product);
        controller.titleChanged = [this] { ++titleCalls; };
        controller.recordsReplaced = [this] { ++recordCalls; };
        controller.startNewDocument();
        // Reset after the new document is started, so that each test counts only the callbacks of
        // its own commands.
        titleCalls = recordCalls = 0;
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    // A document with results of every kind, as after a few tests.
    void runSomeTests()
    {
        // All four section marks are set, including the input-start one that a save drops.
        record->sectionFlags = SectionInput | SectionOutput | SectionStart | SectionInputStart;
        record->Vrms = 220.5f;
        record->inputCurrentHarmonics[2] = 0.25f;
        record->cathodeCurrentWaveB[299] = 4095;
        record->startAkWave[499] = 0.125f;
        record->inStartVp = 311.0f;
        product.type = QStringLiteral("型号-T8");
        product.manufacturer = QStringLiteral("制造厂");
        product.inspector = QStringLiteral("检定员甲");
        product.checker = QStringLiteral("核验员乙");
        product.number = 42;
        // Writing straight into the records does not tell the document, so the flag is set by
        // hand.
        doc.setModifiedFlag(true);
    }

    QTemporaryDir dir;
    RecordingMessageSink sink;
    // Declared after the sink so that it is destroyed first.
    ScopedMessageSink scopedSink{&sink};
    std::unique_ptr<TestRecord> record = std::make_unique<TestRecord>();
    ProductRecord product;
    CVelkDoc doc;
    ScriptedFileDialogs files;
    ScriptedEditor editor;
    // Declared after the document and the dialogs it is given, so they are there when it is built
    // and outlive it.
    DocumentController controller{doc, files, editor};
    int titleCalls = 0;
    int recordCalls = 0;
};

TEST_F(DocumentControllerTest, SaveAsRunsTheDialogFirstClearsTheInputStartMarkAndWritesTheRecords)
{
    g_english = 0;
    runSomeTests();
    // The answer has no extension, so this also checks that ".vlk" is added before anything is
    // written.
    files.saveAnswer = path("product");
    editor.newType = QStringLiteral("edited in the dialog");
    editor.watchPath = path("product.vlk");
    // The document has no path yet, so a plain save has to ask for a name, and it proposes the
    // untitled title.
    ASSERT_TRUE(controller.fileSave());

    ASSERT_EQ(files.proposals.size(), 1u);
    EXPECT_EQ(files.proposals[0], QStringLiteral("无标题"));
    EXPECT_EQ(editor.runs, 1);
    EXPECT_FALSE(editor.fileExistedWhenRun);
    // The mark is cleared in the live record as well, so that memory and file agree after the
    // save.
    EXPECT_EQ(record->sectionFlags, SectionInput | SectionOutput | SectionStart);
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.pathName(), path("product.vlk"));
    EXPECT_EQ(doc.title(), QStringLiteral("product.vlk"));
    // The title changes once with the new path. The records are not replaced by a save, so that
    // callback stays silent.
    EXPECT_EQ(titleCalls, 1);
    EXPECT_EQ(recordCalls, 0);
    EXPECT_TRUE(sink.boxes.empty());

    const QByteArray bytes = testsupport::readFile(path("product.vlk"));
    EXPECT_EQ(bytes, DocumentFile::write(product, *record));
    // The file starts with the product type as a length byte and its text: 0x14 is 20, the length
    // of "edited in the dialog". The literal is split because the "ed" would otherwise be read as
    // part of the hex escape.
    EXPECT_EQ(bytes.left(21), QByteArray("\x14"
                                         "edited in the dialog"));
    // No temporary file is left beside the document.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"product.vlk"});

    // A second save goes to the same file without asking for a name, and still shows the dialog.
    doc.setModifiedFlag(true);
    ASSERT_TRUE(controller.fileSave());
    EXPECT_EQ(files.proposals.size(), 1u);
    EXPECT_EQ(editor.runs, 2);
}

TEST_F(DocumentControllerTest, SaveAndReopenReproducesEverythingButTheInputStartSection)
{
    runSomeTests();
    files.saveAnswer = path("round.vlk");
    ASSERT_TRUE(controller.fileSaveAs());
    // Copies are needed because New and Open write into the same record objects.
    const ProductRecord saved = product;
    const auto savedRecord = std::make_unique<TestRecord>(*record);

    // A new document keeps the product record and clears the results.
    doc.setModifiedFlag(true);
    // New finds the document modified and asks; No lets it go on without saving.
    sink.answers = {MsgResult::No};
    ASSERT_TRUE(controller.fileNew());
    EXPECT_EQ(record->sectionFlags, 0);
    // A cleared record holds 0.01 here, not zero.
    EXPECT_FLOAT_EQ(record->Vrms, 0.01f);
    EXPECT_EQ(product.type, saved.type);
    EXPECT_EQ(product.checker, saved.checker);
    EXPECT_TRUE(doc.pathName().isEmpty());
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(recordCalls, 1);

    // New kept the product, so it is emptied by hand; otherwise the checks below would pass even
    // if Open read nothing.
    product = ProductRecord();
    files.openAnswer = path("round.vlk");
    ASSERT_TRUE(controller.fileOpen());
    EXPECT_EQ(product.type, saved.type);
    EXPECT_EQ(product.number, 42);
    EXPECT_EQ(product.manufacturer, saved.manufacturer);
    EXPECT_EQ(product.inspector, saved.inspector);
    EXPECT_EQ(product.checker, saved.checker);
    EXPECT_EQ(record->sectionFlags, SectionInput | SectionOutput | SectionStart);
    // The comparison stops before inStartVp, which belongs to the section the file does not keep.
    EXPECT_TRUE(sameStoredValues(*record, *savedRecord));
    EXPECT_EQ(doc.pathName(), path("round.vlk"));
    EXPECT_FALSE(doc.isModified());
    // New and Open each replaced the records once.
    EXPECT_EQ(recordCalls, 2);
}

TEST_F(DocumentControllerTest, FailedSaveReportsTheFileAndKeepsTheDocumentModified)
{
    g_english = 1;
    runSomeTests();
    files.saveAnswer = path("first.vlk");
    ASSERT_TRUE(controller.fileSave());
    const QByteArray firstBytes = testsupport::readFile(path("first.vlk"));

    // A folder that is really a file: nothing can be created below it, not even by root.
    ASSERT_TRUE(testsupport::writeFile(path("blocker"), "x"));
    // The record now differs from first.vlk, so a save that went to the old file by mistake would
    // change its bytes.
    record->Vrms = 1.0f;
    doc.setModifiedFlag(true);
    const QString target = path("blocker/second.vlk");
    files.saveAnswer = target;
    titleCalls = 0;
    EXPECT_FALSE(controller.fileSaveAs());

    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_TRUE(sink.boxes[0].text.contains(target)) << sink.boxes[0].text.toStdString();
    EXPECT_TRUE(sink.boxes[0].text.startsWith("Cannot save the document"));
    // The reason is on the second line.
    EXPECT_GE(sink.boxes[0].text.split('\n').size(), 2);
    EXPECT_FALSE(sink.boxes[0].text.split('\n')[1].isEmpty());
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(doc.isModified());
    // The new path is taken over only once the file is written, so the document still belongs to
    // the first file.
    EXPECT_EQ(doc.pathName(), path("first.vlk"));
    EXPECT_EQ(titleCalls, 0);
    EXPECT_EQ(testsupport::readFile(path("first.vlk")), firstBytes);
    EXPECT_FALSE(QFile::exists(target));

    // A save that fails inside the save question abandons the pending action.
    sink.answers = {MsgResult::Yes};
    files.saveAnswer = target;
    // With no path, the answer Yes leads to the save dialog again and from there to the same
    // target that cannot be written.
    controller.document().setPathName(QString());
    // False means that New did not happen; the checks below show that the results are still there.
    EXPECT_FALSE(controller.fileNew());
    EXPECT_TRUE(doc.isModified());
    EXPECT_FLOAT_EQ(record->Vrms, 1.0f);
    g_english = 0;
}

TEST_F(DocumentControllerTest, ASaveThatFailsAtAnyByteKeepsTheOldFileAndTheDocumentModified)
{
    g_english = 1;
    // With only the input and output sections stored, the output section is the last part of the
    // file.
    record->sectionFlags = SectionInput | SectionOutput;
    files.saveAnswer = path("product.vlk");
    ASSERT_TRUE(controller.fileSaveAs());
    const QByteArray oldBytes = testsupport::readFile(path("product.vlk"));
    ASSERT_GT(oldBytes.size(), 8192);

    const qint64 outputStart = oldBytes.size() - DocumentFile::OutputSectionBytes;
    // The write fails at the first byte, 100 bytes into the output section, and at the very last
    // byte, where all but one are already written.
    for (const qint64 failAt : {qint64(0), outputStart + 100, qint64(oldBytes.size() - 1)}) {
        SCOPED_TRACE(failAt);
        // A different value in each pass, so that any new bytes reaching the file would show
        // against the old ones.
        record->Vrms = 100.0f + float(failAt);
        doc.setModifiedFlag(true);
        sink.boxes.clear();
        // Both objects live for one pass, so each pass counts its bytes from zero and normal
        // writing returns afterwards.
        testsupport::FailingWrites failing(testsupport::FailingWrites::Step::Write, failAt);
        ScopedFileWriteCalls scoped(&failing);
        EXPECT_FALSE(controller.fileSave());
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text,
                  QStringLiteral("Cannot save the document \"%1\".\nNo space left on device\n"
                                 "The document has not been saved.")
                      .arg(path("product.vlk")));
        EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error);
        EXPECT_TRUE(doc.isModified());
        EXPECT_EQ(testsupport::readFile(path("product.vlk")), oldBytes);
        // Hidden files are listed too, so a temporary file left behind under a dotted name would
        // be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("product.vlk")});
    }
    g_english = 0;
}

TEST_F(DocumentControllerTest, ASaveOntoAFullDiskSaysSoAndAbandonsThePendingNew)
{
    testsupport::SmallFileSystem fs(40);
    if (!fs.available())
        GTEST_SKIP() << "mounting a small file system needs root";
    g_english = 1;
    record->sectionFlags = SectionInput | SectionOutput;
    files.saveAnswer = fs.path("product.vlk");
    ASSERT_TRUE(controller.fileSaveAs());
    const QByteArray oldBytes = testsupport::readFile(fs.path("product.vlk"));
    // The old file must be larger than the 8192 bytes left free below; a smaller document would
    // fit beside it and the save would succeed.
    ASSERT_GT(oldBytes.size(), 8192);
    ASSERT_TRUE(fs.fillLeaving(8192));

    // Ctrl+A, Ctrl+S, as the operator does between two products.
    controller.numberPlusOne();
    // Stepping the number does not mark the document as modified, so the test does it.
    doc.setModifiedFlag(true);
    EXPECT_FALSE(controller.fileSave());
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_TRUE(sink.boxes[0].text.contains("\nNo space left on device\n"))
        << sink.boxes[0].text.toStdString();
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(testsupport::readFile(fs.path("product.vlk")), oldBytes);

    // The same through the save question: New does not go on and the results stay.
    sink.answers = {MsgResult::Yes};
    // A value that New would clear, to show below that it did not run.
    record->Vrms = 123.0f;
    EXPECT_FALSE(controller.fileNew());
    // One box from the failed save above, then the save question, then the error of the second
    // failed save.
    EXPECT_EQ(sink.boxes.size(), 3u);
    EXPECT_FLOAT_EQ(record->Vrms, 123.0f);
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(testsupport::readFile(fs.path("product.vlk")), oldBytes);

    // Reopening the kept file gives the document that was last saved.
    sink.answers = {MsgResult::No};
    ASSERT_TRUE(controller.openDocumentFile(fs.path("product.vlk")));
    EXPECT_EQ(record->sectionFlags, SectionInput | SectionOutput);
    g_english = 0;
}

TEST_F(DocumentControllerTest, BadFilesAreRejectedBeforeAnythingChanges)
{
    g_english = 1;
    runSomeTests();
    doc.setPathName(path("current.vlk"));
    // Taken before the first attempt, as a faulty open would write into the live record.
    const auto before = std::make_unique<TestRecord>(*record);
    const ProductRecord productBefore = product;

    TestRecord full;
    full.sectionFlags = SectionInput | SectionOutput | SectionStart;
    // A complete document with three sections, from which the one-byte-short and the too-long
    // files are made; each differs from a good file only in its length.
    const QByteArray valid = DocumentFile::write(ProductRecord(), full);
    ASSERT_TRUE(testsupport::writeFile(path("short.vlk"), valid.left(valid.size() - 1)));
    ASSERT_TRUE(testsupport::writeFile(path("long.vlk"), valid + "tail"));
    ASSERT_TRUE(testsupport::writeFile(path("empty.vlk"), QByteArray()));
    ASSERT_TRUE(
        testsupport::writeFile(path("picture.vlk"), QByteArray::fromHex("89504e470d0a1a0a0000000d49484452")));
    QDir(dir.path()).mkdir("folder.vlk");
    {
        // Sparse, so it costs no disk space.
        QFile huge(path("huge.vlk"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // One byte over the largest size accepted.
        ASSERT_TRUE(huge.resize(DocumentFile::MaxFileBytes + 1));
    }

    // "missing.vlk" is never created and "folder.vlk" is a directory, so failures to open are
    // covered along with bad contents.
    for (const char *name :
         {"short.vlk", "long.vlk", "empty.vlk", "picture.vlk", "missing.vlk", "folder.vlk", "huge.vlk"}) {
        sink.boxes.clear();
        EXPECT_FALSE(controller.openDocumentFile(path(name))) << name;
        // One error box naming the file, and no save question although the document is modified.
        ASSERT_EQ(sink.boxes.size(), 1u) << name;
        EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error) << name;
        EXPECT_TRUE(sink.boxes[0].text.contains(path(name))) << name;
        EXPECT_TRUE(sink.boxes[0].text.startsWith("Cannot open the document")) << name;
        EXPECT_TRUE(doc.isModified()) << name;
        EXPECT_EQ(doc.pathName(), path("current.vlk")) << name;
        EXPECT_EQ(record->sectionFlags, before->sectionFlags) << name;
        EXPECT_TRUE(sameStoredValues(*record, *before)) << name;
        // Checked on its own because sameStoredValues stops just before this field.
        EXPECT_EQ(record->inStartVp, 311.0f) << name;
        EXPECT_EQ(product.type, productBefore.type) << name;
        EXPECT_EQ(product.number, productBefore.number) << name;
    }
    // A device never ends and a pipe without writer never opens; both must be refused unread.
    ASSERT_EQ(mkfifo(path("pipe.vlk").toLocal8Bit().constData(), 0600), 0);
    // Without a refusal the open would hang on the pipe or read the device without end, so this
    // part fails by never returning.
    for (const QString &special : {QStringLiteral("/dev/zero"), path("pipe.vlk")}) {
        sink.boxes.clear();
        EXPECT_FALSE(controller.openDocumentFile(special));
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_TRUE(sink.boxes[0].text.contains(special));
        EXPECT_TRUE(doc.isModified());
    }
    // Neither callback ran in any of the attempts, so a window would not have redrawn itself.
    EXPECT_EQ(titleCalls, 0);
    EXPECT_EQ(recordCalls, 0);
    g_english = 0;
}

TEST_F(DocumentControllerTest, OpeningAsksTheSaveQuestionOnlyForAGoodFile)
{
    TestRecord stored;
    // Only the start section is stored, which lets the test tell loaded sections from those that
    // are left alone.
    stored.sectionFlags = SectionStart;
    stored.startVlPeak = 600.0f;
    ProductRecord storedProduct;
    storedProduct.number = 7;
    ASSERT_TRUE(testsupport::writeFile(path("good.vlk"), DocumentFile::write(storedProduct, stored)));

    runSomeTests();
    // The file is read and accepted first and only then is the question asked; Cancel must still
    // leave the records as they were.
    sink.answers = {MsgResult::Cancel};
    EXPECT_FALSE(controller.openDocumentFile(path("good.vlk")));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(product.number, 42);
    EXPECT_TRUE(doc.isModified());

    sink.answers = {MsgResult::No};
    EXPECT_TRUE(controller.openDocumentFile(path("good.vlk")));
    EXPECT_EQ(product.number, 7);
    EXPECT_EQ(record->sectionFlags, SectionStart);
    EXPECT_EQ(record->startVlPeak, 600.0f);
    // Sections absent from the file keep what they held.
    EXPECT_EQ(record->Vrms, 220.5f);
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.title(), QStringLiteral("good.vlk"));
    // Opening, and answering No, never brings up the product dialog.
    EXPECT_EQ(editor.runs, 0);

    // Saving in answer to the question onto the file being opened: what opens is what is on disk.
    runSomeTests();
    // Without a path, Yes goes through the save dialog, whose answer is the file about to be
    // opened.
    doc.setPathName(QString());
    sink.answers = {MsgResult::Yes};
    files.saveAnswer = path("good.vlk");
    EXPECT_TRUE(controller.openDocumentFile(path("good.vlk")));
    EXPECT_EQ(editor.runs, 1);
    // The file held number 7 when the open began. Getting 42 shows that it is read again after the
    // save and not taken from the first reading.
    EXPECT_EQ(product.number, 42);
    // The input-start mark set by runSomeTests is gone, since the save dropped it.
    EXPECT_EQ(record->sectionFlags, SectionInput | SectionOutput | SectionStart);
    EXPECT_EQ(testsupport::readFile(path("good.vlk")), DocumentFile::write(product, *record));
}

TEST_F(DocumentControllerTest, SaveQuestionNamesTheDocumentAndFollowsTheAnswer)
{
    g_english = 1;
    // One run of the save question. An empty pathName makes an untitled document, an empty
    // saveAnswer cancels the save dialog, and expectedSaves counts the runs of the product dialog,
    // which each save shows once.
    struct Case {
        const char *name;
        QString pathName;
        QString title;
        MsgResult answer;
        QString saveAnswer;
        bool expectedResult;
        bool expectedModified;
        int expectedSaves;
        QString expectedName;
    };
    // A document with a path is named by its full path, one without by its title. Yes with a
    // refused name counts as a cancel: the result is false and the document stays modified.
    const std::vector<Case> cases = {
        {"cancel", path("a.vlk"), {}, MsgResult::Cancel, {}, false, true, 0, path("a.vlk")},
        {"no", path("a.vlk"), {}, MsgResult::No, {}, true, false, 0, path("a.vlk")},
        {"yes with a path", path("a.vlk"), {}, MsgResult::Yes, {}, true, false, 1, path("a.vlk")},
        {"yes untitled, name refused", {}, {}, MsgResult::Yes, {}, false, true, 0, "Untitled"},
        {"yes untitled, named", {}, {}, MsgResult::Yes, path("b"), true, false, 1, "Untitled"},
        {"title only", {}, "Bench 3", MsgResult::No, {}, true, false, 0, "Bench 3"},
    };
    for (const Case &c : cases) {
        // The path is set first because an empty one brings back the untitled title; a title set
        // before it would be lost.
        doc.setPathName(c.pathName);
        if (!c.title.isEmpty())
            doc.setTitle(c.title);
        doc.setModifiedFlag(true);
        files.saveAnswer = c.saveAnswer;
        sink.boxes.clear();
        sink.answers = {c.answer};
        editor.runs = 0;
        EXPECT_EQ(controller.saveModified(), c.expectedResult) << c.name;
        EXPECT_EQ(doc.isModified(), c.expectedModified) << c.name;
        EXPECT_EQ(editor.runs, c.expectedSaves) << c.name;
        ASSERT_EQ(sink.boxes.size(), 1u) << c.name;
        EXPECT_EQ(sink.boxes[0].text, QStringLiteral("Save changes to %1?").arg(c.expectedName)) << c.name;
        EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Question) << c.name;
        EXPECT_EQ(sink.boxes[0].buttons, MsgButtons::YesNoCancel) << c.name;
    }
    EXPECT_TRUE(QFile::exists(path("b.vlk")));

    // An unmodified document passes at once, with no box.
    sink.boxes.clear();
    doc.setModifiedFlag(false);
    EXPECT_TRUE(controller.saveModified());
    EXPECT_TRUE(sink.boxes.empty());
    g_english = 0;
}

TEST_F(DocumentControllerTest, CancelledFileDialogsDoNothing)
{
    runSomeTests();
    files.openAnswer.clear();
    files.saveAnswer.clear();
    EXPECT_FALSE(controller.fileOpen());
    EXPECT_FALSE(controller.fileSaveAs());
    EXPECT_EQ(editor.runs, 0);
    EXPECT_TRUE(doc.isModified());
    // Save As clears this mark only when it goes through; a cancelled name dialog must not touch
    // it.
    EXPECT_EQ(record->sectionFlags & SectionInputStart, SectionInputStart);
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(DocumentControllerTest, AFileSavedFromSimulatedResultsIsKnownAsSuchForTheRestOfTheRun)
{
    runSomeTests();
    // Two sections are marked as simulated, one that the file keeps and one that it does not.
    doc.setSectionSimulated(SectionInput, true);
    doc.setSectionSimulated(SectionInputStart, true);
    EXPECT_TRUE(doc.holdsSimulatedResults());
    files.saveAnswer = path("sim.vlk");
    ASSERT_TRUE(controller.fileSaveAs());
    // The file keeps no input-start results, so neither does the mark.
    EXPECT_EQ(doc.simulatedSections(), SectionInput);

    // A new document and one of another program's have no simulated results.
    ASSERT_TRUE(controller.fileNew());
    EXPECT_EQ(doc.simulatedSections(), 0);
    // Written directly and not through the controller, so the controller has no note of this file.
    // It must count as a real one although it comes from the same process.
    ASSERT_TRUE(testsupport::writeFile(path("other.vlk"), DocumentFile::write(product, *record)));
    ASSERT_TRUE(controller.openDocumentFile(path("other.vlk")));
    EXPECT_FALSE(doc.holdsSimulatedResults());

    // Opened again, by any spelling of its path, it has them back.
    ASSERT_TRUE(QFile::link(path("sim.vlk"), path("link.vlk")));
    for (const char *name : {"sim.vlk", "link.vlk", "sub/../sim.vlk"}) {
        SCOPED_TRACE(name);
        // The folder has to exist, or the system could not resolve "sub/../sim.vlk".
        QDir().mkpath(path("sub"));
        ASSERT_TRUE(controller.openDocumentFile(path(name)));
        // The mark goes with the file itself: a link and a detour through a subfolder both lead to
        // it.
        EXPECT_EQ(doc.simulatedSections(), SectionInput);
        EXPECT_TRUE(doc.holdsSimulatedResults());
    }

    // A real test of the same section replaces the simulated one; saved over, the file is a unit's.
    doc.setSectionSimulated(SectionInput, false);
    // The document was last opened as "sub/../sim.vlk", so this save goes through that spelling,
    // and the file must lose its mark under the plain name as well.
    ASSERT_TRUE(controller.fileSave());
    ASSERT_TRUE(controller.fileNew());
    ASSERT_TRUE(controller.openDocumentFile(path("sim.vlk")));
    EXPECT_FALSE(doc.holdsSimulatedResults());
    // Each step starts from an unmodified document, so no save question comes up.
    EXPECT_TRUE(sink.boxes.empty());
}

TEST(DocumentExtension, AddedToANameTypedWithoutIt)
{
    // Only the last suffix counts, and its case does not matter. An empty name stays empty, so
    // that a cancelled dialog is not turned into a file called ".vlk".
    const std::pair<const char *, const char *> cases[] = {
        {"/tmp/a", "/tmp/a.vlk"},
        {"/tmp/a.vlk", "/tmp/a.vlk"},
        {"/tmp/a.VLK", "/tmp/a.VLK"},
        {"/tmp/a.txt", "/tmp/a.txt.vlk"},
        {"/tmp/a.vlk.bak", "/tmp/a.vlk.bak.vlk"},
        {"", ""},
    };
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(WithDocumentExtension(typed), expected) << typed;
}

TEST_F(DocumentControllerTest, ProductRecordCommandNeedsASection)
{
    // The fixture's new document has no section yet.
    EXPECT_FALSE(controller.canEditProductRecord());
    // Each section alone is enough, the input-start one included, though it is never saved.
    for (std::uint8_t flags : {SectionInput, SectionStart, SectionOutput, SectionInputStart}) {
        record->sectionFlags = flags;
        EXPECT_TRUE(controller.canEditProductRecord()) << int(flags);
    }
    controller.editProductRecord();
    EXPECT_EQ(editor.runs, 1);
}

TEST_F(DocumentControllerTest, AChangeInTheProductDialogMarksTheDocumentModified)
{
    record->sectionFlags = SectionInput;
    // The editor ran but changed nothing, so the command reports false and the document stays
    // clean.
    EXPECT_FALSE(controller.editProductRecord());
    EXPECT_FALSE(doc.isModified());
    editor.newType = QStringLiteral("T5-28");
    EXPECT_TRUE(controller.editProductRecord());
    EXPECT_TRUE(doc.isModified());

    // The dialog of a save that then fails: the change is not lost behind a clean flag.
    files.saveAnswer = path("saved.vlk");
    ASSERT_TRUE(controller.fileSaveAs());
    EXPECT_FALSE(doc.isModified());
    ASSERT_TRUE(testsupport::writeFile(path("blocker"), "x"));
    files.saveAnswer = path("blocker/again.vlk");
    // The type changes in the dialog that comes before the write. The write then fails, so the
    // change exists in memory only and the flag has to say so.
    editor.newType = QStringLiteral("T5-35");
    EXPECT_FALSE(controller.fileSaveAs());
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(product.type, QStringLiteral("T5-35"));
}

TEST(ProductNumber, PlusOneAndTheResetNumber)
{
    // One step of the product number. A case that gives no step expects an ordinary increase by
    // one.
    struct Case {
        int before;
        int after;
        bool warns;
        NumberStep step = NumberStep::Stepped;
    } cases[] = {
        {1, 2, false},
        {-3, -2, false},
        {999999998, 999999999, false},
        // The largest number the dialog takes stays: the dialog would refuse the next.
        {999999999, 999999999, false, NumberStep::AtLimit},
        {1000000000, 1000000001, false},
        {2099999999, 2100000000, false},
        {2100000000, 1, true, NumberStep::Restarted},
        {2100000001, 2100000002, false},
        {INT_MAX - 1, INT_MAX, false},
        {INT_MAX, 1, true, NumberStep::Restarted},
    };
    // The numbers must not depend on the language; only the warning's texts do.
    for (int english : {0, 1}) {
        g_english = english;
        for (const Case &c : cases) {
            // Everything is built anew for each case, so a box or number from one case cannot
            // reach the next.
            RecordingMessageSink sink;
            ScopedMessageSink scoped(&sink);
            TestRecord record;
            ProductRecord product;
            product.number = c.before;
            CVelkDoc doc;
            doc.setRecords(&record, &product);
            // Only exactly 2100000000 and INT_MAX start again at 1. The first is a fixed limit,
            // and 2100000001 steps on normally; the second has no next int, since adding one would
            // overflow.
            EXPECT_EQ(doc.OnNumberPlusOne(), c.step) << c.before;
            EXPECT_EQ(product.number, c.after) << c.before;
            EXPECT_FALSE(doc.isModified());
            ASSERT_EQ(sink.boxes.size(), c.warns ? 1u : 0u) << c.before;
            if (!c.warns)
                continue;
            const RecordingMessageSink::Box &box = sink.boxes[0];
            EXPECT_EQ(box.icon, MsgIcon::Warning);
            EXPECT_EQ(box.buttons, MsgButtons::Ok);
            if (english) {
                EXPECT_EQ(box.caption, "Note");
                // The English text contains a full-width comma, U+FF0C, which is compared as it
                // stands; an ordinary comma would not match.
                EXPECT_EQ(box.text, QString::fromUtf8(
                                        "The number of product overflows\n\nThe number will be 1\uFF0C\n\n"
                                        "Modify it, please select 'Edit' menu and click 'Mark Product'."));
            } else {
                EXPECT_EQ(box.caption, QString::fromUtf8("提醒\uFF01"));
                EXPECT_EQ(box.text, QString::fromUtf8("产品编号已溢出\uFF01\n\n编号将自动变为\uFF11\uFF0C\n\n"
                                                      "修改请选择编辑菜单下的\"产品记录\"。"));
            }
        }
    }
    g_english = 0;
}

// Notes the order of the calls, to check the order the keys are read and written in. The memory
// store may route one kind of call through the other, so only the outermost call is noted.
class LoggingStore : public MemorySettingsStore {
public:
    QString readText(const QString &section, const QString &key, const QString &def) override
    {
        // The note must be a named local: it stays alive until the base call has returned and so
        // covers calls that come back into this class. A temporary would be gone before the call
        // began.
        Note note(this, section, key);
        return MemorySettingsStore::readText(section, key, def);
    }
    int readInt(const QString &section, const QString &key, int def) override
    {
        Note note(this, section, key);
        return MemorySettingsStore::readInt(section, key, def);
    }
    void writeText(const QString &section, const QString &key, const QString &value) override
    {
        Note note(this, section, key);
        MemorySettingsStore::writeText(section, key, value);
    }
    void writeInt(const QString &section, const QString &key, int value) override
    {
        Note note(this, section, key);
        MemorySettingsStore::writeInt(section, key, value);
    }
    QString log;

private:
    struct Note {
        Note(LoggingStore *store, const QString &section, const QString &key) : store(store)
        {
            // The old depth is tested, so the outermost call sees 0 and is logged, while calls
            // inside it see 1 or more and are skipped.
            if (store->depth++ == 0)
                store->log += section + '/' + key + ';';
        }
        ~Note() { --store->depth; }
        LoggingStore *store;
    };
    // Shared by the four overrides, as a read may lead to a write or a text call to a number call.
    int depth = 0;
};

TEST(ProductSettings, DefaultsOrderAndWhatIsNotStored)
{
    LoggingStore store;
    setSettingsStore(&store);
    // Reading and writing are both held to this one order.
    const QString order = "INI/Manufacturer;INI/Type;INI/Number;INI/Operator;INI/Temperature;INI/Humidity;";

    ProductRecord product;
    // The store is empty, so a stored field falls back to its default even when the record already
    // held something: "x" becomes empty. The checker and the print switch are not stored and must
    // keep their values.
    product.type = "x";
    product.checker = QStringLiteral("核验员");
    product.printNames = 1;
    ReadProductSettings(product);
    EXPECT_EQ(store.log.toStdString(), order.toStdString());
    EXPECT_EQ(product.manufacturer, "Kestrum");
    EXPECT_EQ(product.type, "");
    EXPECT_EQ(product.number, 1);
    EXPECT_EQ(product.inspector, "");
    EXPECT_EQ(product.temperature, "25");
    EXPECT_EQ(product.humidity, "75");
    EXPECT_EQ(product.checker, QStringLiteral("核验员"));
    EXPECT_EQ(product.printNames, 1);

    product.manufacturer = QStringLiteral("厂家");
    product.type = "T5";
    // Above the largest number the dialog takes, yet it must be stored and read back unchanged.
    product.number = 2100000000;
    product.inspector = QStringLiteral("名字超过十个字符的检定员姓名");
    product.temperature = "-5";
    // An empty text that is stored differs from a missing key: it must come back empty and not as
    // the default "75".
    product.humidity = "";
    store.log.clear();
    WriteProductSettings(product);
    EXPECT_EQ(store.log.toStdString(), order.toStdString());
    // The checker is set in the record but may not reach the store; exactly the six keys of the
    // order are there.
    EXPECT_EQ(store.values["ini"].count("Checker"), 0u);
    EXPECT_EQ(store.values["ini"].size(), 6u);

    // A fresh record, so what it holds after the read can only come from the store or the
    // defaults.
    ProductRecord next;
    ReadProductSettings(next);
    EXPECT_EQ(next.manufacturer, product.manufacturer);
    EXPECT_EQ(next.type, "T5");
    EXPECT_EQ(next.number, 2100000000);
    // A long stored name comes back in full; only the dialog refuses it.
    EXPECT_EQ(next.inspector, product.inspector);
    EXPECT_EQ(next.temperature, "-5");
    EXPECT_EQ(next.humidity, "");
    EXPECT_EQ(next.checker, "");
    // The store is a local object, so the global pointer to it is cleared before it goes away.
    setSettingsStore(nullptr);
}

} // namespace

TEST_F(DocumentControllerTest, ARecoveryCopyIsOfferedOnceAndOpensAsTheModifiedDocumentItWas)
{
    g_english = 1;
    MemorySettingsStore store;
    setSettingsStore(&store);
    const QString copy = DocumentController::recoveryCopyPath();
    // Beside the settings of this run (the test's own configuration folder).
    EXPECT_TRUE(copy.startsWith(QFileInfo(IniSettingsStore::defaultPath()).absolutePath() + '/'))
        << copy.toStdString();
    EXPECT_FALSE(controller.keepRecoveryCopy()) << "an unmodified document needs no copy";
    EXPECT_FALSE(QFileInfo::exists(copy));

    runSomeTests();
    doc.setPathName(path("unit 42.vlk"));
    const ProductRecord kept = product;
    // Kept by value, since startNewDocument clears the live record in each pass below.
    const TestRecord keptRecord = *record;
    // Writes the copy and clears the modified flag, so that closing afterwards asks nothing.
    ASSERT_TRUE(controller.keepRecoveryCopy());
    EXPECT_FALSE(doc.isModified()) << "nothing asks about a kept document";
    // Not the document's own file: the operator never saved these results.
    EXPECT_FALSE(QFileInfo::exists(path("unit 42.vlk")));
    EXPECT_EQ(record->sectionFlags, keptRecord.sectionFlags) << "the window's record is left as it is";

    struct Case {
        const char *name;
        MsgResult answer;
        bool opened;
    };
    for (const Case &c :
         {Case{"No discards it", MsgResult::No, false}, Case{"Yes opens it", MsgResult::Yes, true}}) {
        SCOPED_TRACE(c.name);
        // The first pass uses the copy made by keepRecoveryCopy. The offer removes it whatever the
        // answer, so the second pass writes an equal one.
        if (!QFileInfo::exists(copy)) {
            ASSERT_TRUE(testsupport::writeFile(copy, DocumentFile::write(kept, keptRecord)));
        }
        // The original path is kept in the settings and not in the copy; it gives the name in the
        // question and the path of the reopened document.
        store.writeText("Recovery", "Document", path("unit 42.vlk"));
        controller.startNewDocument();
        // A new document keeps the product record, so it is emptied separately; otherwise number
        // 42 would be found even after No.
        product = ProductRecord();
        sink.boxes.clear();
        sink.answers = {c.answer};
        EXPECT_EQ(controller.offerRecoveryCopy(), c.opened);
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text,
                  QStringLiteral("Orvalt was ended while \"%1\" had changes that were not saved; "
                                 "a recovery copy was kept.\n\nOpen the recovery copy? No "
                                 "discards it.")
                      .arg(QDir::toNativeSeparators(path("unit 42.vlk"))));
        EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Question);
        EXPECT_EQ(sink.boxes[0].buttons, MsgButtons::YesNo);
        EXPECT_FALSE(QFileInfo::exists(copy));
        // An opened copy counts as modified, because its results are still not in the document's
        // own file.
        EXPECT_EQ(doc.isModified(), c.opened);
        EXPECT_EQ(doc.pathName(), c.opened ? path("unit 42.vlk") : QString());
        EXPECT_EQ(product.number, c.opened ? 42 : 1);
        EXPECT_EQ(product.type, c.opened ? kept.type : QString());
        // Equal only when the copy was opened; after No the record holds the value of a new
        // document.
        EXPECT_EQ(record->Vrms == keptRecord.Vrms, c.opened);
        // The copy has the format of a document file, so the input-start section is missing after
        // the recovery.
        EXPECT_EQ(record->sectionFlags, c.opened ? (SectionInput | SectionOutput | SectionStart) : 0);
        // Offered once: the next start finds nothing.
        sink.boxes.clear();
        EXPECT_FALSE(controller.offerRecoveryCopy());
        EXPECT_TRUE(sink.boxes.empty());
    }

    // A copy that cannot be read is said so and goes; the document stays as it is.
    g_english = 0;
    // A length byte of 5 and its five letters: the first text is complete, but the file ends
    // there.
    ASSERT_TRUE(testsupport::writeFile(copy, QByteArray("\x05"
                                                        "short")));
    // With no stored path the message falls back to the untitled name.
    store.writeText("Recovery", "Document", QString());
    controller.startNewDocument();
    sink.boxes.clear();
    EXPECT_FALSE(controller.offerRecoveryCopy());
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_TRUE(sink.boxes[0].text.startsWith(
        QStringLiteral("Orvalt 结束时保留的“无标题”的恢复副本无法读取，已丢弃。\n")))
        << sink.boxes[0].text.toStdString();
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(QFileInfo::exists(copy));
    // Unlike an opened copy, a discarded one leaves nothing to save.
    EXPECT_FALSE(doc.isModified());
    setSettingsStore(nullptr);
}
