// The print commands in the window: the product record dialog before the print dialog, the
// preview or the PDF file, each with the report's pages.
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "pages/ui/CVelkView.h"
#include "platform/MessageSink.h"
#include "record/DocumentFile.h"
#include "record/ui/CProductRecordDialog.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Once the event loop runs again, works the modal dialog of the kind that is up then; a dialog
// that `act` leaves open is cancelled. Scheduled from an earlier dialog's `act`, it answers the
// dialog that follows it.
template <typename Dialog>
void answerNext(std::vector<std::string> &seen, const char *name, std::function<void(Dialog &)> act)
{
    QTimer::singleShot(0, [&seen, name, act] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.emplace_back(name);
        act(*dialog);
        if (dialog->isVisible())
            static_cast<QDialog *>(dialog)->done(QDialog::Rejected);
    });
}

class PrintCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProductRecord product;
        product.type = QStringLiteral("T8-36W");
        auto record = std::make_unique<TestRecord>();
        record->sectionFlags = SectionInput | SectionOutput;
        record->Vrms = 220.0f;
        document = dir.filePath("bench.vlk");
        ASSERT_TRUE(testsupport::writeFile(document, DocumentFile::write(product, *record)));
        ASSERT_TRUE(app.InitInstance({document}, QLocale::Chinese, &store));
        frame = app.mainFrame();
        frame->show();
    }
    void TearDown() override { app.ExitInstance(0); }

    // OK in the product record dialog with the type changed, noting whether the view was marked
    // as printing meanwhile; then `next` is scheduled for the dialog after it.
    void confirmProductRecord(const QString &type, std::function<void()> next = {})
    {
        answerNext<CProductRecordDialog>(seen, "product record", [this, type, next](CProductRecordDialog &d) {
            printingMarked = frame->view().state().printing;
            qobject_cast<QLineEdit *>(d.control(ControlType))->setText(type);
            if (next)
                next();
            qobject_cast<QPushButton *>(d.control(1))->click();
        });
    }

    QTemporaryDir dir;
    QString document;
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    CVelkApp app{dir.filePath("orvalt")};
    CMainFrame *frame = nullptr;
    std::vector<std::string> seen;
    bool printingMarked = false;
};

TEST_F(PrintCommands, EnabledWhileTheDocumentHasResults)
{
    for (int id : {Cmd::FilePrint, Cmd::FilePrintPreview, Cmd::FileExportPdf, Cmd::FilePrintSetup})
        EXPECT_TRUE(frame->commands().isEnabled(id)) << id;
    ASSERT_TRUE(frame->commands().execute(Cmd::FileNew));
    for (int id : {Cmd::FilePrint, Cmd::FilePrintPreview, Cmd::FileExportPdf})
        EXPECT_FALSE(frame->commands().isEnabled(id)) << id;
    EXPECT_TRUE(frame->commands().isEnabled(Cmd::FilePrintSetup));
}

TEST_F(PrintCommands, ExportPdfAsksForTheProductRecordThenTheFile)
{
    const QString pdf = dir.filePath("bench report");
    confirmProductRecord(QStringLiteral("X-99"), [&] {
        answerNext<QFileDialog>(seen, "file", [&](QFileDialog &d) {
            EXPECT_EQ(QFileInfo(d.selectedFiles().value(0)).fileName(), QStringLiteral("bench.pdf"));
            d.selectFile(pdf);
            static_cast<QDialog &>(d).accept();
        });
    });
    frame->commands().execute(Cmd::FileExportPdf);
    EXPECT_EQ(seen, (std::vector<std::string>{"product record", "file"}));
    EXPECT_TRUE(printingMarked);
    EXPECT_FALSE(frame->view().state().printing);
    EXPECT_TRUE(sink.boxes.empty());
    // A name without the suffix gets it; the four pages carry the type typed in the dialog.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf + QStringLiteral(".pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_EQ(pages.count(QChar('\f')), 4);
    EXPECT_EQ(pages.count(QStringLiteral("产品型号:X-99")), 4);
    // The change in the dialog counts as a change of the document, as before a save.
    EXPECT_TRUE(frame->document().isModified());
}

