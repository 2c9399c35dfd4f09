#include "report/ReportFrame.h"

#include "platform/Language.h"
#include "plot/PlotDrawing.h"
#include "record/ProductRecord.h"

#include <algorithm>

namespace {

// A fixed-pitch face suits the layout, which places columns at multiples of one average character
// width.
const QString kReportFace = QStringLiteral("Courier New");

Font reportFont(int characterHeight, int weight)
{
    return Font{kReportFace, characterHeight, weight, true};
}

// Ten thirteenths of the unit, the footer's and the small body font's height.
int tenThirteenths(int u)
{
    // A unit of 105 gives 80.77 before it is cut to a pixel.
    return TruncPixel(u * 0.7692307692307692);
}

QString footerDate(const QDate &date)
{
    // asprintf reads its format as UTF-8, so the Chinese characters come through; month and day
    // are padded to two digits.
    return g_english ? QString::asprintf("%d-%02d-%02d", date.year(), date.month(), date.day())
                     : QString::asprintf("%d年 %02d月 %02d日", date.year(), date.month(), date.day());
}

// The label, the value and what follows it, the value cut short with an ellipsis where the whole
// would reach past `limit`; a label that fills the room alone keeps nothing of the value.
QString fitted(const Surface &dc, int x, int limit, const QString &label, const QString &value,
               const QString &suffix = QString())
{
    const int room = limit - x;
    const QString whole = label + value + suffix;
    if (dc.textWidth(whole) <= room)
        return whole;
    const QString ellipsis = QStringLiteral("\u2026");
    // The longest start of the value, in whole characters, that fits with the ellipsis.
    const QList<uint> characters = value.toUcs4();
    qsizetype fits = 0, tooMany = characters.size();
    while (tooMany - fits > 1) {
        const qsizetype middle = fits + (tooMany - fits) / 2;
        if (dc.textWidth(
                label +
                QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), middle) +
                ellipsis + suffix) <= room)
            fits = middle;
        else
            tooMany = middle;
    }
    return label + QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), fits) +
           ellipsis + suffix;
}

} // namespace

ReportFrame MakeReportFrame(int width, int height)
{
    ReportFrame f;
    // Every edge is a multiple of one truncated twelfth, so W and H are exactly ten twelfths and a
    // remainder falls outside at the right and bottom: a height of 6601 gives top 550, bottom 6050
    // and H 5500. A negative size counts as 0.
    const int twelfthW = std::max(width, 0) / 12;
    const int twelfthH = std::max(height, 0) / 12;
    f.left = twelfthW;
    f.top = twelfthH;
    f.right = 11 * twelfthW;
    f.bottom = 11 * twelfthH;
    f.W = f.right - f.left;
    f.H = f.bottom - f.top;
    f.u = f.H / 52;
    // Taken from H directly, not from u: with H 5500 this is 107, while the unit is 105.
    f.title = reportFont(f.H / 51, 600);
    f.footer = reportFont(tenThirteenths(f.u), 600);
    f.body = reportFont(f.u, 600);
    f.bodyBold = reportFont(f.u, 900);
    f.heading = reportFont(TruncPixel(f.u * 1.2), 900);
    f.bodySmall = reportFont(tenThirteenths(f.u), 600);
    return f;
}

// Measures whichever font is selected at the moment, so the selection has to come first, as in
// UseFont.
FontMeasure MeasureFont(const Surface &dc)
{
    const FontMetrics metrics = dc.fontMetrics();
    return FontMeasure{metrics.height + metrics.externalLeading, metrics.averageCharWidth};
}

FontMeasure UseFont(Surface &dc, const Font &font)
{
    dc.selectFont(font);
    return MeasureFont(dc);
}

// The values passed here are throwaways: each call is made only for the old setting it returns,
// which the destructor needs.
SurfaceStateScope::SurfaceStateScope(Surface &surface)
    : dc(surface), pen(surface.selectPen(ReportPen(1))), font(surface.selectFont(Font{})),
      mode(surface.setRasterMode(RasterMode::Copy)),
      background(surface.setBackgroundMode(BackgroundMode::Opaque))
{
    // Selecting returned what was there; it goes back until the body selects its own.
    dc.selectPen(pen);
    dc.selectFont(font);
    dc.setRasterMode(mode);
    dc.setBackgroundMode(background);
}

SurfaceStateScope::~SurfaceStateScope()
{
    dc.selectPen(pen);
    dc.selectFont(font);
    dc.setRasterMode(mode);
    dc.setBackgroundMode(background);
}

FontMeasure DrawPageHeading(Surface &dc, const ReportFrame &frame, const QString &english,
                            const QString &chinese, int n, int k, int divisor)
{
    const FontMeasure h = UseFont(dc, frame.heading);
    // The text counts as n average widths and is not measured: with W 4000, n 8, m 60 and divisor
    // 2 it starts (4000 - 480) / 2 = 1760 right of the margin. The English start is derived from
    // this one, so changing n moves both languages.
    const int chineseX = frame.left + (frame.W - n * h.m) / divisor;
    const int y = frame.top + h.L;
    if (g_english)
        dc.textOut(chineseX - k * h.m, y, english);
    else
        dc.textOut(chineseX, y, chinese);
    return h;
}

