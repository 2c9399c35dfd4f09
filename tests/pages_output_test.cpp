/*
 * Checks the output page as drawn onto recording surfaces, down to exact texts and line ends, and
 * then as real pixels. All tests but the last fill a TestRecord, draw a Page from it and read the
 * result back by area number: channel k has its plot in area 101 + k and its text in area 105 + k.
 * The record must be complete before draw, since later changes to it don't reach what was
 * recorded. Tests that compare texts set the language first. The last test hands a check to the
 * shared rendering helper and looks at colours in the shown view.
 */
#include "control/DisplayPage.h"
#include "platform/RecordingSurface.h"
#include "platform/ui/Canvas.h"
#include "tests/pages_fixture.h"
#include "tests/pages_rendering.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace pagesfixture::colours;

using pagesfixture::ExpectTexts;
using pagesfixture::Language;

// The record the exact texts below are worked out from.
std::unique_ptr<TestRecord> fixedRecord()
{
    // The reset comes before the assignments so that it can't undo them, and it covers the fields
    // not listed here. The full-wave crest factors have no value here because the page divides
    // peak by rms: 141.3 / 98.6 gives the 1.43 of the texts. The high-frequency crest factors,
    // such as Vlcfhf, are printed as stored.
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    r->Vlrms = 98.6f;
    r->Vlp = 141.3f;
    r->Vlrmshf = 99.1f;
    r->Vlcfhf = 1.41f;
    r->Afrms = 0.412f;
    r->Afp = 0.598f;
    r->Afrmshf = 0.405f;
    r->Afcfhf = 1.47f;
    r->Alrms = 0.301f;
    r->Alp = 0.432f;
    r->Alrmshf = 0.297f;
    r->Alcfhf = 1.45f;
    r->Akrms = 0.506f;
    r->Akp = 0.731f;
    r->Akrmshf = 0.499f;
    r->Akcfhf = 1.46f;
    r->Pout = 32.4f;
    r->oscFreq = 43.27f;
    r->sectionFlags = SectionOutput;
    return r;
}

// Fixes the recorded page to PageOutput. After one draw, texts(area) gives the texts of an area
// and dc(area).lines() the lines of a plot, both in drawing order.
struct Page : pagesfixture::RecordedPage {
    Page() : RecordedPage(PageOutput) {}
};

// The windows of the four channels in plot order.
struct ChannelWindows {
    // Borrowed pointers into the record's own arrays, valid only as long as that record lives. The
    // tests write 300 samples through each.
    std::int32_t *a, *b;
};
ChannelWindows windowsOf(TestRecord &r, int channel)
{
    // Channels 0 to 3 follow plot areas 101 to 104. Any number other than 0, 1 and 2 yields the
    // cathode windows, so a further channel would need a case of its own.
    switch (channel) {
    case 0: return {r.lampVoltageWaveA, r.lampVoltageWaveB};
    case 1: return {r.filamentCurrentWaveA, r.filamentCurrentWaveB};
    case 2: return {r.lampCurrentWaveA, r.lampCurrentWaveB};
    default: return {r.cathodeCurrentWaveA, r.cathodeCurrentWaveB};
    }
}

} // namespace

