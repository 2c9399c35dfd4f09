// The whole report of a simulated ballast as a PDF file, written as Export PDF and orvalt --pdf
// write it and as the print dialog's PDF printer prints it, and its pages turned into pictures
// (build-test/test-output/report-*.png) to look at.
#include "platform/paint/QPainterSurface.h"
#include "report/PdfFile.h"
#include "report/PrintJob.h"
#include "report/ReportPrinter.h"
#include "tests/report_fixture.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace {

using reportfixture::Language;

// What the program printed, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments)
{
    // Needs the program on the search path. One that can't be started, runs past 60 seconds,
    // crashes or exits with a code other than 0 gives nothing, and what it wrote to standard error
    // is dropped.
    QProcess process;
    process.start(program, arguments);
    // The exit code means something only after a normal exit, so the three checks stay in this
    // order. waitForFinished is also false when the process never started.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The rectangle of everything that is not white.
QRect inkOf(const QImage &image)
{
    // The bounds start inside out, so the first dark pixel sets all four. On a blank image right
    // stays -1, and the result is a null rectangle.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reading the row as QRgb needs 32-bit pixels, so the caller converts to Format_RGB32
        // first.
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // A grey of 200 or less counts as ink. Paler pixels, such as the soft edges of
            // smoothed text, pass for paper.
            if (qGray(row[x]) > 200)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // QRect takes both corners as inside it, so right() and bottom() give back the last inked
    // column and row.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Each page's heading, as pdftotext reads it.
const char *const kEnglishHeadings[6] = {
    "Input Characteristics[Narrow Band](I)", "Input Characteristics[Narrow Band](II)",
    "Steady State Characterictics",          "Start Characteristics",
    "Input Start Characteristics",           "Input & Output Characteristics Test Report",
};
// In page order like the English list: page n is entry n - 1 in both.
const char *const kChineseHeadings[6] = {"输入特性[窄频](一)", "输入特性[窄频](二)", "稳态特性",
                                         "启动特性",           "输入启动特性",       "输入输出特性综合报告"};

// Writes one job to a file in each language, then checks it three ways with the Poppler tools:
// pdfinfo for page count and paper, pdftotext for each page's words, and pdftoppm for where the
// ink falls.
TEST(ReportPdf, SixPagesOfASimulatedBallastReadAsATestReport)
{
    const auto doc = reportfixture::SimulatedBallastDocument(testsupport::binDir());
    // The job is made once, before a language is chosen. The same job gives both reports, so the
    // language takes effect when the pages are drawn.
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
        // A tool that failed becomes an empty text, so the expectations below fail instead of an
        // empty optional being read.
        const QString info = run("pdfinfo", {pdf}).value_or(QString());
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+6\\n"))) << info.toStdString();
        EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();

        // At 72 dpi one pixel is one point. pdftoppm adds the page number to the base name, as in
        // report-en-1.png; it would pad the numbers with zeros from ten pages on.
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
            // Fatal on a mismatch, because the limits below are fractions of this very size.
            ASSERT_EQ(image.size(), QSize(595, 842));
            const QRect ink = inkOf(image);
            // 595 / 12 is 49 in whole numbers, so ink may begin at column 47: two pixels are
            // allowed for rounding and smoothing.
            EXPECT_GE(ink.left(), 595 / 12 - 2);
            // With the next line this puts the first ink in rows 36 to 69, the lower half of the
            // top margin.
            EXPECT_GT(ink.top(), 842 / 24);
            EXPECT_LT(ink.top(), 842 / 12);
            EXPECT_LE(ink.bottom(), 842 * 11 / 12);
            // 842 * 10 / 12 is 701, so the last ink must lie below row 741, and by the check
            // before it no lower than row 771.
            EXPECT_GT(ink.bottom(), 842 * 10 / 12 + 40) << "the footer's five rows";
            EXPECT_GT(ink.right(), 595 * 10 / 12);
            EXPECT_LT(ink.right(), 595 - 5);
        }
    }
}

