/*
 * Draws the harmonics page from a record with known figures into recording areas, then compares
 * the recorded texts and lines with values worked out by hand. Area 149 holds the header of eight
 * red texts, area 148 the black spectrum table with orders 0 to 19 in its left half and 20 to 39
 * in its right. Language and THD method are globals, set by scope guards where a test depends on
 * them; wide band and per-watt display are passed to each draw. The last test renders simulated
 * ballasts to pictures instead and looks only for colours.
 */
#include "analysis/ThdMethod.h"
#include "control/DisplayPage.h"
#include "pages/HarmonicsPage.h"
#include "platform/Language.h"
#include "platform/RecordingSurface.h"
#include "platform/ui/Canvas.h"
#include "tests/pages_fixture.h"
#include "tests/pages_rendering.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pagesfixture::colours;
using pagesfixture::Language;
using pagesfixture::Method;

using Text = RecordingSurface::Text;
using Line = RecordingSurface::Line;

// The record every expectation below is worked out from.
std::unique_ptr<TestRecord> fixedRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    pagesfixture::SetFixedInputFigures(*r);
    // Order n is stored at index n + 1, so this is order 39, the last table row: 0.006 / 0.3 = 2.0
    // % and 0.006 / √2 = 0.004 A. It is small enough to leave the THD figures of the fixture
    // unchanged at one decimal.
    r->inputCurrentHarmonics[40] = 0.006f;
    return r;
}

// The base constructor sizes the areas for the language running at that moment, so a test that
// needs a given language has to set it before making a Page.
struct Page : pagesfixture::RecordedPage {
    Page() : RecordedPage(PageHarmonics) {}
};

// Carries no colour, unlike the fixture's type of the same name, because the texts compared in one
// call share a single colour.
struct ExpectedText {
    int x, y;
    const char *text;
};

// Compares in drawing order, so a page that draws the right texts in another sequence fails too.
void expectTexts(const std::vector<Text> &got, const std::vector<ExpectedText> &want, Rgb color)
{
    // Stops before the loop can index past a shorter list. A fatal assertion leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(got[i].text, QString::fromUtf8(want[i].text));
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].color, color);
        EXPECT_EQ(got[i].mode, BackgroundMode::Transparent);
    }
}

// The table window's client is 766 × 434: rows of 19.73 pixels, columns of 76.6.
const Text *cellAt(const std::vector<Text> &texts, int x, int y)
{
    // The corner has to match to the pixel, and the first text drawn there wins. The pointer
    // refers into the caller's vector, so that vector must outlive it and stay unchanged.
    for (const Text &t : texts)
        if (t.x == x && t.y == y)
            return &t;
    // Null means that nothing was drawn at this corner, which one test uses to show that a column
    // is absent.
    return nullptr;
}

} // namespace

