// The print pipeline without a printer: the page table, the frame every page shares, the title
// band, the footer and the preparation of a job.
#include "control/ViewState.h"
#include "platform/Language.h"
#include "platform/RecordingSurface.h"
#include "platform/paint/QPainterSurface.h"
#include "report/PrintJob.h"
#include "report/ReportFrame.h"
#include "tests/report_fixture.h"

#include <QFontInfo>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using reportfixture::expectText;
using reportfixture::kPageHeight;
using reportfixture::kPageWidth;
using reportfixture::Language;
using Text = RecordingSurface::Text;

// The baseline product for the footer tests. Its values come back as literal text in their
// expectations ("Type:T8-36W", "Number:17", "Temperature:25deg"), so changing one here means
// changing those too. It is returned by value, so a test can alter its own copy without touching
// another test's. printNames is not set here; the signature tests set it themselves.
ProductRecord product()
{
    ProductRecord p;
    p.type = QStringLiteral("T8-36W");
    p.number = 17;
    p.manufacturer = QStringLiteral("Kestrum");
    p.temperature = QStringLiteral("25");
    p.humidity = QStringLiteral("60");
    p.inspector = QStringLiteral("Li");
    p.checker = QStringLiteral("Wang");
    return p;
}

// The expected numbers follow from integer division: 4960 / 12 = 413 and 7016 / 12 = 584 are the
// left and top margins, and right and bottom are eleven of those twelfths, 11 * 413 = 4543 and 11
// * 584 = 6424. W and H are what lies between: 4543 - 413 = 4130 and 6424 - 584 = 5840.
TEST(ReportFrame, GeometryAndFontsOfAnA4SheetAt600Dpi)
{
    const ReportFrame f = MakeReportFrame(kPageWidth, kPageHeight);
    EXPECT_EQ(f.left, 413);
    EXPECT_EQ(f.top, 584);
    // Eleven times the truncated twelfth, not the page less a twelfth.
    EXPECT_EQ(f.right, 4543);
    EXPECT_EQ(f.bottom, 6424);
    EXPECT_EQ(f.W, 4130);
    EXPECT_EQ(f.H, 5840);
    EXPECT_EQ(f.u, 112);

    // The role is carried along just to name the font in a failure. The body height of 112 equals
    // the unit u checked above.
    const struct {
        const char *role;
        Font font;
        int height, weight;
    } fonts[] = {
        {"title", f.title, 114, 600},     {"footer", f.footer, 86, 600},
        {"body", f.body, 112, 600},       {"body bold", f.bodyBold, 112, 900},
        {"heading", f.heading, 134, 900}, {"small", f.bodySmall, 86, 600},
    };
    for (const auto &c : fonts) {
        EXPECT_EQ(c.font.face, QStringLiteral("Courier New")) << c.role;
        EXPECT_EQ(c.font.height, c.height) << c.role;
        EXPECT_EQ(c.font.weight, c.weight) << c.role;
        // Sized by the characters, not by their cell.
        EXPECT_TRUE(c.font.characterHeight) << c.role;
    }
}

// Checks UseFont against two surfaces: the recording one, whose metrics are a fixed rule and can
// be compared exactly, and a painted one, whose metrics depend on the installed fonts and so are
// compared within a range.
TEST(ReportFrame, LineHeightAndWidthAreTheDevicesOwn)
{
    const ReportFrame f = MakeReportFrame(kPageWidth, kPageHeight);
    // The recording surface's character-height fonts have a cell an eighth taller and an external
    // leading of a sixteenth: the line height counts both.
    RecordingSurface dc(kPageWidth, kPageHeight);
    const FontMeasure body = UseFont(dc, f.body);
    EXPECT_EQ(body.L, 112 + 14 + 7);
    // Three fifths of the height, truncated: 112 * 3 / 5 = 67.2 gives 67. The same rule gives the
    // widths 68 for the title font (114) and 51 for the footer font (86) that the tests below
    // count their columns in.
    EXPECT_EQ(body.m, 67);

    // On a real device the face resolves to the installed metric twin of Courier New.
    QImage image(800, 200, QImage::Format_RGB32);
    QPainterSurface painted(image);
    const FontMeasure measured = UseFont(painted, Font{QStringLiteral("Courier New"), 100, 600, true});
    EXPECT_NEAR(measured.m, 60, 1) << "three fifths of the em, as Courier New";
    // A range, since ascent, descent and leading vary a little between fonts. The recording
    // surface's rule would give 100 + 12 + 6 = 118 for this height, which lies inside it.
    EXPECT_GE(measured.L, 110);
    EXPECT_LE(measured.L, 120);
}

