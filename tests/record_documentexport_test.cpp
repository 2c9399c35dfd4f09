/*
 * Tests the command that exports the open document's data and the Qt dialog that asks where to put
 * it. The command tests share a fixture with one document, a scripted dialog that returns a preset
 * path and format, and a sink that collects message boxes. They then compare real files in a
 * temporary directory, the document's state and the collected boxes. The last test runs the real
 * file dialog, with a timer callback standing in for the user.
 */
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "record/DocumentExport.h"
#include "record/ui/DocumentUi.h"
#include "tests/support/FileFaults.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the dialog: it hands back the preset format and path at once and logs the proposed
// path. An empty answer, the default, acts as a cancelled dialog.
class ScriptedExportDialogs : public ExportDialogs {
public:
    QString askExportPath(const QString &proposed, ExportFormat *format) override
    {
        proposals.push_back(proposed);
        *format = answerFormat;
        return answer;
    }
    QString answer;
    ExportFormat answerFormat = ExportFormat::Json;
    std::vector<QString> proposals;
};

class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts, such as "Cannot export the data to", are English. The setting is
        // global, so TearDown puts it back to 0 for the tests that follow.
        g_english = 1;
        record = std::make_unique<TestRecord>();
        record->sectionFlags = SectionInput | SectionInputStart;
        record->Vrms = 230.5f;
        record->inStartAp = 12.25f;
        product.type = QStringLiteral("型号A");
        doc.setRecords(record.get(), &product);
        doc.setModifiedFlag(true);
    }
    void TearDown() override { g_english = 0; }

    QTemporaryDir dir;
    RecordingMessageSink sink;
    // Members are destroyed in reverse order, so this scope ends while the sink still exists. For
    // the same reason the document below goes before the record and product whose addresses it was
    // given.
    ScopedMessageSink scoped{&sink};
    std::unique_ptr<TestRecord> record;
    ProductRecord product;
    CVelkDoc doc;
    ScriptedExportDialogs dialogs;
};

TEST_F(ExportCommand, WritesTheOpenRecordsAndLeavesTheDocumentAsItWas)
{
    for (ExportFormat format : {ExportFormat::Json, ExportFormat::Csv}) {
        dialogs.answer = dir.filePath(format == ExportFormat::Json ? "a.json" : "a.csv");
        dialogs.answerFormat = format;
        ASSERT_TRUE(ExportDocumentData(doc, dialogs));
        // The expected text comes from ExportDocument itself, so this checks that the command
        // passes on the right records and format, not what the format looks like.
        EXPECT_EQ(testsupport::readFile(dialogs.answer).toStdString(),
                  ExportDocument(format, product, *record));
    }
    EXPECT_TRUE(sink.boxes.empty());
    // Unlike a save, an export keeps the input-start results, the file name and the modified flag.
    EXPECT_EQ(record->sectionFlags, SectionInput | SectionInputStart);
    EXPECT_TRUE(doc.isModified());
    EXPECT_TRUE(doc.pathName().isEmpty());
    // After the loop the answer is still a.csv, so this reads the CSV file.
    EXPECT_TRUE(testsupport::readFile(dialogs.answer).contains("section,inputStart"));
}

TEST_F(ExportCommand, ProposesTheDocumentsNameAndCancelWritesNothing)
{
    dialogs.answer.clear();
    EXPECT_FALSE(ExportDocumentData(doc, dialogs));
    doc.setPathName(dir.filePath("lamp 7.VLK"));
    EXPECT_FALSE(ExportDocumentData(doc, dialogs));
    ASSERT_EQ(dialogs.proposals.size(), 2u);
    EXPECT_EQ(dialogs.proposals[0], QStringLiteral("Untitled.json"));
    // Only the suffix changes: the folder and the space in "lamp 7" stay.
    EXPECT_EQ(dialogs.proposals[1], dir.filePath("lamp 7.json"));
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ExportCommand, AFailedWriteNamesTheFileAndKeepsTheOldOne)
{
    dialogs.answer = dir.filePath("old.json");
    ASSERT_TRUE(testsupport::writeFile(dialogs.answer, "old"));
    testsupport::FailingWrites full(testsupport::FailingWrites::Step::Write, 100);
    // Takes effect only after the old file is in place, so the fault hits the export and not the
    // setup.
    ScopedFileWriteCalls calls(&full);
    EXPECT_FALSE(ExportDocumentData(doc, dialogs));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(sink.boxes[0].text.startsWith("Cannot export the data to \"" + dialogs.answer + "\".\n"));
    EXPECT_TRUE(sink.boxes[0].text.contains("No space left on device")) << sink.boxes[0].text.toStdString();
    EXPECT_EQ(testsupport::readFile(dialogs.answer), QByteArray("old"));
}

TEST(ExportDialog, TheSuffixPicksTheFormatAndTheFilterSuppliesAMissingOne)
{
    QTemporaryDir dir;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    struct Case {
        const char *typed;
        const char *filter;
        const char *path;
        ExportFormat format;
    };
    // A typed .json wins over the filter and keeps its case. A typed .csv fits two formats, so
    // there the filter decides between them, and a JSON filter gives plain Csv.
    const Case cases[] = {
        {"data", "CSV (*.csv)", "data.csv", ExportFormat::Csv},
        {"data", "JSON (*.json)", "data.json", ExportFormat::Json},
        {"data.JSON", "CSV (*.csv)", "data.JSON", ExportFormat::Json},
        {"data.csv", "JSON (*.json)", "data.csv", ExportFormat::Csv},
        {"data", "CSV，一张表 (*.csv)", "data.csv", ExportFormat::CsvLong},
        {"data.csv", "CSV，一张表 (*.csv)", "data.csv", ExportFormat::CsvLong},
        {"data.json", "CSV，一张表 (*.csv)", "data.json", ExportFormat::Json},
    };
    for (const Case &c : cases) {
        // The call below blocks in the dialog's own event loop, and that loop fires this timer. It
        // must therefore be armed first, and its captured references stay valid while it runs.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->nameFilters(), QStringList({"JSON (*.json)", "CSV (*.csv)",
                                                          QString::fromUtf8("CSV，一张表 (*.csv)")}));
            dialog->selectNameFilter(QString::fromUtf8(c.filter));
            dialog->selectFile(dir.filePath(QString::fromLatin1(c.typed)));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
        });
        QtExportDialogs dialogs;
        // Starts outside the named formats, so a call that leaves the format unset cannot pass by
        // luck.
        ExportFormat format = ExportFormat(-1);
        EXPECT_EQ(dialogs.askExportPath(dir.filePath("proposed.json"), &format),
                  dir.filePath(QString::fromLatin1(c.path)))
            << c.typed;
        EXPECT_EQ(format, c.format) << c.typed;
    }
    EXPECT_TRUE(sink.boxes.empty());
}

} // namespace