// The crest factors are 311.8 / 220.5 = 1.41 and 0.5 / 0.1234 = 4.05. The wide band makes the
// current √(0.1234² + 0.05²) = 0.133 A, which lowers the power factor from 26.75 / (220.5 ×
// 0.1234) = 0.983 to 0.911. In the narrow band the current harmonics add up to √(0.15² + 0.09² +
// 0.03²) = 0.1775: IEC divides by the fundamental 0.3 for 59.2 %, CSA by √(0.3² + 0.1775²) =
// 0.3486 for 50.9 %.
TEST(HarmonicsPage, HeaderInBothLanguagesMethodsAndBands)
{
    const auto r = fixedRecord();
    struct Case {
        int english, wideBand;
        const char *method;
        std::vector<ExpectedText> texts;
    };
    // Positions from the table's width 766: 0, 208, 383 and 574 (English) or 612 (Chinese). The
    // crest factors use the narrow-band current; with the wide band the current is 0.133 A.
    const Case cases[] = {
        {1,
         0,
         "IEC",
         {{0, 0, "Vrms:220.5(V)"},
          {208, 0, "Vcf: 1.41"},
          {383, 0, "Vthd:  2.2%  (IEC) "},
          {574, 0, "Power:26.75(W)"},
          {0, 20, "Arms:0.123(A)"},
          {208, 20, "Acf: 4.05"},
          {383, 20, "Athd: 59.2%  (IEC)"},
          {574, 20, "PF:0.983"}}},
        {1,
         1,
         "CSA",
         {{0, 0, "Vrms:220.5(V)"},
          {208, 0, "Vcf: 1.41"},
          {383, 0, "Vthd:  2.2%  (CSA) "},
          {574, 0, "Power:26.75(W)"},
          {0, 20, "Arms:0.133(A)"},
          {208, 20, "Acf: 4.05"},
          {383, 20, "Athd: 52.9%  (CSA)"},
          {574, 20, "PF:0.911"}}},
        {0,
         0,
         "CSA",
         {{0, 0, "电压真有效值：220.5(V)"},
          {208, 0, "电压波峰比： 1.41"},
          {383, 0, "电压总谐波：  2.2%  (CSA)"},
          {612, 0, "功      率：26.75(W)"},
          {0, 20, "电流真有效值：0.123(A)"},
          {208, 20, "电流波峰比： 4.05"},
          {383, 20, "电流总谐波： 50.9%  (CSA)"},
          {612, 20, "功率因数：0.983"}}},
        {0,
         1,
         "IEC",
         {{0, 0, "电压真有效值：220.5(V)"},
          {208, 0, "电压波峰比： 1.41"},
          {383, 0, "电压总谐波：  2.2%  (IEC) "},
          {612, 0, "功      率：26.75(W)"},
          {0, 20, "电流真有效值：0.133(A)"},
          {208, 20, "电流波峰比： 4.05"},
          {383, 20, "电流总谐波： 61.5%  (IEC)"},
          {612, 20, "功率因数：0.911"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " english " + std::to_string(c.english) + " wide " +
                     std::to_string(c.wideBand));
        // Both guards precede the page and end with each pass, so one case's settings don't leak
        // into the next.
        Language lang(c.english);
        Method method(c.method);
        Page page;
        page.draw(*r, c.wideBand);
        auto texts = page.texts(149);
        for (const Text &t : texts)
            EXPECT_EQ(t.mode, BackgroundMode::Transparent);
        // With the wide band a blue "*" follows at the table's right edge less 10.
        ASSERT_EQ(texts.size(), c.texts.size() + c.wideBand);
        // The marker is checked and taken off first, because the comparison below expects one
        // colour for the whole list and exactly eight texts.
        if (c.wideBand) {
            EXPECT_EQ(texts.back().text, QStringLiteral("*"));
            EXPECT_EQ(texts.back().x, 756);
            EXPECT_EQ(texts.back().y, 20);
            EXPECT_EQ(texts.back().color, kBlue);
            texts.pop_back();
        }
        expectTexts(texts, c.texts, kRed);
    }
}

// The power stays at 26.75 W, so the power factor would be a division by zero if the page didn't
// show 0 for it. The current above 5 kHz is cleared as well, since the wide band would otherwise
// still give 0.05 A.
TEST(HarmonicsPage, HeaderOfAnEmptyMeasurementShowsZeroRatios)
{
    Language lang(1);
    auto r = fixedRecord();
    r->Vrms = 0.0f;
    r->Arms = 0.0f;
    r->Armshf = 0.0f;
    Page page;
    page.draw(*r, 1);
    const auto texts = page.texts(149);
    // Eight header texts and the wide band's marker. The indices below follow the drawing order: 1
    // and 5 are the crest factors, 7 the power factor.
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[1].text, QStringLiteral("Vcf: 0.00"));
    EXPECT_EQ(texts[5].text, QStringLiteral("Acf: 0.00"));
    EXPECT_EQ(texts[7].text, QStringLiteral("PF:0.000"));
}

TEST(HarmonicsPage, RulesWithAndWithoutPerWatt)
{
    const auto r = fixedRecord();
    for (int showMAW : {0, 1}) {
        SCOPED_TRACE(showMAW);
        Page page;
        page.draw(*r, 0, showMAW);
        const auto lines = page.dc(148).lines();
        // The middle divider, three pixels wide, over the whole height.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].pen, (Pen{PenStyle::Solid, 3, kBlack}));
        EXPECT_EQ(lines[0].x1, 383);
        EXPECT_EQ(lines[0].x2, 383);
        EXPECT_EQ(lines[0].y1, 0);
        EXPECT_EQ(lines[0].y2, 434);

        // Rules across the full width are collected apart from the rest. Order is checked within
        // each group, but not between the two.
        std::vector<int> rows;
        std::vector<std::vector<int>> others;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const Line &l = lines[i];
            EXPECT_EQ(l.pen, (Pen{PenStyle::Solid, 1, kBlack})) << i;
            if (l.y1 == l.y2 && l.x1 == 0 && l.x2 == 766)
                rows.push_back(l.y1);
            else
                others.push_back({l.x1, l.y1, l.x2, l.y2});
        }
        // Row r starts at trunc(r × 434 / 22), here for r = 2 to 21: 2 × 19.73 gives 39 and 21 ×
        // 19.73 gives 414. Row 1, at 19, is missing because that rule is broken at the order
        // columns, whose heading spans both heading rows.
        EXPECT_EQ(rows, (std::vector<int>{39,  59,  78,  98,  118, 138, 157, 177, 197, 217,
                                          236, 256, 276, 295, 315, 335, 355, 374, 394, 414}));
        // Under the spectrum headings, the full-height column rules and those below the headings;
        // the per-watt figure has no rule between the two current columns of a half.
        std::vector<std::vector<int>> want = {{76, 19, 383, 19}, {459, 19, 766, 19}};
        for (int x : {76, 229})
            want.push_back({x, 0, x, 434});
        want.push_back({153, 19, 153, 434});
        if (!showMAW)
            want.push_back({306, 19, 306, 434});
        for (int x : {459, 612})
            want.push_back({x, 0, x, 434});
        want.push_back({536, 19, 536, 434});
        if (!showMAW)
            want.push_back({689, 19, 689, 434});
        EXPECT_EQ(others, want);
        // The page has to put the original pen back after drawing with its own.
        EXPECT_EQ(page.dc(148).currentPen(), RecordingSurface::defaultPen());
    }
}