TEST(OutputPage, TextAreasInEnglish)
{
    const auto r = fixedRecord();
    Language lang(1);
    Page page;
    page.draw(*r);
    // The blanks belong to the compared texts. Values are filled up on the right to five places,
    // so 98.6 and 1.43 are followed by a blank and 141.3 is not.
    ExpectTexts(page.texts(105),
                {{2, 2, "Lamp Voltage", kRed},
                 {2, 24, "Vlrms: 98.6 (V)       Vlp: 141.3(V) ", kRed},
                 {2, 46, "Vlcf: 1.43 ", kRed},
                 {2, 68, "Vlrmshf: 99.1 (V)     Vlcfhf: 1.41 ", kRed}},
                "105");
    ExpectTexts(page.texts(106),
                {{2, 2, "Filament Current", kGreen},
                 {2, 24, "Afrms: 0.412(A)       Afp: 0.598(A) ", kGreen},
                 {2, 46, "Afcf: 1.45 ", kGreen},
                 {2, 68, "Afrmshf: 0.405(A)     Afcfhf: 1.47 ", kGreen}},
                "106");
    // Rows in areas 107 and 108 are 19 pixels apart instead of 22: 2, 21, 40, 59, 78, 97. The
    // white figure takes the sixth row; in English row 78 stays empty because the high-frequency
    // values need one line only.
    ExpectTexts(page.texts(107),
                {{2, 2, "Lamp Current", kBlue},
                 {2, 21, "Alrms: 0.301(A)       Alp: 0.432(A) ", kBlue},
                 {2, 40, "Alcf: 1.44 ", kBlue},
                 {2, 59, "Alrmshf: 0.297(A)     Alcfhf: 1.45 ", kBlue},
                 {2, 97, "Power: 32.4 (W)", kWhite}},
                "107");
    ExpectTexts(page.texts(108),
                {{2, 2, "Cathode Current", kPurple},
                 {2, 21, "Akrms: 0.506(A)       Akp: 0.731(A) ", kPurple},
                 {2, 40, "Akcf: 1.44 ", kPurple},
                 {2, 59, "Akrmshf: 0.499(A)     Akcfhf: 1.46 ", kPurple},
                 {2, 97, "Freq: 43.27(kHz)", kWhite}},
                "108");
}

TEST(OutputPage, TextAreasInChineseGiveTheHighFrequencyWaveALineOfItsOwn)
{
    const auto r = fixedRecord();
    Language lang(0);
    Page page;
    page.draw(*r);
    // The title of the high-frequency wave takes row 68 and pushes its values one step down to 90.
    // In areas 107 and 108 the same two lines stand at 59 and 78, which still leaves 97 for the
    // white figure.
    ExpectTexts(page.texts(105),
                {{2, 2, "灯管电压", kRed},
                 {2, 24, "真有效值：98.6 (V)    峰值：141.3(V) ", kRed},
                 {2, 46, "波峰系数：1.43 ", kRed},
                 {2, 68, "单个最大高频波", kRed},
                 {2, 90, "真有效值：99.1 (V)    波峰系数：1.41 ", kRed}},
                "105");
    ExpectTexts(page.texts(106),
                {{2, 2, "灯丝电流", kGreen},
                 {2, 24, "真有效值：0.412(A)    峰值：0.598(A) ", kGreen},
                 {2, 46, "波峰系数：1.45 ", kGreen},
                 {2, 68, "单个最大高频波", kGreen},
                 {2, 90, "真有效值：0.405(A)    波峰系数：1.47 ", kGreen}},
                "106");
    ExpectTexts(page.texts(107),
                {{2, 2, "灯管电流", kBlue},
                 {2, 21, "真有效值：0.301(A)    峰值：0.432(A) ", kBlue},
                 {2, 40, "波峰系数：1.44 ", kBlue},
                 {2, 59, "单个最大高频波", kBlue},
                 {2, 78, "真有效值：0.297(A)    波峰系数：1.45 ", kBlue},
                 {2, 97, "输出功率：32.4 (W)", kWhite}},
                "107");
    ExpectTexts(page.texts(108),
                {{2, 2, "导入阴极电流", kPurple},
                 {2, 21, "真有效值：0.506(A)    峰值：0.731(A) ", kPurple},
                 {2, 40, "波峰系数：1.44 ", kPurple},
                 {2, 59, "单个最大高频波", kPurple},
                 {2, 78, "真有效值：0.499(A)    波峰系数：1.46 ", kPurple},
                 {2, 97, "振荡频率：43.27(kHz)", kWhite}},
                "108");
}

