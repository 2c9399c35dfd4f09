/*
 * Draws the harmonics page from a test record: a two-line header of totals in one area and a table
 * of harmonics 0 to 39 in another. The table is ten columns by 22 rows, split into two halves that
 * each hold 20 harmonics below two heading rows. wideBand acts only on the header and showMAW only
 * on the table's current columns; the record is read and not changed.
 */
#include "pages/HarmonicsPage.h"

#include "analysis/ThdMethod.h"
#include "platform/Language.h"

namespace {

// Peak amplitude to rms.
constexpr double kRms = 0.7071135624381276;

void drawHeader(Surface &dc, int W, const TestRecord &r, int wideBand)
{
    const float current = DisplayedCurrent(r, wideBand);
    const float vthd = DisplayThd(r.inputVoltageHarmonics, 0.0f);
    // The squared Armshf goes into the current's distortion only in wide band; the voltage has no
    // such term and passes 0.
    const float athd = DisplayThd(r.inputCurrentHarmonics, wideBand ? r.Armshf * r.Armshf : 0.0f);
    // The crest factors use the narrow-band current. An empty measurement's zero divisor shows 0.
    const float vcf = Ratio(r.Vp, r.Vrms);
    const float acf = Ratio(r.Ap, r.Arms);
    // Real power over Vrms times the displayed current, so it follows the wide-band choice made
    // there: 22 W at 220 V and 0.2 A gives 0.1 / 0.2 = 0.5.
    const float pf = Ratio(Ratio(r.Power, r.Vrms), current);
    const bool iec = ThdMethodIsIec();

    const int x1 = TruncPixel(W * 0.2727272727272727);
    // The last header column starts further right in Chinese: for W = 1000 at 800 instead of 750.
    const int x2 = W / 2;
    const int x3 = g_english ? TruncPixel(W * 0.75) : TruncPixel(W * 0.8);

    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(PlotColor::red);
    dc.textOut(0, 0, FormatText("Vrms:%5.1f(V)", "电压真有效值：%5.1f(V)", r.Vrms));
    dc.textOut(x1, 0, FormatText("Vcf:%5.2f", "电压波峰比：%5.2f", vcf));
    dc.textOut(x2, 0,
               iec ? FormatText("Vthd:%5.1f%%  (IEC) ", "电压总谐波：%5.1f%%  (IEC) ", vthd * 100.0)
                   : FormatText("Vthd:%5.1f%%  (CSA) ", "电压总谐波：%5.1f%%  (CSA)", vthd * 100.0));
    dc.textOut(x3, 0, FormatText("Power:%5.2f(W)", "功      率：%5.2f(W)", r.Power));
    dc.textOut(0, 20, FormatText("Arms:%5.3f(A)", "电流真有效值：%5.3f(A)", current));
    dc.textOut(x1, 20, FormatText("Acf:%5.2f", "电流波峰比：%5.2f", acf));
    dc.textOut(x2, 20,
               iec ? FormatText("Athd:%5.1f%%  (IEC)", "电流总谐波：%5.1f%%  (IEC)", athd * 100.0)
                   : FormatText("Athd:%5.1f%%  (CSA)", "电流总谐波：%5.1f%%  (CSA)", athd * 100.0));
    dc.textOut(x3, 20, FormatText("PF:%5.3f", "功率因数：%5.3f", pf));
    if (wideBand) {
        dc.setTextColor(PlotColor::blue);
        dc.textOut(W - 10, 20, QStringLiteral("*"));
    }
}

void line(Surface &dc, int x1, int y1, int x2, int y2)
{
    dc.moveTo(x1, y1);
    dc.lineTo(x2, y2);
}

void drawTable(Surface &dc, const TestRecord &r, int showMAW)
{
    const int W = dc.width();
    const int H = dc.height();
    // A row is H / 22 and a column W / 10. Both stay fractional and are cut to pixels only at each
    // position, so rounding errors do not add up across the table.
    const double rh = H * 0.045454545454545456;
    const double cw = W * 0.1;
    auto col = [cw](double c) { return TruncPixel(c * cw); };
    const int row1 = TruncPixel(rh);

    const Pen old = dc.selectPen(Pen{PenStyle::Solid, 3, PlotColor::black});
    line(dc, col(5), 0, col(5), H);
    dc.selectPen(Pen{PenStyle::Solid, 1, PlotColor::black});
    for (int i = 2; i <= 21; ++i)
        line(dc, 0, TruncPixel(i * rh), W, TruncPixel(i * rh));
    // Under the two spectrum headings of each half.
    for (int e : {5, 10})
        line(dc, col(e - 4), row1, col(e), row1);
    // b is the first column of a half. The rules at b + 2 and b + 4 start below the first row,
    // because each spectrum heading above them spans two columns.
    for (int b : {0, 5}) {
        line(dc, col(b + 1), 0, col(b + 1), H);
        line(dc, col(b + 3), 0, col(b + 3), H);
        line(dc, col(b + 2), row1, col(b + 2), H);
        // The per-watt figure fills both current columns.
        if (!showMAW)
            line(dc, col(b + 4), row1, col(b + 4), H);
    }
    dc.selectPen(old);

    const int H22 = TruncPixel(H * 0.045454545454545456);
    const Font oldFont = dc.selectFont(Font{QStringLiteral("Courier New"), H22 - 4, 600, true});
    // On the window's white, clear of the rules.
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(PlotColor::black);

    // The K column has no spectrum heading above it, so its heading starts half a row down,
    // centred over both heading rows: at y = 11 for rows of 20 pixels.
    const int y0 = 1 + TruncPixel(rh / 2);
    const int y1 = row1 + 1;
    // Each heading: its column (from the half's base), the row it stands on, and its text with
    // its offset from the column's left in each language.
    struct Heading {
        double column;
        int y;
        int englishOffset;
        const char *english;
        int chineseOffset;
        const char *chinese;
    };
    const Heading common[] = {
        {0, y0, 29, "K", 5, "谐波次数"},          {1.5, 1, -5, "Volt.Spec.", 5, "电压频谱"},
        {3.5, 1, -5, "Curr.Spec", 5, "电流频谱"}, {1, y1, 11, "relat.", 5, "相对含量"},
        {2, y1, 11, "Vrmsk", 5, "绝对含量"},
    };
    const Heading perWatt[] = {{3, y1, 11, "   mA/W", 5, "每瓦谐波电流mA/W"}};
    const Heading current[] = {{3, y1, 11, "relat.", 5, "相对含量"}, {4, y1, 11, "Armsk", 5, "绝对含量"}};
    auto write = [&](int b, const Heading &h) {
        dc.textOut(col(b + h.column) + (g_english ? h.englishOffset : h.chineseOffset), h.y,
                   tx(h.english, h.chinese));
    };
    for (int b : {0, 5}) {
        for (const Heading &h : common)
            write(b, h);
        if (showMAW) {
            for (const Heading &h : perWatt)
                write(b, h);
        } else {
            for (const Heading &h : current)
                write(b, h);
        }
    }

    // Relative to the fundamental; a zero fundamental leaves the raw amplitudes.
    const double vref = r.inputVoltageHarmonics[2] == 0.0f ? 1.0 : r.inputVoltageHarmonics[2];
    const double iref = r.inputCurrentHarmonics[2] == 0.0f ? 1.0 : r.inputCurrentHarmonics[2];
    for (int G = 0; G < 40; ++G) {
        // Harmonic 27 lands in row 27 % 20 + 2 = 9 of the right half, where b = 5.
        const int y = TruncPixel((G % 20 + 2) * rh) + 1;
        const int b = 5 * (G / 20);
        // The arrays run one ahead of the harmonic number: index 1 holds harmonic 0, index 2 the
        // fundamental used as reference above, and the last pass reads index 40.
        const double v = r.inputVoltageHarmonics[G + 1];
        const double a = r.inputCurrentHarmonics[G + 1];
        dc.textOut(col(b + 0.3), y, FormatValue("%2d", G));
        dc.textOut(col(b + 1.1), y, FormatValue("%5.1f%%", v / vref * 100.0));
        dc.textOut(col(b + 2.1), y, FormatValue("%5.1f", v * kRms));
        if (showMAW) {
            // The factor is kRms times 1000, from peak amperes to rms milliamperes: a = 0.1 at 20
            // W gives 70.71 / 20, shown as 3.54. Zero power shows 0 instead of dividing.
            const double perWatt = r.Power == 0.0f ? 0.0 : a * 707.1136 / r.Power;
            dc.textOut(col(b + 3.1), y, FormatValue("  %5.2f", perWatt));
        } else {
            dc.textOut(col(b + 3.1), y, FormatValue("%5.1f%%", a / iref * 100.0));
            dc.textOut(col(b + 4.2), y, FormatValue("%5.3f", a * kRms));
        }
    }
    dc.selectFont(oldFont);
}

} // namespace

void DrawHarmonicsPage(const PageAreas &areas, const PageContext &context)
{
    // The header is laid out on the table's width, so the table's window is opened first; the
    // header is drawn and shown before the table.
    AreaScope table(areas[148]);
    {
        AreaScope header(areas[149]);
        drawHeader(header.surface(), table.surface().width(), context.record, context.wideBand);
    }
    drawTable(table.surface(), context.record, context.showMAW);
}