TEST_F(PrintCommands, ACancelledFileDialogWritesNothingAndKeepsTheProductRecord)
{
    confirmProductRecord(QStringLiteral("X-100"),
                         [&] { answerNext<QFileDialog>(seen, "file", [](QFileDialog &) {}); });
    frame->commands().execute(Cmd::FileExportPdf);
    EXPECT_EQ(seen, (std::vector<std::string>{"product record", "file"}));
    EXPECT_EQ(frame->view().state().product.type, QStringLiteral("X-100"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bench.pdf")));
}

TEST_F(PrintCommands, PrintOffersThePagesOfTheReport)
{
    int minPage = -1, maxPage = -1;
    confirmProductRecord(QStringLiteral("T8-36W"), [&] {
        answerNext<QPrintDialog>(seen, "print", [&](QPrintDialog &d) {
            minPage = d.minPage();
            maxPage = d.maxPage();
        });
    });
    frame->commands().execute(Cmd::FilePrint);
    EXPECT_EQ(seen, (std::vector<std::string>{"product record", "print"}));
    // Input and output: the two input pages, the output page and the summary.
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 4);
}

TEST_F(PrintCommands, ThePreviewShowsEveryPage)
{
    int pages = -1;
    confirmProductRecord(QStringLiteral("T8-36W"), [&] {
        answerNext<QPrintPreviewDialog>(seen, "preview", [&](QPrintPreviewDialog &d) {
            auto *widget = d.findChild<QPrintPreviewWidget *>();
            ASSERT_NE(widget, nullptr);
            widget->updatePreview();
            pages = widget->pageCount();
        });
    });
    frame->commands().execute(Cmd::FilePrintPreview);
    EXPECT_EQ(seen, (std::vector<std::string>{"product record", "preview"}));
    EXPECT_EQ(pages, 4);
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(PrintCommands, PageSetupOpensWithTheReportsPaperAndOkKeepsIt)
{
    // No printer here: the report's A4, portrait, as the exported PDF has it.
    QPageSize::PageSizeId opened = QPageSize::Custom;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    answerNext<QPageSetupDialog>(seen, "page setup", [&](QPageSetupDialog &d) {
        opened = d.printer()->pageLayout().pageSize().id();
        orientation = d.printer()->pageLayout().orientation();
        static_cast<QDialog &>(d).accept();
    });
    frame->commands().execute(Cmd::FilePrintSetup);
    EXPECT_EQ(seen, (std::vector<std::string>{"page setup"}));
    EXPECT_EQ(opened, QPageSize::A4);
    EXPECT_EQ(orientation, QPageLayout::Portrait);

    const QString pdf = dir.filePath("setup.pdf");
    confirmProductRecord(QStringLiteral("T8-36W"), [&] {
        answerNext<QFileDialog>(seen, "file", [&](QFileDialog &d) {
            d.selectFile(pdf);
            static_cast<QDialog &>(d).accept();
        });
    });
    frame->commands().execute(Cmd::FileExportPdf);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains("(A4)"));
}

TEST_F(PrintCommands, PrintingIntoAFileSaysWhereTheFileWent)
{
    const QString pdf = dir.filePath("printed.pdf");
    confirmProductRecord(QStringLiteral("T8-36W"), [&] {
        answerNext<QPrintDialog>(seen, "print", [&](QPrintDialog &d) {
            d.printer()->setOutputFormat(QPrinter::PdfFormat);
            d.printer()->setOutputFileName(pdf);
            // Accepted as it is: the dialog's own accept would put its form's choices back.
            static_cast<QDialog &>(d).done(QDialog::Accepted);
        });
    });
    frame->commands().execute(Cmd::FilePrint);
    EXPECT_EQ(seen, (std::vector<std::string>{"product record", "print"}));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Information);
    EXPECT_EQ(sink.boxes[0].text,
              QStringLiteral("报告已打印到文件“%1”中。").arg(QDir::toNativeSeparators(pdf)));
    // The file is a report like an exported one: its text and its document information.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    EXPECT_TRUE(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QString::fromUtf8("型号：T8-36W  编号：")));
}

} // namespace
