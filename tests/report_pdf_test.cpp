// The whole report of a simulated ballast as a PDF file, written as Export PDF and orvalt --pdf
// write it and as the print dialog's PDF printer prints it, and its pages turned into pictures
// (build-test/test-output/report-*.png) to look at.
#include "report/PrintJob.h"
#include "report/ReportPrinter.h"
#include "tests/report_fixture.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>

namespace {

using reportfixture::Language;

// What the program printed, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    // The PDF's text map names a few ideographs by the radicals that share their glyphs (子 as
    // U+2F26); the compatibility form gives the characters the page shows.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// The rectangle of everything that is not white.
QRect inkOf(const QImage &image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(row[x]) > 200)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Each page's heading, as pdftotext reads it.
const char *const kEnglishHeadings[6] = {
    "Input Characteristics[Narrow Band](I)", "Input Characteristics[Narrow Band](II)",
    "Steady State Characterictics",          "Start Characteristics",
    "Input Start Characteristics",           "Input & Output Characteristics Test Report",
};
const char *const kChineseHeadings[6] = {"输入特性[窄频](一)", "输入特性[窄频](二)", "稳态特性",
                                         "启动特性",           "输入启动特性",       "输入输出特性综合报告"};

TEST(ReportPdf, SixPagesOfASimulatedBallastReadAsATestReport)
{
    const auto doc = reportfixture::SimulatedBallastDocument(testsupport::binDir());
    const ReportJob job = MakeReportJob(*doc.record, doc.product, 0, doc.cursorIndex);
    ASSERT_EQ(job.pageCount(), 6);
    for (int english : {0, 1}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        Language language(english);
        const QString base = testsupport::outputDir() + (english ? "report-en" : "report-zh");
        const QString pdf = base + ".pdf";
        QString reason;
        ASSERT_TRUE(WriteReportPdf(pdf, job, DefaultReportPageLayout(), QDate(2026, 11, 2), &reason))
            << reason.toStdString();
        const QString info = run("pdfinfo", {pdf}).value_or(QString());
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+6\\n"))) << info.toStdString();
        EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();

        ASSERT_TRUE(run("pdftoppm", {"-r", "72", "-png", pdf, base}).has_value());
        for (int page = 1; page <= 6; ++page) {
            SCOPED_TRACE(page);
            const QString text =
                run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"})
                    .value_or("");
            EXPECT_TRUE(
                text.contains(QString::fromUtf8((english ? kEnglishHeadings : kChineseHeadings)[page - 1])))
                << text.toStdString();
            EXPECT_TRUE(
                text.contains(english ? QStringLiteral("Type:T8-36W") : QStringLiteral("产品型号:T8-36W")));
            EXPECT_TRUE(
                text.contains(english ? QStringLiteral("2026-11-02") : QStringLiteral("2026年 11月 02日")));

            // An A4 sheet at 72 dpi; the report fills it within its margins, the title over the
            // top margin and the footer inside the bottom one, a twelfth of the sheet each.
            const QImage image =
                QImage(QStringLiteral("%1-%2.png").arg(base).arg(page)).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(image.size(), QSize(595, 842));
            const QRect ink = inkOf(image);
            EXPECT_GE(ink.left(), 595 / 12 - 2);
            EXPECT_GT(ink.top(), 842 / 24);
            EXPECT_LT(ink.top(), 842 / 12);
            EXPECT_LE(ink.bottom(), 842 * 11 / 12);
            EXPECT_GT(ink.bottom(), 842 * 10 / 12 + 40) << "the footer's five rows";
            EXPECT_GT(ink.right(), 595 * 10 / 12);
            EXPECT_LT(ink.right(), 595 - 5);
        }
    }
}

TEST(ReportPdf, ThePrintDialogsPdfPrinterGetsTheSamePages)
{
    const auto doc = reportfixture::SimulatedBallastDocument(testsupport::binDir());
    const ReportJob job = MakeReportJob(*doc.record, doc.product, 1, doc.cursorIndex);
    const QString pdf = testsupport::outputDir() + "report-printer.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(kReportResolution);
    Language language(1);
    ASSERT_TRUE(PaintReport(printer, job, {2, 5}, QDate(2026, 11, 2)));
    const QString text = run("pdftotext", {pdf, "-"}).value_or("");
    EXPECT_EQ(text.count(QChar('\f')), 2);
    EXPECT_TRUE(text.contains("Input Characteristics[Wide Band](II)"));
    EXPECT_TRUE(text.contains("Input Start Characteristics"));
    EXPECT_FALSE(text.contains("Steady State Characterictics"));
}

} // namespace
