/*
 * Tests the page that puts input figures, steady lamp figures, waveforms and lamp envelopes side
 * by side. Most tests fill a record through fixedRecord, draw it on recording surfaces with Page,
 * and compare texts, captions and line coordinates by control id. Language and Method guards
 * select the wording and the THD formula, so they are created ahead of the drawing they affect.
 * Two tests leave the recording surfaces: one builds a real CVelkView to check where the method
 * tags sit, and the other renders simulated ballasts and looks for the expected colours in the
 * images.
 */
#include "analysis/ThdMethod.h"
#include "control/DisplayPage.h"
#include "pages/InputOutputPage.h"
#include "pages/ui/CVelkView.h"
#include "platform/Language.h"
#include "platform/RecordingSurface.h"
#include "platform/ui/Canvas.h"
#include "tests/pages_fixture.h"
#include "tests/pages_rendering.h"

#include <gtest/gtest.h>
#include <memory>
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
    r->Vlrms = 100.0f;
    r->Afrms = 0.12f;
    r->Alrms = 0.3f;
    r->Akrms = 0.32f;
    r->Alp = 0.44f;
    r->Pout = 29.2f;
    r->oscFreq = 45.02f;
    // The two windows are given different levels so that a mix-up between them would show in the
    // plots.
    for (int s = 0; s < 300; ++s) {
        r->lampVoltageWaveA[s] = 400;
        r->lampVoltageWaveB[s] = 200;
        r->lampCurrentWaveA[s] = 30;
        r->lampCurrentWaveB[s] = 15;
    }
    // One odd sample per quantity marks a position: the voltage dips to a quarter of its scale at
    // sample 10, and the current's largest value, which sets its scale, sits in window B at sample
    // 5.
    r->lampVoltageWaveA[10] = 100;
    r->lampCurrentWaveB[5] = 60;
    // The flag is added with OR, so sections that are already marked stay marked.
    r->sectionFlags |= SectionOutput;
    return r;
}

struct Page : pagesfixture::RecordedPage {
    Page() : RecordedPage(PageInputOutput) {}
};

void expectBox(const Page &page, int id, int x, int y, const char *text)
{
    // The id is passed on as the label, so a failure names the box it came from.
    pagesfixture::ExpectTexts(page.texts(id), {{x, y, text, kRed}}, std::to_string(id));
}

} // namespace

TEST(InputOutputPage, GroupCaptionByBandAndLanguage)
{
    const auto r = fixedRecord();
    struct Case {
        int english, wideBand;
        const char *caption;
    };
    const Case cases[] = {{1, 0, "Input Characteristics[Narrow Band]"},
                          {1, 1, "Input Characteristics[Wide Band]"},
                          {0, 0, "输入特性[窄频]"},
                          {0, 1, "输入特性[宽频]"}};
    for (const Case &c : cases) {
        Language lang(c.english);
        Page page;
        page.draw(*r, c.wideBand);
        // Comparing with a list of one entry also proves that the caption is written just once per
        // drawing.
        EXPECT_EQ(page.captions.at(113)->texts, std::vector<QString>{QString::fromUtf8(c.caption)});
        // No other caption changes.
        for (const auto &[id, caption] : page.captions) {
            if (id != 113) {
                // A caption counts as untouched when no text was ever sent to it, not when it was
                // sent the same text again.
                EXPECT_TRUE(caption->texts.empty()) << id;
            }
        }
    }
}

TEST(InputOutputPage, InputValuesInBothBands)
{
    const auto r = fixedRecord();
    struct Case {
        int wideBand;
        const char *current, *currentThd, *powerFactor;
    };
    // With the high-frequency 0.05 A counted the current is 0.133 A and its THD 61.5 %.
    const Case cases[] = {{0, "0.123A", " 59.2%", "0.983"}, {1, "0.133A", " 61.5%", "0.911"}};
    // The THD boxes depend on the method, so it is fixed for all the rows: under CSA the narrow
    // band figure would not be 59.2 %.
    Method method("IEC");
    for (const Case &c : cases)
        for (int english : {0, 1}) {
            SCOPED_TRACE(std::to_string(english) + " wide " + std::to_string(c.wideBand));
            Language lang(english);
            Page page;
            page.draw(*r, c.wideBand);
            expectBox(page, 115, 25, 0, "220.5V");
            expectBox(page, 117, 25, 0, "311.8V");
            expectBox(page, 116, 25, 0, c.current);
            // The peak current is the same in both bands, as is the voltage THD below. Of the nine
            // boxes just the current, its THD and the power factor follow the band.
            expectBox(page, 118, 25, 0, "0.500A");
            expectBox(page, 119, 25, 0, "  2.2%");
            expectBox(page, 120, 25, 0, c.currentThd);
            expectBox(page, 121, 25, 0, "26.75W");
            expectBox(page, 122, 25, 0, c.powerFactor);
            expectBox(page, 123, 25, 0, "50.00Hz");
            // The waveforms: five grid lines and two cycles of each trace.
            EXPECT_EQ(page.dc(109).lines().size(), 5u + 511u + 511u);
        }
}