TEST(ReportFrame, TitleBandInEitherLanguage)
{
    for (int english : {0, 1}) {
        // The guard switches the global language and restores it at the end of the iteration, so
        // neither the next pass nor a later test inherits it, even when an ASSERT leaves the test
        // early.
        Language language(english);
        RecordingSurface dc(kPageWidth, kPageHeight);
        DrawTitleBand(dc, MakeReportFrame(kPageWidth, kPageHeight));
        // The title font (114) has a line of 135 and a width of 68.
        const auto texts = dc.texts();
        // An ASSERT rather than an EXPECT, because texts[0] is read below and would be out of
        // bounds on an empty list.
        ASSERT_EQ(texts.size(), 1u);
        if (english)
            expectText(dc, QStringLiteral("Electronic Ballast Test Report"), 413, 584 - 135);
        else
            expectText(dc, QStringLiteral("电子镇流器性能分析报告"), 413 + 4 * 68, 584 - 135);
        EXPECT_EQ(texts[0].font.height, 114);
        const auto lines = dc.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].x1, 413);
        EXPECT_EQ(lines[0].y1, 584);
        EXPECT_EQ(lines[0].x2, 4543);
        EXPECT_EQ(lines[0].y2, 584);
        // The parentheses around the Pen keep the preprocessor from splitting the macro's
        // arguments at the commas inside the braces.
        EXPECT_EQ(lines[0].pen, (Pen{PenStyle::Solid, 3, Rgb{0, 0, 0}}));
        // What the band selected is put back.
        EXPECT_EQ(dc.currentPen(), RecordingSurface::defaultPen());
    }
}

// The footer font (86) has a line of 101 and a width of 51: rows at 5890 + 101 i, columns at
// 617 and 2478.
TEST(ReportFrame, FooterRowsInBothLanguages)
{
    // The two languages differ in layout and not just in wording: English opens with the
    // instrument and has type and number on the third row, while Chinese opens with type and
    // number and has the instrument on the fourth. The columns are 413 + 4 * 51 = 617 and the
    // middle of the frame, 413 + 4130 / 2 = 2478.
    const struct {
        int english;
        std::vector<std::tuple<const char *, int, int>> texts;
    } cases[] = {
        {1,
         {{"Test Instrument:Kestrum Orvalt System", 617, 5890},
          {"Manufacturer:Kestrum", 617, 5991},
          {"Type:T8-36W", 617, 6092},
          {"Number:17", 2478, 6092},
          {"Temperature:25deg", 617, 6193},
          {"Humidity:60%", 2478, 6193},
          {"Operater:", 617, 6294},
          {"Inspector:", 2478, 6294}}},
        {0,
         {{"产品型号:T8-36W", 617, 5890},
          {"产品编号:17", 2478, 5890},
          {"制造厂商:Kestrum", 617, 5991},
          {"环境温度:25℃", 617, 6092},
          {"环境湿度:60%", 2478, 6092},
          {"测试仪器:KestrumOrvalt系统", 617, 6193},
          {"检 定 员:", 617, 6294},
          {"核 验 员:", 2478, 6294}}},
    };
    for (const auto &c : cases) {
        Language language(c.english);
        RecordingSurface dc(kPageWidth, kPageHeight);
        // The date is passed in, so the result does not depend on the day the test runs.
        DrawFooter(dc, MakeReportFrame(kPageWidth, kPageHeight), product(), QDate(2026, 3, 9));
        for (const auto &[text, x, y] : c.texts)
            expectText(dc, QString::fromUtf8(text), x, y);
        const auto lines = dc.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].pen, (Pen{PenStyle::Solid, 2, Rgb{0, 0, 0}}));
        // The rule lies 50 above the first row at 5890, which is half a footer line of 101,
        // truncated.
        EXPECT_EQ(lines[0].y1, 5840);
        EXPECT_EQ(lines[0].y2, 5840);
        EXPECT_EQ(lines[0].x1, 413);
        EXPECT_EQ(lines[0].x2, 4543);
        // The rule comes after the texts.
        const auto &calls = dc.calls();
        // Both indexes end up at the last call of their kind. If no line were drawn, rule would
        // stay 0 and the strict comparison below would fail, so a missing rule cannot pass.
        std::size_t lastText = 0, rule = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].op == RecordingSurface::Op::TextOut)
                lastText = i;
            if (calls[i].op == RecordingSurface::Op::LineTo)
                rule = i;
        }
        EXPECT_GT(rule, lastText);
    }
}