TEST(OutputPage, EachChannelsOwnPlaceholderForAZeroRms)
{
    struct Case {
        int area;
        // A pointer to member lets one loop set a different field to zero for each channel.
        float TestRecord::*rms;
        const char *english, *chinese;
        int y;
    };
    const Case cases[] = {
        {105, &TestRecord::Vlrms, "Vlcf: *****", "波峰系数：*****", 46},
        {106, &TestRecord::Afrms, "Afcf *****", "波峰系数：*****", 46},
        {107, &TestRecord::Alrms, "Alcf:  ***** ", "波峰系数：***** ", 40},
        {108, &TestRecord::Akrms, "Akcf *****", "波峰系数：*****", 40},
    };
    for (const Case &c : cases) {
        for (int english : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.area) + " " + std::to_string(english));
            // A fresh record for each pass keeps the zero of one case out of the next.
            auto r = fixedRecord();
            (*r).*c.rms = 0.0f;
            Language lang(english);
            Page page;
            page.draw(*r);
            const auto texts = page.texts(c.area);
            // Stops here if the crest factor line is missing, before it is indexed below. The
            // order is title, rms and peak, crest factor, so it has index 2.
            ASSERT_GE(texts.size(), 3u);
            EXPECT_EQ(texts[2].text, QString::fromUtf8(english ? c.english : c.chinese));
            EXPECT_EQ(texts[2].y, c.y);
            // The other channels keep their crest factors.
            for (int other : {105, 106, 107, 108})
                if (other != c.area) {
                    EXPECT_FALSE(page.texts(other)[2].text.contains(QLatin1Char('*'))) << other;
                }
        }
    }
    // A tiny rms value is no placeholder: it is divided.
    auto r = fixedRecord();
    // The comparison with zero is exact, without a tolerance: 141.3 / 1.0e-6 prints as
    // 141300000.00. That is wider than five places, so no blank follows.
    r->Vlrms = 1.0e-6f;
    Language lang(1);
    Page page;
    page.draw(*r);
    EXPECT_EQ(page.texts(105)[2].text, QStringLiteral("Vlcf: 141300000.00"));
}

TEST(OutputPage, PlotsScaleEachChannelWithItsFloorPenAndPairing)
{
    struct Case {
        int channel, area;
        std::int32_t peak;
        Rgb color;
        // Where the tallest sample of window A ends, from the middle (58) of the 436 × 116 or 117 plot.
        int topY;
        // With 0, segment i joins A[i] to B[i]; with 1 it joins A[i] to B[i + 1].
        int pairing;
    };
    // The lamp voltage falls back to 10000 below 20 counts, the currents to 1000 below 6.
    const Case cases[] = {
        {0, 101, 19, kRed, 58, 0},   {0, 101, 20, kRed, 5, 0},      {1, 102, 5, kGreen, 58, 1},
        {1, 102, 6, kGreen, 5, 1},   {2, 103, 6, kBlue, 5, 1},      {2, 103, 999, kBlue, 5, 1},
        {3, 104, 5, kPurple, 58, 1}, {3, 104, 4000, kPurple, 5, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.area) + " " + std::to_string(c.peak));
        auto r = fixedRecord();
        const ChannelWindows w = windowsOf(*r, c.channel);
        // With everything else zero, the samples set below alone decide the scale.
        for (int i = 0; i < 300; ++i)
            w.a[i] = w.b[i] = 0;
        // Sample 10 of A is the peak; B holds half of it at 10 and all of it at 11, so the pairing
        // shows in where segment 10 ends.
        w.a[10] = c.peak;
        w.b[10] = c.peak / 2;
        w.b[11] = c.peak;
        Page page;
        page.draw(*r);
        const auto lines = page.dc(c.area).lines();
        ASSERT_EQ(lines.size(), 13u + 299u);
        const auto &segment = lines[13 + 10];
        EXPECT_EQ(segment.pen, (Pen{PenStyle::Solid, 1, c.color}));
        EXPECT_EQ(segment.mode, RasterMode::Mask);
        EXPECT_EQ(segment.y1, c.topY);
        const int down = 58 - c.topY;
        // For peak 20 and pairing 0 the end is 58 + 53 × 10 / 20, cut to 58 + 26 = 84. With
        // pairing 1 the full peak is read from B[11] and the end is 58 + 53 = 111.
        EXPECT_EQ(segment.y2, 58 + (c.pairing ? down : down * (c.peak / 2) / c.peak)) << c.pairing;
        // 299 segments: the last ends at trunc(299 × 436 / 300), short of the right edge.
        EXPECT_EQ(lines.back().x2, 434);
        // The last segment reads B[298] or B[299], and both are zero.
        EXPECT_EQ(lines.back().y2, 58);
    }
}