TEST(InputOutputPage, SteadyStateValuesAndTheCrestFactorPlaceholder)
{
    auto r = fixedRecord();
    for (int english : {0, 1}) {
        Language lang(english);
        Page page;
        page.draw(*r);
        expectBox(page, 124, 25, 2, "100.0V");
        expectBox(page, 136, 25, 2, "0.120A");
        expectBox(page, 134, 25, 2, "0.300A");
        expectBox(page, 138, 25, 2, "0.320A");
        // The crest factor is the lamp's peak current over its rms current: 0.44 / 0.3 = 1.47.
        expectBox(page, 144, 25, 2, " 1.47");
        expectBox(page, 142, 15, 2, "45.02kHz");
        expectBox(page, 140, 25, 2, " 29.2W");
    }
    // A lamp current of exactly 0 has no crest factor; the smallest one has.
    r->Alrms = 0.0f;
    // A separate page keeps the texts of the earlier drawings out of the check.
    Page none;
    none.draw(*r);
    expectBox(none, 144, 25, 2, "*****");
    // 0.0002 / 0.0001 = 2.00. The placeholder depends on an exact zero, not on a threshold, so
    // even a tiny current is divided as usual.
    r->Alrms = 0.0001f;
    r->Alp = 0.0002f;
    Page tiny;
    tiny.draw(*r);
    expectBox(tiny, 144, 25, 2, " 2.00");
}

TEST(InputOutputPage, EmptyMeasurementShowsAZeroPowerFactor)
{
    auto r = fixedRecord();
    // A pointer to member zeroes either the voltage or the current in turn. Each one alone makes
    // the divisor of the power factor zero while the power stays at its normal value.
    for (auto zero : {&TestRecord::Vrms, &TestRecord::Arms}) {
        auto empty = std::make_unique<TestRecord>(*r);
        (*empty).*zero = 0.0f;
        // In the wide band the high-frequency current would otherwise keep the total above zero,
        // and the second pass would no longer test an empty current.
        empty->Armshf = 0.0f;
        Page page;
        page.draw(*empty, 1);
        // This page shows a plain zero for the missing divisor, where the input page's own box
        // shows dashes.
        expectBox(page, 122, 25, 0, "0.000");
    }
}

TEST(InputOutputPage, ExactlyOneMethodTagAfterEachThdLabel)
{
    const auto r = fixedRecord();
    struct Case {
        const char *method;
        int english;
        const char *tag;
        int fontHeight;
    };
    // In Chinese the space beside the caption is 33 pixels: the tag's font is made smaller until
    // the tag fits (the recording surface's characters are half the font's height wide).
    const Case cases[] = {
        {"IEC", 1, "(IEC)", 19}, {"CSA", 1, "(CSA)", 19}, {"iec", 1, "(CSA)", 19}, {"IEC", 0, "(IEC)", 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.english));
        Language lang(c.english);
        Page page;
        {
            // Whatever was drawn before, a new drawing leaves one tag.
            Method other(c.tag[1] == 'I' ? "CSA" : "IEC");
            // The first drawing uses the opposite method, so a tag left behind would appear as a
            // second, different text. The inner scope ends that guard before the next one is made.
            page.draw(*r);
        }
        Method method(c.method);
        page.draw(*r);
        for (int id : {150, 151}) {
            const auto texts = page.texts(id);
            // The count is checked before texts[0] is read, and it is what proves that the earlier
            // tag is gone.
            ASSERT_EQ(texts.size(), 1u) << id;
            EXPECT_EQ(texts[0].text, QString::fromUtf8(c.tag));
            EXPECT_EQ(texts[0].x, 0);
            EXPECT_EQ(texts[0].y, 0);
            EXPECT_EQ(texts[0].color, kBlack);
            EXPECT_EQ(texts[0].mode, BackgroundMode::Transparent);
            // Five characters at half of 14 pixels take 35, more than the 33 available in Chinese,
            // while at height 13 they fit. In English the 45 pixels are enough for the full height
            // of 19.
            EXPECT_EQ(texts[0].font.height, c.fontHeight);
            EXPECT_EQ(page.dc(id).width(), c.english ? 45 : 33);
        }
    }
}

TEST(InputOutputPage, TagsFollowTheCaptionsInsideTheGroup)
{
    for (int english : {0, 1}) {
        Language lang(english);
        // The view is built after the language is set, because the offsets checked below differ
        // between the two languages.
        CVelkView view;
        const QRect group = view.captionControl(113)->geometry();
        for (auto [label, tag] : {std::pair{128, 150}, std::pair{129, 151}}) {
            const QRect l = view.captionControl(label)->geometry();
            const QRect t = view.canvas(tag)->geometry();
            // The tag starts at a fixed distance from its label: 40 pixels in English, 80 in
            // Chinese where the label text is wider.
            EXPECT_EQ(t.topLeft(), l.topLeft() + QPoint(english ? 40 : 80, 0)) << tag;
            EXPECT_EQ(t.height(), l.height());
            // QRect::right() is the last column inside the rectangle, so this keeps the tag clear
            // of the last two columns of the group.
            EXPECT_LT(t.right(), group.right() - 1) << tag;
        }
    }
}