// Positions count in footer characters of 51 from each label's column: a name starts ten
// characters in (617 + 510 = 1127), its date seven further on (1127 + 357 = 1484), and a blank
// date twenty from the label (617 + 1020 = 1637). The second half repeats this from 2478, giving
// 2988, 3345 and 3498.
TEST(ReportFrame, SignatureRowWithNamesOrBlankDates)
{
    const struct {
        const char *what;
        int english;
        int printNames;
        const char *inspector, *checker;
        // The texts after the two labels, in drawing order, with their x (all on row 4).
        std::vector<std::pair<const char *, int>> row;
    } cases[] = {
        {"names and dates",
         1,
         1,
         "Li",
         "Wang",
         {{"Li", 1127}, {"2026-03-09", 1484}, {"Wang", 2988}, {"2026-03-09", 3345}}},
        {"Chinese date form",
         0,
         1,
         "李明",
         "王芳",
         {{"李明", 1127}, {"2026年 03月 09日", 1484}, {"王芳", 2988}, {"2026年 03月 09日", 3345}}},
        // Ten characters reach past the date's place: the date starts one width after them.
        {"long names push their dates",
         1,
         1,
         "Alexandros",
         "Wilhelmina",
         {{"Alexandros", 1127},
          {"2026-03-09", 1127 + 510 + 51},
          {"Wilhelmina", 2988},
          {"2026-03-09", 2988 + 561}}},
        {"no names", 1, 0, "Li", "Wang", {{"y    m    d", 1637}, {"y    m    d", 3498}}},
        {"blank Chinese dates", 0, 0, "李明", "王芳", {{"年    月    日", 1637}, {"年    月    日", 3498}}},
        // Only 1 asks for the names, as the dialog's box shows it; a stored 2 leaves them out.
        {"a stored 2", 1, 2, "Li", "Wang", {{"y    m    d", 1637}, {"y    m    d", 3498}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Language language(c.english);
        ProductRecord p = product();
        p.printNames = c.printNames;
        p.inspector = QString::fromUtf8(c.inspector);
        p.checker = QString::fromUtf8(c.checker);
        RecordingSurface dc(kPageWidth, kPageHeight);
        DrawFooter(dc, MakeReportFrame(kPageWidth, kPageHeight), p, QDate(2026, 3, 9));
        std::vector<std::pair<QString, int>> row;
        // Keeps what follows the labels on the fifth row, 5890 + 4 * 101 = 6294. The labels
        // themselves stand exactly at 617 and 2478, so those two positions are left out. The order
        // of drawing is kept, and the case table relies on it.
        for (const Text &t : dc.texts())
            if (t.y == 6294 && t.x > 617 && t.x != 2478)
                row.emplace_back(t.text, t.x);
        // Stops here on a different count, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(row.size(), c.row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_EQ(row[i].first, QString::fromUtf8(c.row[i].first));
            EXPECT_EQ(row[i].second, c.row[i].second) << c.row[i].first;
        }
    }
}

// A recording surface that measures texts as the printer's fonts do, where a Chinese character
// is two cells wide.
class MeasuredRecording : public RecordingSurface {
public:
    // The surface is a full sheet for positions, but the image is a mere 8 by 8 pixels: it exists
    // to give the painter a device to measure fonts on, and its size has no bearing on the text
    // widths.
    MeasuredRecording()
        : RecordingSurface(kPageWidth, kPageHeight), image(8, 8, QImage::Format_RGB32), real(image)
    {}
    // The font goes to both surfaces, so that the metrics below always belong to the font that the
    // recording notes for a text. The return value is the recording's, which is what callers use
    // to put the earlier font back.
    Font selectFont(const Font &font) override
    {
        real.selectFont(font);
        return RecordingSurface::selectFont(font);
    }
    // Metrics and widths come from the real fonts, while drawing stays with the base class and is
    // recorded as before.
    FontMetrics fontMetrics() const override { return real.fontMetrics(); }
    int textWidth(const QString &text) const override { return real.textWidth(text); }

private:
    // Declared before the surface that is built on it. Members are constructed in this order and
    // destroyed in reverse, so the image outlives its painter surface; swapping the two would hand
    // the surface an image that does not exist yet.
    QImage image;
    QPainterSurface real;
};

// Draws the footer with oversized fields in both scripts, both languages and with or without
// names, then checks two things: that no text runs into its neighbour or past the right margin,
// and that whatever was shortened is still the beginning of the right field. The fonts are
// measured for real, because a fixed width per character would understate Chinese text.
TEST(ReportFrame, LongestFieldsKeepToTheirColumnsWithAnEllipsis)
{
    // The dialog and --product take any length for the type, the manufacturer, the temperature
    // and the humidity, and ten characters for a name.
    ProductRecord latin = product();
    latin.type = QStringLiteral("999999999RSTUVWXYZ").repeated(4);
    // Nine digits, the one long value here that must come through uncut; the last check of the
    // loop looks for it whole.
    latin.number = 999999999;
    latin.manufacturer = QStringLiteral("Manufacturer of Electronic Ballasts ").repeated(3);
    latin.temperature = QStringLiteral("25.5 plus or minus 0.5 ").repeated(3);
    latin.humidity = QStringLiteral("60 plus or minus 5 ").repeated(3);
    latin.inspector = QStringLiteral("WWWWWWWWWW");
    latin.checker = QStringLiteral("MMMMMMMMMM");
    // Starts as a copy, so the long number is shared and just the text fields are replaced.
    ProductRecord chinese = latin;
    chinese.type = QStringLiteral("高频电子镇流器双灯管型").repeated(3);
    chinese.manufacturer = QStringLiteral("长城照明电器有限公司").repeated(5);
    chinese.temperature = QStringLiteral("二十五度左右").repeated(4);
    chinese.humidity = QStringLiteral("百分之六十左右").repeated(4);
    chinese.inspector = QStringLiteral("欧阳李王张赵钱孙周吴");
    chinese.checker = QStringLiteral("司马郑王冯陈褚卫蒋沈");
    const ReportFrame frame = MakeReportFrame(kPageWidth, kPageHeight);
    const QString ellipsis = QStringLiteral("\u2026");
    for (int english : {0, 1}) {
        for (const ProductRecord *p : {&latin, &chinese}) {
            for (int printNames : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << "english " << english << ", " << p->type.left(3).toStdString()
                             << ", printNames " << printNames);
                Language language(english);
                ProductRecord shown = *p;
                // With 0 the signature row holds blank dates, with 1 the names and their dates, so
                // both forms are held to the columns.
                shown.printNames = printNames;
                MeasuredRecording dc;
                DrawFooter(dc, frame, shown, QDate(2026, 11, 2));
                // Groups the texts by their height on the page. A map keyed by y needs no
                // knowledge of the line height, which here depends on the installed font.
                std::map<int, std::vector<std::pair<int, QString>>> rows;
                int clipped = 0;
                for (const Text &t : dc.texts()) {
                    rows[t.y].emplace_back(t.x, t.text);
                    // The bool counts as 0 or 1, so this is the number of texts with an ellipsis.
                    clipped += t.text.contains(ellipsis);
                }
                // Both layouts fill five rows. A text drawn at a slightly different height than
                // its neighbour would open a sixth and escape the overlap check below.
                ASSERT_EQ(rows.size(), 5u);
                for (auto &[y, texts] : rows) {
                    // Sorting by x lets each text be compared with the one to its left, whatever
                    // order the footer drew them in. The end of the row so far starts at the left
                    // margin, so the first text is held to that margin as well.
                    std::sort(texts.begin(), texts.end());
                    int end = frame.left;
                    for (const auto &[x, text] : texts) {
                        // Widths are measured in the selected font, so the footer font is selected
                        // here instead of counting on whatever DrawFooter left behind.
                        dc.selectFont(frame.footer);
                        EXPECT_GE(x, end) << text.toStdString() << " overlaps the text before it";
                        end = x + dc.textWidth(text);
                        EXPECT_LE(end, frame.right) << text.toStdString();
                    }
                }
                // The four long fields are cut, a name only where its date would leave the
                // column; what is cut is the start of its text, its label and unit kept.
                EXPECT_GE(clipped, 4);
                // What each field would read uncut, label included but without its unit. The order
                // must match the list of units below, which is read with the same index.
                const QStringList whole = {
                    (english ? "Type:" : "产品型号:") + p->type,
                    (english ? "Manufacturer:" : "制造厂商:") + p->manufacturer,
                    (english ? "Temperature:" : "环境温度:") + p->temperature,
                    (english ? "Humidity:" : "环境湿度:") + p->humidity,
                    p->inspector,
                    p->checker,
                };
                const QStringList units = {"", "", english ? "deg" : "℃", "%", "", ""};
                for (const Text &t : dc.texts()) {
                    if (!t.text.contains(ellipsis))
                        continue;
                    // A shortened text is explained when some field accounts for it. For
                    // "Humidity:60 pl…%", taking off the unit leaves "Humidity:60 pl…", and taking
                    // off the ellipsis leaves "Humidity:60 pl", which must begin the full humidity
                    // text. More than one character is required before the unit, because a lone
                    // ellipsis would leave an empty string, and every string starts with that.
                    bool explained = false;
                    for (qsizetype i = 0; i < whole.size(); ++i) {
                        const QString cut = t.text.chopped(units[i].size());
                        explained = explained || (t.text.endsWith(ellipsis + units[i]) && cut.size() > 1 &&
                                                  whole[i].startsWith(cut.chopped(1)));
                    }
                    EXPECT_TRUE(explained) << t.text.toStdString();
                }
                EXPECT_TRUE(dc.findText((english ? "Number:" : "产品编号:") + QStringLiteral("999999999"))
                                .has_value());
            }
        }
    }
    // A short field is left whole.
    Language language(1);
    MeasuredRecording dc;
    DrawFooter(dc, frame, product(), QDate(2026, 11, 2));
    EXPECT_TRUE(dc.findText(QStringLiteral("Type:T8-36W")).has_value());
    for (const Text &t : dc.texts())
        EXPECT_FALSE(t.text.contains(ellipsis)) << t.text.toStdString();
}