TEST(OutputPage, ExtremeRecordDrawsWithinBounds)
{
    auto r = fixedRecord();
    for (int channel = 0; channel < 4; ++channel) {
        const ChannelWindows w = windowsOf(*r, channel);
        for (int i = 0; i < 300; ++i) {
            // INT_MIN has no positive counterpart in 32 bits, so its magnitude, 2147483648, must
            // be formed in a wider or floating type before it can serve as the scale.
            w.a[i] = i % 2 ? INT_MAX : INT_MIN;
            w.b[i] = INT_MIN;
        }
    }
    // NaN does not compare equal to zero, so these channels take the division and not the
    // placeholder; the crest factor then prints as nan.
    for (float TestRecord::*f :
         {&TestRecord::Vlrms, &TestRecord::Afrms, &TestRecord::Alrms, &TestRecord::Akrms})
        (*r).*f = std::nanf("");
    r->Vlp = INFINITY;
    r->Pout = -INFINITY;
    r->oscFreq = 3.4e38f;
    Language lang(1);
    Page page;
    page.draw(*r);
    for (int area : {101, 102, 103, 104}) {
        const auto lines = page.dc(area).lines();
        ASSERT_EQ(lines.size(), 13u + 299u);
        // The largest magnitude is the scale, so no sample leaves the plot.
        for (std::size_t i = 13; i < lines.size(); ++i) {
            // The limits are the middle 58 less and plus the 53 pixels that a full-scale sample
            // takes.
            ASSERT_GE(std::min(lines[i].y1, lines[i].y2), 5) << area;
            ASSERT_LE(std::max(lines[i].y1, lines[i].y2), 111) << area;
        }
    }
    EXPECT_EQ(page.texts(105)[2].text, QStringLiteral("Vlcf: nan  "));
    // The output power is the last text drawn in area 107, after the lamp current lines.
    EXPECT_EQ(page.texts(107).back().text, QStringLiteral("Power: -inf (W)"));
}

TEST(OutputPage, RenderingOfSimulatedBallasts)
{
    // The check runs four times, for two ballasts in two languages, each time after the picture
    // has been saved.
    pagesfixture::RenderSimulatedBallasts(
        PageOutput, QStringLiteral("output_page"), SectionOutput,
        [](pagesfixture::ShownPage &shown, BallastKind, const QString &) {
            // The white figures stand on the grey of the text areas.
            for (int id : {107, 108}) {
                const Canvas *area = shown.view.canvas(id);
                EXPECT_EQ(area->background(), (Rgb{192, 192, 192})) << id;
                EXPECT_TRUE(pagesfixture::HasColor(area->image(), QColor(255, 255, 255))) << id;
            }
            // Looks for the pure pen colours of the lamp voltage and lamp current, which shows
            // that these traces reach the screen image and not just the recording.
            EXPECT_TRUE(pagesfixture::HasColor(shown.view.canvas(101)->image(), QColor(255, 0, 0)));
            EXPECT_TRUE(pagesfixture::HasColor(shown.view.canvas(103)->image(), QColor(0, 0, 255)));
        });
}