TEST(InputOutputPage, EnvelopesInTealAndPurpleWithTheirScales)
{
    auto r = fixedRecord();
    struct Case {
        const char *what;
        int voltagePeak, currentPeak;
        int v0, v10, c5;
    };
    // Client 366 × 117: x step 1.22, half height 53, middle 58. A scale below 20 (voltage) or 6
    // (current) is a missing signal: the band shrinks to nearly a line on a scale of 10000 or 1000.
    const Case cases[] = {
        {"measured", 400, 60, 58 - 53, 58 - 13, 58 + 53},
        {"voltage scale 20", 20, 60, 58 - 53, 58 - 13, 58 + 53},
        {"voltage scale 19, current 5", 19, 5, 58 - 0, 58 - 0, 58 + 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto record = std::make_unique<TestRecord>(*r);
        // The first case keeps the record's own waves. The others rebuild them with the same
        // proportions, full scale in A, half in B and a quarter at sample 10, so the expected
        // pixels stay equal as long as the scale counts as a signal.
        if (c.voltagePeak != 400) {
            for (int s = 0; s < 300; ++s) {
                record->lampVoltageWaveA[s] = c.voltagePeak;
                record->lampVoltageWaveB[s] = c.voltagePeak / 2;
            }
            // With a scale of 20 this is 5, and 5 / 20 × 53 = 13.25 is cut to 13, just as 100 /
            // 400 × 53 is for the measured wave.
            record->lampVoltageWaveA[10] = c.voltagePeak / 4;
        }
        if (c.currentPeak != 60) {
            // All samples have to stay below 6, or the current would still count as present.
            for (int s = 0; s < 300; ++s)
                record->lampCurrentWaveA[s] = record->lampCurrentWaveB[s] = 2;
            record->lampCurrentWaveB[5] = c.currentPeak;
        }
        Page page;
        page.draw(*record);
        struct Plot {
            int id;
            Rgb color;
        };
        for (const Plot &p : {Plot{110, kTeal}, Plot{111, kPurple}}) {
            const auto lines = page.dc(p.id).lines();
            // Four and nine grid lines, then 300 segments, the last ending at the right edge.
            ASSERT_EQ(lines.size(), 13u + 300u) << p.id;
            for (std::size_t i = 13; i < lines.size(); ++i) {
                ASSERT_EQ(lines[i].pen, (Pen{PenStyle::Solid, 2, p.color})) << i;
                ASSERT_EQ(lines[i].mode, RasterMode::Mask) << i;
            }
            EXPECT_EQ(lines[13].x1, 0);
            // 300 steps of 1.22 pixels give 366, the full client width.
            EXPECT_EQ(lines[13 + 299].x2, 366);
        }
        const auto v = page.dc(110).lines();
        // A sample of window A is the upper end of the voltage band. On the fallback scale 19 /
        // 10000 × 53 = 0.1 is cut to 0, which leaves the point on the middle line.
        EXPECT_EQ(v[13].y1, c.v0);
        EXPECT_EQ(v[13 + 10].y1, c.v10);
        // Pairing 0: segment s ends on sample s of window B.
        const auto i = page.dc(111).lines();
        // A positive sample of window B is drawn downwards: 60 / 60 × 53 puts the end at 58 + 53.
        // In the last case 5 / 1000 × 53 = 0.27 is cut to 0.
        EXPECT_EQ(i[13 + 5].y2, c.c5);
    }
}

TEST(InputOutputPage, RenderingOfSimulatedBallasts)
{
    // Both section flags are passed because the page shows input and output figures together. The
    // checks look only for a colour somewhere in each image: the exact geometry is left to the
    // tests on recording surfaces.
    pagesfixture::RenderSimulatedBallasts(
        PageInputOutput, QStringLiteral("summary_page"), SectionInput | SectionOutput,
        [](pagesfixture::ShownPage &shown, BallastKind, const QString &) {
            EXPECT_TRUE(pagesfixture::HasColor(shown.view.canvas(110)->image(), QColor(0, 128, 128)));
            EXPECT_TRUE(pagesfixture::HasColor(shown.view.canvas(111)->image(), QColor(128, 0, 128)));
            EXPECT_TRUE(pagesfixture::HasColor(shown.view.canvas(150)->image(), QColor(0, 0, 0)));
            EXPECT_TRUE(pagesfixture::HasColor(shown.view.canvas(144)->image(), QColor(255, 0, 0)));
        });
}