// Covers a negative number, a large positive one and the smallest int. Printed as unsigned, -5
// would come out as 4294967291 and fail the search.
TEST(ReportFrame, ProductNumberPrintsAsASigned32BitNumber)
{
    Language language(1);
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int, so
    // its negation would have a wider type.
    for (int number : {-5, 2100000000, -2147483647 - 1}) {
        ProductRecord p = product();
        p.number = number;
        RecordingSurface dc(kPageWidth, kPageHeight);
        DrawFooter(dc, MakeReportFrame(kPageWidth, kPageHeight), p, QDate(2026, 3, 9));
        EXPECT_TRUE(dc.findText(QStringLiteral("Number:") + QString::number(number)).has_value()) << number;
    }
}

// Every combination of sections with its pages, as a report prints them.
TEST(ReportPages, CountAndOrderForEveryCombinationOfSections)
{
    // These must equal the names in the report's page table, since the comparison below is by
    // name.
    const std::string in1 = "input (I)", in2 = "input (II)", out = "output", start = "start",
                      instart = "input start", summary = "input and output";
    // Four flags make sixteen combinations, and all of them are listed. The pages keep a fixed
    // order whatever the flags: input, output, start, input start, and the summary last.
    const struct {
        std::uint8_t flags;
        std::vector<std::string> pages;
    } cases[] = {
        {0, {}},
        {SectionStart, {start}},
        {SectionOutput, {out}},
        {SectionInputStart, {instart}},
        {SectionInput, {in1, in2}},
        {SectionStart | SectionOutput, {out, start}},
        {SectionOutput | SectionInputStart, {out, instart}},
        {SectionStart | SectionInputStart, {start, instart}},
        {SectionInput | SectionStart, {in1, in2, start}},
        {SectionInput | SectionInputStart, {in1, in2, instart}},
        {SectionStart | SectionOutput | SectionInputStart, {out, start, instart}},
        {SectionInput | SectionOutput, {in1, in2, out, summary}},
        {SectionInput | SectionStart | SectionInputStart, {in1, in2, start, instart}},
        {SectionInput | SectionStart | SectionOutput, {in1, in2, out, start, summary}},
        {SectionInput | SectionOutput | SectionInputStart, {in1, in2, out, instart, summary}},
        {SectionInput | SectionStart | SectionOutput | SectionInputStart,
         {in1, in2, out, start, instart, summary}},
    };
    for (const auto &c : cases) {
        // The cast makes the trace show a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.flags));
        const int count = ReportPageCount(c.flags);
        EXPECT_EQ(count, static_cast<int>(c.pages.size()));
        const int I = c.flags & SectionInput ? 1 : 0, S = c.flags & SectionStart ? 1 : 0,
                  O = c.flags & SectionOutput ? 1 : 0, IS = c.flags & SectionInputStart ? 1 : 0;
        // The count worked out a second way: input takes two pages, the other sections one, and
        // the summary is added when input and output are both there. With all four that is 2 + 1 +
        // 1 + 1 + 1 = 6.
        EXPECT_EQ(count, 2 * I + S + O + IS + (I && O ? 1 : 0));
        std::vector<std::string> pages;
        for (int page = 1; page <= count; ++page) {
            const ReportBodyRow *row = ReportPageBody(c.flags, page);
            // Ends the test on a null row, which the next line would otherwise dereference.
            ASSERT_NE(row, nullptr) << page;
            pages.emplace_back(row->name);
        }
        EXPECT_EQ(pages, c.pages);
        // Pages count from 1, so 0 and the number after the last both have no body. With no
        // sections these are pages 0 and 1, and the loop above does not run.
        EXPECT_EQ(ReportPageBody(c.flags, 0), nullptr);
        EXPECT_EQ(ReportPageBody(c.flags, count + 1), nullptr);
    }
}