// Takes the other way to a PDF: QPrinter paints the pages, then FinishPrintedPdf works on the
// closed file. Text and document information are checked as for an export.
TEST(ReportPdf, ThePrintDialogsPdfPrinterGetsTheSamePages)
{
    const auto doc = reportfixture::SimulatedBallastDocument(testsupport::binDir());
    // The 1 here, where the first test passes 0, is what turns the expected heading from Narrow
    // Band to Wide Band.
    const ReportJob job = MakeReportJob(*doc.record, doc.product, 1, doc.cursorIndex);
    const QString pdf = testsupport::outputDir() + "report-printer.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Replaces the resolution that HighResolution chose. It has to be set before painting starts,
    // as QPrinter does not change it afterwards.
    printer.setResolution(kReportResolution);
    Language language(1);
    // {2, 5} is a list of pages and not a range: two pages come out, and page 3's heading must be
    // absent.
    ASSERT_TRUE(PaintReport(printer, job, {2, 5}, QDate(2026, 11, 2)));
    // As the print dialog's printing to a file does once the pages are painted.
    QString reason;
    ASSERT_TRUE(FinishPrintedPdf(pdf, job, &reason)) << reason.toStdString();
    const QString text = run("pdftotext", {pdf, "-"}).value_or("");
    // pdftotext ends each page with a form feed, so their count is the number of pages.
    EXPECT_EQ(text.count(QChar('\f')), 2);
    EXPECT_TRUE(text.contains("Input Characteristics[Wide Band](II)"));
    EXPECT_TRUE(text.contains("Input Start Characteristics"));
    EXPECT_FALSE(text.contains("Steady State Characterictics"));
    // The printer's file gets what an exported one gets.
    const QString info = run("pdfinfo", {pdf}).value_or(QString());
    EXPECT_TRUE(info.contains(QRegularExpression("Subject:\\s+Type: T8-36W  Number: 17\n")))
        << info.toStdString();
    // Just that some author is given: this test sets no station name, so the value depends on
    // where it runs.
    EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+\\S"))) << info.toStdString();
}

// Every character of a text but blanks and line breaks, which text extraction lays out its own way.
std::set<char32_t> charactersOf(const QString &text)
{
    // A set forgets order and repeats, so two texts compare by which characters occur. Going
    // through UCS-4 keeps a surrogate pair as one character, and isSpace also leaves out the
    // full-width blank.
    std::set<char32_t> out;
    for (const char32_t c : text.toUcs4())
        if (!QChar::isSpace(c) && c != U'\f')
            out.insert(c);
    return out;
}

QString namesOf(const std::set<char32_t> &characters)
{
    // For failure messages: the letter A comes out as "A(U+0041) ", which tells apart characters
    // that look alike, such as a radical and its ideograph.
    QString out;
    for (const char32_t c : characters)
        out += QString::fromUcs4(&c, 1) + QStringLiteral("(U+%1) ").arg(uint(c), 4, 16, QChar('0'));
    return out;
}

// Each object the cross-reference table names starts where the table says.
void expectSoundCrossReferences(const QByteArray &pdf)
{
    // The assertions here leave just this function; the calling test goes on after a failure.
    const qsizetype start = pdf.lastIndexOf("startxref");
    ASSERT_GE(start, 0);
    // The 9 skips the word startxref itself. What follows is trimmed and cut at the line end, so
    // "\n1234\n%%EOF" gives 1234.
    const qsizetype xref = pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong();
    // Expects a single classic table whose numbering starts at object 0; the line arithmetic below
    // rests on that.
    ASSERT_TRUE(pdf.mid(xref).startsWith("xref\n0 "));
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int count = lines.value(1).split(' ').value(1).toInt();
    ASSERT_GT(count, 1);
    for (int i = 1; i < count; ++i) {
        const QByteArray entry = lines.value(2 + i);
        // Entries marked f are free and have no object to look for.
        if (!entry.contains(" n"))
            continue;
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(i) + " 0 obj")) << i;
    }
}