// Each half has seven headings, or six per watt, where a single heading replaces the two for the
// current columns.
TEST(HarmonicsPage, HeadingsInBothLanguagesWithAndWithoutPerWatt)
{
    const auto r = fixedRecord();
    struct Case {
        int english, showMAW;
        std::vector<ExpectedText> left;
    };
    // The left half's headings; the right half's stand 383 pixels (five columns) further right.
    const Case cases[] = {
        {1,
         0,
         {{29, 10, "K"},
          {109, 1, "Volt.Spec."},
          {263, 1, "Curr.Spec"},
          {87, 20, "relat."},
          {164, 20, "Vrmsk"},
          {240, 20, "relat."},
          {317, 20, "Armsk"}}},
        {1,
         1,
         {{29, 10, "K"},
          {109, 1, "Volt.Spec."},
          {263, 1, "Curr.Spec"},
          {87, 20, "relat."},
          {164, 20, "Vrmsk"},
          {240, 20, "   mA/W"}}},
        {0,
         0,
         {{5, 10, "谐波次数"},
          {119, 1, "电压频谱"},
          {273, 1, "电流频谱"},
          {81, 20, "相对含量"},
          {158, 20, "绝对含量"},
          {234, 20, "相对含量"},
          {311, 20, "绝对含量"}}},
        {0,
         1,
         {{5, 10, "谐波次数"},
          {119, 1, "电压频谱"},
          {273, 1, "电流频谱"},
          {81, 20, "相对含量"},
          {158, 20, "绝对含量"},
          {234, 20, "每瓦谐波电流mA/W"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("english " + std::to_string(c.english) + " per watt " + std::to_string(c.showMAW));
        Language lang(c.english);
        Page page;
        page.draw(*r, 0, c.showMAW);
        const auto texts = page.texts(148);
        std::vector<ExpectedText> want = c.left;
        // Five columns of 76.6 are exactly 383 pixels, so truncation falls the same way in both
        // halves and one offset fits every heading.
        for (const ExpectedText &t : c.left)
            want.push_back({t.x + 383, t.y, t.text});
        // The headings are drawn before the cells, so they form the start of the list. The strict
        // comparison also keeps the range below within the vector and requires that cells follow.
        ASSERT_GT(texts.size(), want.size());
        expectTexts(
            std::vector<Text>(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(want.size())), want,
            kBlack);
        // Every table text is in the table's own font: semi-bold Courier New of character height
        // trunc(434 / 22) - 4.
        for (const Text &t : texts)
            EXPECT_EQ(t.font, (Font{QStringLiteral("Courier New"), 15, 600, true})) << t.text.toStdString();
    }
}

// Relative values are amplitude over fundamental and absolute ones amplitude / √2: order 3 gives
// 6.236 / 311.8 = 2.0 % and 6.236 / √2 = 4.4 V. Per watt, the rms current is divided by the power:
// 0.3 / √2 = 0.212 A over 26.75 W is 7.93 mA/W.
TEST(HarmonicsPage, DataColumnsWithTheirFormats)
{
    const auto r = fixedRecord();
    struct Cell {
        int x, y;
        const char *text;
    };
    struct Case {
        const char *what;
        int showMAW;
        std::vector<Cell> cells;
        // All texts of the table: the headings of both halves, then for each of the 40 orders five
        // cells, or four when one per-watt cell replaces the two current cells.
        std::size_t count;
    };
    // Rows at trunc(r × 19.73) + 1: order 0 at 40, order 1 at 60, order 3 at 99, order 19 and 39 at
    // 415; the right half starts at column 5.
    const Case cases[] = {
        {"relative and rms",
         0,
         {{22, 40, " 0"},
          {84, 40, "  0.2%"},
          {160, 40, "  0.4"},
          {237, 40, "  0.0%"},
          {321, 40, "0.000"},
          {22, 60, " 1"},
          {84, 60, "100.0%"},
          {160, 60, "220.5"},
          {237, 60, "100.0%"},
          {321, 60, "0.212"},
          {84, 99, "  2.0%"},
          {160, 99, "  4.4"},
          {237, 99, " 50.0%"},
          {321, 99, "0.106"},
          {405, 415, "39"},
          {467, 415, "  0.0%"},
          {620, 415, "  2.0%"},
          {704, 415, "0.004"}},
         14 + 40 * 5},
        {"per watt",
         1,
         {{237, 60, "   7.93"}, {237, 99, "   3.97"}, {237, 40, "   0.00"}, {620, 415, "   0.16"}},
         12 + 40 * 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Language lang(1);
        Page page;
        page.draw(*r, 0, c.showMAW);
        const auto texts = page.texts(148);
        EXPECT_EQ(texts.size(), c.count);
        for (const Cell &cell : c.cells) {
            const Text *t = cellAt(texts, cell.x, cell.y);
            ASSERT_NE(t, nullptr) << cell.text;
            EXPECT_EQ(t->text, QString::fromUtf8(cell.text));
            EXPECT_EQ(t->color, kBlack);
        }
        // No cell stands under the per-watt figure's second column.
        EXPECT_EQ(cellAt(texts, 321, 60) != nullptr, !c.showMAW);
    }
}

// Both divisors of the table are zero here. The other harmonics keep their amplitudes, so the
// fallback shows in the cells: 6.236 becomes 623.6 % and 0.15 becomes 15.0 %.
TEST(HarmonicsPage, ZeroFundamentalAndZeroPower)
{
    Language lang(1);
    auto r = fixedRecord();
    r->inputVoltageHarmonics[2] = 0.0f;
    r->inputCurrentHarmonics[2] = 0.0f;
    r->Power = 0.0f;
    Page page;
    page.draw(*r, 0, 0);
    auto texts = page.texts(148);
    // Without a fundamental the relative columns show the raw amplitudes × 100.
    EXPECT_EQ(cellAt(texts, 84, 99)->text, QStringLiteral("623.6%"));
    EXPECT_EQ(cellAt(texts, 237, 99)->text, QStringLiteral(" 15.0%"));
    EXPECT_EQ(cellAt(texts, 84, 60)->text, QStringLiteral("  0.0%"));

    Page perWatt;
    perWatt.draw(*r, 0, 1);
    texts = perWatt.texts(148);
    int cells = 0;
    for (const Text &t : texts)
        if (t.x == 237 || t.x == 620) {
            // Headings stand at y 20 or above and data starts at 40, so only data cells are
            // counted.
            if (t.y > 20) {
                ++cells;
                EXPECT_EQ(t.text, QStringLiteral("   0.00")) << t.y;
            }
        }
    // Twenty orders in each half. Without this count the loop would also pass if no per-watt cell
    // had been found.
    EXPECT_EQ(cells, 40);
}

// The pages are made before either method is set, which works because the method matters only
// while drawing. The recorded texts remain after the guards have restored it.
TEST(HarmonicsPage, OnlyTheThdFiguresFollowTheMethod)
{
    const auto r = fixedRecord();
    Language lang(1);
    Page iec, csa;
    {
        Method m("IEC");
        iec.draw(*r);
    }
    {
        Method m("CSA");
        csa.draw(*r);
    }
    const auto a = iec.texts(149), b = csa.texts(149);
    ASSERT_EQ(a.size(), b.size());
    // Texts 2 and 6 are the voltage and current THD. The voltage figure is 2.2 % by both methods,
    // so that text differs only in its method tag, while the current goes from 59.2 % to 50.9 %.
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].text == b[i].text, i != 2 && i != 6) << i;
    const auto ta = iec.texts(148), tb = csa.texts(148);
    ASSERT_EQ(ta.size(), tb.size());
    for (std::size_t i = 0; i < ta.size(); ++i)
        EXPECT_EQ(ta[i].text, tb[i].text);
}

TEST(HarmonicsPage, RenderingOfSimulatedBallasts)
{
    // Plain, and with the per-watt columns and the wide band's marker.
    for (int options : {0, 1}) {
        pagesfixture::RenderSimulatedBallasts(
            PageHarmonics,
            options ? QStringLiteral("harmonics_page_per_watt") : QStringLiteral("harmonics_page"),
            SectionInput,
            [options](pagesfixture::ShownPage &shown, BallastKind, const QString &) {
                // Pure red comes from the header texts and pure blue from the wide band's marker,
                // so blue must be present exactly when the option is on.
                const QImage header = shown.view.canvas(149)->image();
                EXPECT_TRUE(pagesfixture::HasColor(header, QColor(255, 0, 0)));
                EXPECT_EQ(pagesfixture::HasColor(header, QColor(0, 0, 255)), options == 1);
                EXPECT_TRUE(pagesfixture::HasColor(shown.view.canvas(148)->image(), QColor(0, 0, 0)));
            },
            options, options);
    }
}