// A record that is empty apart from its section flags, enough for tests about which pages are
// drawn and what surrounds them. The flags are set after the reset so that it cannot overwrite
// them.
std::unique_ptr<TestRecord> recordWith(std::uint8_t flags)
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    r->sectionFlags = flags;
    return r;
}

TEST(ReportPages, APageStartsAfreshAndLeavesTheSurfaceAsItWas)
{
    const auto record = recordWith(SectionOutput | SectionStart);
    const ReportJob job = MakeReportJob(*record, product(), 0, 0);
    RecordingSurface dc(kPageWidth, kPageHeight);
    // What a page before might have left behind.
    const Pen thick{PenStyle::Dash, 7, Rgb{255, 0, 0}};
    dc.selectPen(thick);
    dc.setRasterMode(RasterMode::Mask);
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(Rgb{255, 0, 0});

    // With output and start present, page 2 is the start page.
    DrawReportPage(dc, job, 2, QDate(2026, 3, 9));
    for (const auto &line : dc.lines()) {
        EXPECT_EQ(line.mode, RasterMode::Copy);
        EXPECT_EQ(line.pen.color, (Rgb{0, 0, 0}));
    }
    for (const Text &t : dc.texts()) {
        EXPECT_EQ(t.color, (Rgb{0, 0, 0})) << t.text.toStdString();
        EXPECT_EQ(t.mode, BackgroundMode::Opaque) << t.text.toStdString();
        EXPECT_EQ(t.background, (Rgb{255, 255, 255})) << t.text.toStdString();
    }
    // The pen and raster mode set before the page must be back afterwards, although the page drew
    // in black and in copy mode.
    EXPECT_EQ(dc.currentPen(), thick);
    EXPECT_EQ(dc.currentMode(), RasterMode::Mask);
}

