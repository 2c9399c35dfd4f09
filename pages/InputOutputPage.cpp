/*
 * Draws one screen that sums up both sides of a measurement, working straight through the areas
 * the caller supplies. Input figures come first, adjusted for the wide-band option where the
 * current is concerned, and the output figures follow, each going through WriteValueBox. The two
 * output plots are drawn last, because their scales must first be found from the sample windows.
 * Nothing is kept between calls: the record is only read, and an area id missing from the supplied
 * areas ends the drawing with an exception.
 */
#include "pages/InputOutputPage.h"

#include "analysis/ThdMethod.h"
#include "pages/ViewLayout.h"
#include "platform/Language.h"

namespace {

// The THD method's tag in its area beside a label's caption, in the captions' font, made smaller
// where the space beside the caption is narrower than the tag.
void writeTag(DrawArea &area, const QString &tag)
{
    AreaScope scope(area);
    Surface &dc = scope.surface();
    Font font = CreatedCaptionFont();
    const Font old = dc.selectFont(font);
    // Text is measured in the selected font, so each smaller height has to be selected before the
    // next test. At height 8 the loop ends even if the tag is still too wide.
    while (font.height > 8 && dc.textWidth(tag) > dc.width()) {
        --font.height;
        dc.selectFont(font);
    }
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(PlotColor::black);
    dc.textOut(0, 0, tag);
    dc.selectFont(old);
}

// Pairing 0 joins sample s of a to sample s of b, so all 300 segments can be drawn without reading
// past either window.
void drawEnvelope(DrawArea &area, const std::int32_t a[300], const std::int32_t b[300], float scale,
                  Rgb color)
{
    AreaScope scope(area);
    DrawEnvelopePlot(scope.surface(), a, b, scale, Pen{PenStyle::Solid, 2, color}, 0, 300);
}

} // namespace

void DrawInputOutputPage(const PageAreas &areas, const PageContext &context)
{
    const TestRecord &r = context.record;
    const int wideBand = context.wideBand;

    areas.caption(113).setText(wideBand ? tx("Input Characteristics[Wide Band]", "输入特性[宽频]")
                                        : tx("Input Characteristics[Narrow Band]", "输入特性[窄频]"));
    {
        AreaScope scope(areas[109]);
        DrawInputWaveforms(scope.surface(), r, wideBand);
    }

    const float current = DisplayedCurrent(r, wideBand);
    WriteValueBox(areas[115], 25, 0, FormatValue("%5.1fV", r.Vrms));
    WriteValueBox(areas[117], 25, 0, FormatValue("%5.1fV", r.Vp));
    WriteValueBox(areas[116], 25, 0, FormatValue("%5.3fA", current));
    WriteValueBox(areas[118], 25, 0, FormatValue("%5.3fA", r.Ap));

    const QString tag = ThdMethodIsIec() ? QStringLiteral("(IEC)") : QStringLiteral("(CSA)");
    writeTag(areas[150], tag);
    writeTag(areas[151], tag);

    const float vthd = DisplayThd(r.inputVoltageHarmonics, 0.0f);
    // The high-frequency current enters as a squared extra term, and only for the current; the
    // voltage figure has none in either band.
    const float athd = DisplayThd(r.inputCurrentHarmonics, wideBand ? r.Armshf * r.Armshf : 0.0f);
    WriteValueBox(areas[119], 25, 0, FormatValue("%5.1f%%", vthd * 100.0));
    WriteValueBox(areas[120], 25, 0, FormatValue("%5.1f%%", athd * 100.0));
    WriteValueBox(areas[121], 25, 0, FormatValue("%5.2fW", r.Power));
    // An empty measurement's zero voltage or current gives a power factor of 0.
    WriteValueBox(areas[122], 25, 0, FormatValue("%5.3f", Ratio(Ratio(r.Power, r.Vrms), current)));
    WriteValueBox(areas[123], 25, 0, FormatValue("%5.2fHz", r.Freq));

    WriteValueBox(areas[124], 25, 2, FormatValue("%5.1fV", r.Vlrms));
    WriteValueBox(areas[136], 25, 2, FormatValue("%5.3fA", r.Afrms));
    WriteValueBox(areas[134], 25, 2, FormatValue("%5.3fA", r.Alrms));
    WriteValueBox(areas[138], 25, 2, FormatValue("%5.3fA", r.Akrms));
    // The crest factor, peak over rms: 0.3 A over 0.2 A shows 1.50. An rms of exactly 0 shows
    // asterisks instead of being divided by.
    WriteValueBox(areas[144], 25, 2,
                  r.Alrms == 0.0f ? QStringLiteral("*****") : FormatValue("%5.2f", r.Alp / r.Alrms));
    WriteValueBox(areas[142], 15, 2, FormatValue("%5.2fkHz", r.oscFreq));
    WriteValueBox(areas[140], 25, 2, FormatValue("%5.1fW", r.Pout));

    // The largest sample normally fills half the plot. Below 20 the scale jumps to 10000, so weak
    // noise stays flat: a sample of 10 on a half height of 95 pixels moves 0.095 pixels, truncated
    // to 0. It also keeps a zero scale out of the division.
    float voltageScale = EnvelopeScale({r.lampVoltageWaveA, r.lampVoltageWaveB});
    if (voltageScale < 20)
        voltageScale = 10000.0f;
    float currentScale = EnvelopeScale({r.lampCurrentWaveA, r.lampCurrentWaveB});
    if (currentScale < 6)
        currentScale = 1000.0f;
    drawEnvelope(areas[110], r.lampVoltageWaveA, r.lampVoltageWaveB, voltageScale, PlotColor::teal);
    drawEnvelope(areas[111], r.lampCurrentWaveA, r.lampCurrentWaveB, currentScale, PlotColor::purple);
}