// Compares the characters drawn with those pdftotext gets back, in both directions, so that the
// report can be searched. The document information is checked against the same product data.
TEST(ReportPdf, EveryCharacterPrintedExtractsAsItselfInBothLanguages)
{
    MemorySettingsStore store;
    store.writeText("Station", "name", QString::fromUtf8("三号线 Bench 3"));
    // The store is handed over by address and must outlive its use, so the test takes it back at
    // the end.
    setSettingsStore(&store);
    auto doc = reportfixture::SimulatedBallastDocument(testsupport::binDir());
    // These texts hold 高, 长, 工 and 月, whose radical forms share their glyphs. Extraction could
    // return the radical instead, and a search for the name would then miss it.
    doc.product.type = QString::fromUtf8("高频T8长");
    doc.product.manufacturer = QString::fromUtf8("长城电子厂");
    doc.product.inspector = QString::fromUtf8("李工");
    doc.product.checker = QString::fromUtf8("王月");
    doc.product.printNames = 1;
    const ReportJob job = MakeReportJob(*doc.record, doc.product, 0, doc.cursorIndex);
    for (int english : {0, 1}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        Language language(english);
        const QDate day(2026, 11, 2);
        // The reference set: the same pages drawn on a recording surface, which keeps each text as
        // it was passed in.
        std::set<char32_t> drawn;
        for (int page = 1; page <= job.pageCount(); ++page) {
            RecordingSurface dc(reportfixture::kPageWidth, reportfixture::kPageHeight);
            DrawReportPage(dc, job, page, day);
            for (const RecordingSurface::Text &t : dc.texts())
                drawn.merge(charactersOf(t.text));
        }
        const QString pdf =
            testsupport::outputDir() + (english ? "report-text-en.pdf" : "report-text-zh.pdf");
        QString reason;
        ASSERT_TRUE(WriteReportPdf(pdf, job, DefaultReportPageLayout(), day, &reason))
            << reason.toStdString();
        const QString text = run("pdftotext", {pdf, "-"}).value_or(QString());
        const std::set<char32_t> extracted = charactersOf(text);
        std::set<char32_t> missing, foreign;
        // set_difference needs both ranges sorted, which std::set provides.
        std::set_difference(drawn.begin(), drawn.end(), extracted.begin(), extracted.end(),
                            std::inserter(missing, missing.end()));
        std::set_difference(extracted.begin(), extracted.end(), drawn.begin(), drawn.end(),
                            std::inserter(foreign, foreign.end()));
        EXPECT_TRUE(missing.empty()) << "drawn, not extracted: " << namesOf(missing).toStdString();
        EXPECT_TRUE(foreign.empty()) << "extracted, not drawn: " << namesOf(foreign).toStdString();
        // What a search of an archive looks for.
        for (const char *wanted : {"高频T8长", "李工", "王月", "长城电子厂"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(wanted))) << wanted;

        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expectSoundCrossReferences(file.readAll());
        const QString info = run("pdfinfo", {pdf}).value_or(QString());
        const QString title =
            english ? "Electronic Ballast Test Report - 高频T8长" : "电子镇流器性能分析报告 - 高频T8长";
        EXPECT_TRUE(
            info.contains(QRegularExpression("Title:\\s+" + QRegularExpression::escape(title) + "\n")))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+三号线 Bench 3\n"))) << info.toStdString();
        const QString subject = english ? "Type: 高频T8长  Number: 17" : "型号：高频T8长  编号：17";
        EXPECT_TRUE(
            info.contains(QRegularExpression("Subject:\\s+" + QRegularExpression::escape(subject) + "\n")))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("Keywords:\\s+PASS\n"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+6\n"))) << info.toStdString();
    }
    // Without a station name of its own the report names the computer.
    store.values.clear();
    // The job was made while the station had a name, yet the author changes now, so ReportPdfInfo
    // reads the setting at the time of the call.
    EXPECT_EQ(ReportPdfInfo(job).author, QSysInfo::machineHostName());
    // Taken back before the local store is destroyed, so that no later test reads through a
    // dangling pointer.
    setSettingsStore(nullptr);
}

// Gathers characters from the sources, draws them in the report's body font in lines of about 40,
// and checks that they extract as themselves and in the order drawn.
TEST(ReportPdf, EveryCharacterOfTheProgramsTextsExtractsAsItself)
{
    // Every character beyond ASCII that the program's sources and its English resource set hold:
    // the Chinese texts of both kinds, the symbols, the full-width punctuation.
    std::set<char32_t> characters;
    QDirIterator files(QStringLiteral(ORVALT_SOURCE_DIR),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ts")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The match is on the whole path, so directories above the source tree count too.
        if (path.contains("/build") || path.contains("/tests/") || path.contains("/fuzz/") ||
            path.contains("/bench/"))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        // U+FFFD is what fromUtf8 puts for bytes it can't decode, and U+E000 to U+F8FF are private
        // use. Symbols below U+2E80 are not gathered.
        for (const char32_t c : QString::fromUtf8(file.readAll()).toUcs4())
            if (c >= 0x2E80 && c != 0xFFFD && !(c >= 0xE000 && c <= 0xF8FF)) // the CJK planes on
                characters.insert(c);
    }
    // Keeps the test from passing on next to nothing if the directory or the path filter is wrong.
    ASSERT_GT(characters.size(), 300u);
    // The radical forms themselves, which the fonts draw with their ideographs' glyphs.
    characters.insert({U'⾼', U'⼯', U'⽉', U'⻓'});

    const QString pdf = testsupport::outputDir() + "report-characters.pdf";
    QByteArray bytes;
    std::vector<QString> lines;
    {
        // The inner block matters: painter, writer and buffer are destroyed in that order at its
        // end, which completes the PDF in bytes before finish reads it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Set before the painter begins, since width() and height() below count pixels at this
        // resolution.
        writer.setResolution(kReportResolution);
        writer.setPageLayout(DefaultReportPageLayout());
        QPainter painter(&writer);
        QPainterSurface dc(painter, writer.width(), writer.height());
        const ReportFrame frame = MakeReportFrame(writer.width(), writer.height());
        const FontMeasure f = UseFont(dc, frame.body);
        QString line;
        int y = frame.top;
        for (const char32_t c : characters) {
            line += QString::fromUcs4(&c, 1);
            // Collects until the line has 40 UTF-16 units; the last character of the set flushes a
            // shorter line, which would otherwise be lost.
            if (line.size() < 40 && c != *characters.rbegin())
                continue;
            // Checked before drawing, so a line that would cross the bottom of the frame goes to
            // the top of a new page.
            if (y + f.L > frame.bottom) {
                writer.newPage();
                y = frame.top;
            }
            dc.textOut(frame.left, y, line);
            lines.push_back(line);
            y += f.L;
            line.clear();
        }
    }
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(PdfFile::finish(bytes, PdfInfo{}));
    out.close();
    const QString text = run("pdftotext", {pdf, "-"}).value_or(QString());
    const std::set<char32_t> extracted = charactersOf(text);
    std::set<char32_t> missing;
    std::set_difference(characters.begin(), characters.end(), extracted.begin(), extracted.end(),
                        std::inserter(missing, missing.end()));
    // A radical form and its ideograph share one glyph, so only one of them can come back: the
    // ideograph, which is what a search looks for.
    for (const char32_t c : {U'⾼', U'⼯', U'⽉', U'⻓'})
        missing.erase(c);
    EXPECT_TRUE(missing.empty()) << "drawn, not extracted: " << namesOf(missing).toStdString();
    // U+2E80 to U+2FDF are the two blocks of radicals. None may come back, not even the four that
    // were drawn.
    std::set<char32_t> radicals;
    for (const char32_t c : extracted)
        if (c >= 0x2E80 && c <= 0x2FDF)
            radicals.insert(c);
    EXPECT_TRUE(radicals.empty()) << namesOf(radicals).toStdString();
    // Line by line in the order drawn, a radical form read as its ideograph.
    const QString all = QString(text).remove(QRegularExpression("\\s"));
    for (const QString &line : lines) {
        QString expected = line;
        for (QChar &c : expected)
            c = QChar(PdfFile::ideographOf(c.unicode()));
        EXPECT_TRUE(all.contains(expected)) << line.toStdString();
    }
}

// Feeds finish a small hand-made PDF whose parts have known offsets, so the mended maps, stream
// length and table can be checked exactly. Damaged input must come back byte for byte.
TEST(ReportPdf, TextMapsOfRadicalsArePutBackAndTheTableFollows)
{
    // A text map as the toolkit writes one, with a range of consecutive radicals and a list.
    const QByteArray map =
        "/CIDInit /ProcSet findresource begin\nbegincmap\n2 beginbfrange\n"
        "<0000> <0000> <0000>\n<0001> <0003> [<7535> <2F26> <9547>]\n"
        "<0004> <0005> <2F00>\nendbfrange\n1 beginbfchar\n<2F49> <2ED3>\nendbfchar\nendcmap\n";
    QByteArray pdf = "%PDF-1.4\n";
    // Each offset is taken just before its object is appended. The header is 9 bytes, so object
    // 1's entry reads 0000000009.
    const qsizetype first = pdf.size();
    pdf += "1 0 obj\n<<\n/Producer (Qt)\n>>\nendobj\n";
    const qsizetype second = pdf.size();
    // Length counts the map alone, without the line break before endstream.
    pdf += "2 0 obj\n<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map +
           "\nendstream\nendobj\n";
    const qsizetype xref = pdf.size();
    // Entries have a fixed width of 20 bytes with the offset padded to ten digits; object 0 is the
    // head of the free list.
    pdf += "xref\n0 3\n0000000000 65535 f \n" + QByteArray::number(first).rightJustified(10, '0') +
           " 00000 n \n" + QByteArray::number(second).rightJustified(10, '0') +
           " 00000 n \ntrailer\n<<\n/Size 3\n>>\n" + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

    const QByteArray mended = PdfFile::finish(pdf, PdfInfo{"t", "Bench", "T8 17", "PASS"});
    // The mended map and the added information change the sizes, so offsets copied from the input
    // would no longer fit.
    expectSoundCrossReferences(mended);
    // The glyph ids stay (<2F49> is a glyph here), the characters become ideographs, and the
    // range of radicals a list of the ideographs they stand for (⼀ 一, ⼁ 丨).
    EXPECT_TRUE(mended.contains("[<7535> <5B50> <9547>]"));
    // The range stood for 2F00 and 2F01, but 4E00 and 4E28 are not consecutive, so a single start
    // value can't express them.
    EXPECT_TRUE(mended.contains("<0004> <0005> [<4E00> <4E28>]"));
    EXPECT_TRUE(mended.contains("<2F49> <957F>"));
    // Text is written as UTF-16 in hex after the byte order mark FEFF: 0042 is B, 0065 is e.
    EXPECT_TRUE(mended.contains("/Author <FEFF00420065006E00630068>"));
    EXPECT_TRUE(mended.contains("/Keywords <FEFF0050004100530053>"));
    // The 8 skips "/Length " and the 7 skips "stream\n", so data is the stream's first byte. The
    // list put in for <2F00> is 9 bytes longer, so the old length would be wrong.
    const qsizetype length = mended.indexOf("/Length ");
    const qsizetype data = mended.indexOf("stream\n", length) + 7;
    EXPECT_EQ(mended.mid(length + 8, 8).split(' ').value(0).toLongLong(),
              mended.indexOf("\nendstream") - data);

    // Anything else comes back as it was, however damaged.
    for (const QByteArray &other :
         {QByteArray(), QByteArray("%PDF-1.4\nstartxref\n99999\n%%EOF"), pdf.left(pdf.size() / 2),
          QByteArray(pdf).replace("xref\n0 3", "xref\n0 9")})
        EXPECT_EQ(PdfFile::finish(other, PdfInfo{"t", "a", "s", "k"}), other);
}

} // namespace