TEST(ReportPages, TitleAndFooterOnEveryPageAndNothingWithoutSections)
{
    Language language(1);
    const auto empty = recordWith(0);
    RecordingSurface blank(kPageWidth, kPageHeight);
    // Page 1 of a job without sections: not even the title band or the footer is drawn.
    DrawReportPage(blank, MakeReportJob(*empty, product(), 0, 0), 1, QDate(2026, 3, 9));
    EXPECT_TRUE(blank.texts().empty());
    EXPECT_TRUE(blank.lines().empty());

    // A page past the table's last still has its band and footer.
    const auto record = recordWith(SectionStart);
    for (int page : {1, 2}) {
        RecordingSurface dc(kPageWidth, kPageHeight);
        DrawReportPage(dc, MakeReportJob(*record, product(), 0, 0), page, QDate(2026, 3, 9));
        EXPECT_TRUE(dc.findText(QStringLiteral("Electronic Ballast Test Report")).has_value()) << page;
        EXPECT_TRUE(dc.findText(QStringLiteral("Type:T8-36W")).has_value()) << page;
    }
}

// Draws each page twice from the same job, without and with the simulated flag, so the second
// drawing can be compared with the first. Input, output and start make five pages: two of input,
// one each of output and start, and the summary.
TEST(ReportPages, EveryPageOfASimulatedJobCarriesTheMarkInItsTitleBand)
{
    const auto record = recordWith(SectionInput | SectionOutput | SectionStart);
    const ReportFrame frame = MakeReportFrame(kPageWidth, kPageHeight);
    for (int english : {1, 0}) {
        Language language(english);
        const QString mark = english ? QStringLiteral("SIMULATED") : QString::fromUtf8("模拟");
        ReportJob job = MakeReportJob(*record, product(), 0, 0);
        for (int page = 1; page <= job.pageCount(); ++page) {
            SCOPED_TRACE(page);
            job.simulated = false;
            RecordingSurface plain(kPageWidth, kPageHeight);
            DrawReportPage(plain, job, page, QDate(2026, 3, 9));
            EXPECT_FALSE(plain.findText(mark).has_value());

            job.simulated = true;
            RecordingSurface dc(kPageWidth, kPageHeight);
            DrawReportPage(dc, job, page, QDate(2026, 3, 9));
            const auto text = dc.findText(mark);
            ASSERT_TRUE(text.has_value());
            // In a box over the heavy rule, inside the right margin, in the heading's weight.
            const auto box =
                std::find_if(dc.calls().begin(), dc.calls().end(), [](const RecordingSurface::Call &c) {
                    return c.op == RecordingSurface::Op::Rectangle;
                });
            ASSERT_NE(box, dc.calls().end());
            EXPECT_LT(box->y2, frame.top);
            EXPECT_GT(box->y, 0);
            EXPECT_EQ(box->x2, frame.right);
            EXPECT_GT(text->x, box->x);
            EXPECT_LE(text->x + dc.textWidth(mark), box->x2);
            EXPECT_GT(text->y, box->y);
            EXPECT_EQ(text->font.weight, frame.heading.weight);
            // Everything else of the page is as without the mark.
            EXPECT_EQ(dc.texts().size(), plain.texts().size() + 1);
        }
    }
}