void DrawTitleBand(Surface &dc, const ReportFrame &frame)
{
    SurfaceStateScope keep(dc);
    const FontMeasure t = UseFont(dc, frame.title);
    if (g_english)
        dc.textOut(frame.left, frame.top - t.L, QStringLiteral("Electronic Ballast Test Report"));
    else
        dc.textOut(frame.left + 4 * t.m, frame.top - t.L, QStringLiteral("电子镇流器性能分析报告"));
    dc.selectPen(ReportPen(3));
    dc.moveTo(frame.left, frame.top);
    dc.lineTo(frame.right, frame.top);
}

void DrawSimulatedMark(Surface &dc, const ReportFrame &frame)
{
    SurfaceStateScope keep(dc);
    const FontMeasure t = UseFont(dc, frame.title);
    const FontMeasure h = UseFont(dc, frame.heading);
    const QString mark = tx("SIMULATED", "模拟");
    const int width = dc.textWidth(mark);
    // On the title's line, clear of the heavy rule under it.
    const int bottom = frame.top - 3;
    const int top = std::min(frame.top - t.L, bottom - h.L) - h.m / 2;
    const int right = frame.right;
    const int left = right - width - 2 * h.m;
    dc.selectPen(ReportPen(3));
    dc.rectangle(left, top, right, bottom);
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.textOut(left + h.m, top + (bottom - top - h.L) / 2, mark);
}

void DrawFooter(Surface &dc, const ReportFrame &frame, const ProductRecord &product, const QDate &today)
{
    SurfaceStateScope keep(dc);
    const FontMeasure f = UseFont(dc, frame.footer);
    const int y0 = frame.H + f.L / 2;
    auto row = [&](int i) { return y0 + i * f.L; };
    const int x1 = frame.left + 4 * f.m;
    const int x2 = frame.left + frame.W / 2;
    // The number is the record's signed 32-bit value.
    const QString number = QString::number(product.number);

    // Each field keeps to its column: the first ends a blank before the second, which ends at
    // the right margin; a row with nothing in the second column has the whole width.
    const int column1 = x2 - f.m;
    const int wide = frame.right;
    auto field = [&](int x, int y, int limit, const char *label, const QString &value,
                     const QString &suffix = {}) {
        dc.textOut(x, y, fitted(dc, x, limit, QString::fromUtf8(label), value, suffix));
    };
    if (g_english) {
        field(x1, row(0), wide, "Test Instrument:Kestrum Orvalt System", QString());
        field(x1, row(1), wide, "Manufacturer:", product.manufacturer);
        field(x1, row(2), column1, "Type:", product.type);
        field(x2, row(2), wide, "Number:", number);
        field(x1, row(3), column1, "Temperature:", product.temperature, QStringLiteral("deg"));
        field(x2, row(3), wide, "Humidity:", product.humidity, QStringLiteral("%"));
        dc.textOut(x1, row(4), QStringLiteral("Operater:"));
        dc.textOut(x2, row(4), QStringLiteral("Inspector:"));
    } else {
        field(x1, row(0), column1, "产品型号:", product.type);
        field(x2, row(0), wide, "产品编号:", number);
        field(x1, row(1), wide, "制造厂商:", product.manufacturer);
        field(x1, row(2), column1, "环境温度:", product.temperature, QStringLiteral("℃"));
        field(x2, row(2), wide, "环境湿度:", product.humidity, QStringLiteral("%"));
        field(x1, row(3), wide, "测试仪器:KestrumOrvalt系统", QString());
        dc.textOut(x1, row(4), QStringLiteral("检 定 员:"));
        dc.textOut(x2, row(4), QStringLiteral("核 验 员:"));
    }

    const int y4 = row(4);
    if (product.printNames == 1) {
        const QString date = footerDate(today);
        const int dateWidth = dc.textWidth(date);
        // A name too wide for its place pushes its date to the right, one blank after it; the
        // name is cut short where the date would leave its column.
        auto signature = [&](int nameX, int dateX, int limit, const QString &name) {
            const QString shown =
                name.isEmpty() ? name : fitted(dc, nameX, limit - dateWidth - f.m, QString(), name);
            dc.textOut(nameX, y4, shown);
            if (!shown.isEmpty())
                dateX = std::max(dateX, nameX + dc.textWidth(shown) + f.m);
            dc.textOut(dateX, y4, date);
        };
        signature(frame.left + 14 * f.m, frame.left + 21 * f.m, column1, product.inspector);
        signature(x2 + 10 * f.m, x2 + 17 * f.m, wide, product.checker);
    } else {
        const QString blank = tx("y    m    d", "年    月    日");
        dc.textOut(frame.left + 24 * f.m, y4, blank);
        dc.textOut(x2 + 20 * f.m, y4, blank);
    }

    dc.selectPen(ReportPen(2));
    dc.moveTo(frame.left, frame.H);
    dc.lineTo(frame.right, frame.H);
}