// The window's side of a print job, scripted: what it was asked, in which order.
struct ScriptedPrintHost : PrintHost {
    explicit ScriptedPrintHost(ViewState &state) : state(state) {}
    void editProductRecord() override
    {
        calls.push_back("product record");
        state.product.number = 42;
    }
    bool preparePrinting(int pageCount) override
    {
        // The page count is part of the entry, so comparing the list checks the order of the calls
        // and the number handed to the dialog together.
        calls.push_back("prepare " + std::to_string(pageCount));
        // A repeat test that slipped in while the dialog was open is what the report shows.
        state.record.Vrms = 230.0f;
        state.cursorIndex = 77;
        return accept;
    }
    ViewState &state;
    // The dialog's answer; false stands for a cancelled one.
    bool accept = true;
    std::vector<std::string> calls;
};

// The host sets number 42 in the first callback, and Vrms 230 and cursor 77 in the second. Finding
// all three in the job shows that it is put together after the dialog returns and not when
// printing is asked for. Input and output give four pages: two, one and the summary.
TEST(PrintPipeline, TheProductRecordFirstThenThePagesThenTheDialog)
{
    auto state = std::make_unique<ViewState>();
    state->record.sectionFlags = SectionInput | SectionOutput;
    state->wideBand = 1;
    ScriptedPrintHost host(*state);
    const std::optional<ReportJob> job = OnPreparePrinting(*state, host);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"product record", "prepare 4"}));
    EXPECT_EQ(job->pageCount(), 4);
    EXPECT_EQ(job->product.number, 42);
    EXPECT_EQ(job->record->Vrms, 230.0f);
    EXPECT_EQ(job->cursorIndex, 77);
    EXPECT_EQ(job->wideBand, 1);

    // The job is a copy: what happens to the view afterwards does not reach the pages.
    state->record.Vrms = 1.0f;
    state->record.sectionFlags = 0;
    EXPECT_EQ(job->record->Vrms, 230.0f);
    EXPECT_EQ(job->pageCount(), 4);
}

// Two ways to get no job. A cancelled dialog is reached and asked with its one page; a record
// without sections never reaches the dialog, yet the product record is still edited first.
TEST(PrintPipeline, CancelledOrEmptyJobsEndAfterTheProductRecord)
{
    auto state = std::make_unique<ViewState>();
    state->record.sectionFlags = SectionStart;
    ScriptedPrintHost host(*state);
    host.accept = false;
    EXPECT_FALSE(OnPreparePrinting(*state, host).has_value());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"product record", "prepare 1"}));
    // What was changed in the product record dialog stays.
    EXPECT_EQ(state->product.number, 42);

    state->record.sectionFlags = 0;
    // Cleared so that the next comparison sees the second run alone. The host would still refuse,
    // but the missing "prepare" entry shows that the run ended before asking it.
    host.calls.clear();
    EXPECT_FALSE(OnPreparePrinting(*state, host).has_value());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"product record"}));
}

} // namespace
