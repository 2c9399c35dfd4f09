#include "platform/RecordingSurface.h"
#include "platform/paint/Fonts.h"
#include "platform/paint/QPainterSurface.h"
#include "platform/paint/TextPictures.h"
#include "platform/ui/Canvas.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};

Rgb pixel(const QImage &img, int x, int y)
{
    const QColor c = img.pixelColor(x, y);
    return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
}

bool anyPixelOf(const QImage &img, Rgb color, QRect within)
{
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (pixel(img, x, y) == color)
                return true;
    return false;
}

} // namespace

TEST(RecordingSurface, SelectorsReturnThePreviousStateAndDrawingCarriesIt)
{
    RecordingSurface dc(100, 50);
    EXPECT_EQ(dc.width(), 100);
    EXPECT_EQ(dc.height(), 50);

    const Pen red{PenStyle::Dash, 3, kRed};
    EXPECT_EQ(dc.selectPen(red), RecordingSurface::defaultPen());
    EXPECT_EQ(dc.setRasterMode(RasterMode::Mask), RasterMode::Copy);
    dc.moveTo(1, 2);
    dc.lineTo(30, 40);
    dc.lineTo(5, 6);
    EXPECT_EQ(dc.selectPen(RecordingSurface::defaultPen()), red);
    EXPECT_EQ(dc.setRasterMode(RasterMode::Copy), RasterMode::Mask);

    const auto lines = dc.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x1, 1);
    EXPECT_EQ(lines[0].y1, 2);
    EXPECT_EQ(lines[0].x2, 30);
    EXPECT_EQ(lines[0].y2, 40);
    // A line starts where the previous one ended.
    EXPECT_EQ(lines[1].x1, 30);
    EXPECT_EQ(lines[1].y1, 40);
    EXPECT_EQ(lines[1].pen, red);
    EXPECT_EQ(lines[1].mode, RasterMode::Mask);

    EXPECT_EQ(dc.setBackgroundMode(BackgroundMode::Transparent), BackgroundMode::Opaque);
    EXPECT_EQ(dc.setTextColor(kRed), kBlack);
    EXPECT_EQ(dc.setBackgroundColor(kBlack), kWhite);
    const Font courier{QStringLiteral("Courier New"), 20, 700};
    EXPECT_EQ(dc.selectFont(courier), RecordingSurface::defaultFont());
    dc.textOut(7, 8, QStringLiteral("电压"));
    const auto text = dc.findText(QStringLiteral("电压"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->x, 7);
    EXPECT_EQ(text->y, 8);
    EXPECT_EQ(text->color, kRed);
    EXPECT_EQ(text->background, kBlack);
    EXPECT_EQ(text->mode, BackgroundMode::Transparent);
    EXPECT_EQ(text->font, courier);
    EXPECT_FALSE(dc.findText(QStringLiteral("电")).has_value());
    EXPECT_EQ(dc.fontMetrics().height, 20);
}

TEST(RecordingSurface, AnAreaKeepsOnlyItsLatestDrawing)
{
    RecordingArea area(40, 30, Rgb{1, 2, 3});
    {
        AreaScope scope(area);
        EXPECT_TRUE(area.isOpen());
        scope.surface().selectPen(Pen{PenStyle::Solid, 2, kRed});
        scope.surface().textOut(0, 0, QStringLiteral("first"));
    }
    {
        AreaScope scope(area);
        // A fresh surface: the pen of the last drawing is gone.
        scope.surface().lineTo(1, 1);
    }
    EXPECT_FALSE(area.isOpen());
    EXPECT_EQ(area.timesShown(), 2);
    const auto &calls = area.surface().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, RecordingSurface::Op::Erase);
    EXPECT_EQ(calls[0].color, (Rgb{1, 2, 3}));
    EXPECT_EQ(area.surface().lines()[0].pen, RecordingSurface::defaultPen());
    EXPECT_TRUE(area.surface().texts().empty());
}

TEST(QPainterSurface, RasterModesCombineWithThePixelsThere)
{
    QImage img(60, 30, QImage::Format_RGB32);
    {
        QPainterSurface dc(img);
        dc.erase(kWhite);
        // A black vertical bar, then a red line across it in each mode.
        dc.selectPen(Pen{PenStyle::Solid, 1, kBlack});
        for (int x = 20; x < 24; ++x) {
            dc.moveTo(x, 0);
            dc.lineTo(x, 29);
        }
        dc.selectPen(Pen{PenStyle::Solid, 1, kRed});
        dc.moveTo(0, 5);
        dc.lineTo(59, 5);
        dc.setRasterMode(RasterMode::Mask);
        dc.moveTo(0, 10);
        dc.lineTo(59, 10);
        dc.setRasterMode(RasterMode::Invert);
        dc.moveTo(0, 15);
        dc.lineTo(59, 15);
    }
    // Copy paints over the bar, mask keeps black where black was, invert flips whatever is there.
    EXPECT_EQ(pixel(img, 10, 5), kRed);
    EXPECT_EQ(pixel(img, 21, 5), kRed);
    EXPECT_EQ(pixel(img, 10, 10), kRed);
    EXPECT_EQ(pixel(img, 21, 10), kBlack);
    EXPECT_EQ(pixel(img, 10, 15), kBlack);
    EXPECT_EQ(pixel(img, 21, 15), kWhite);
    EXPECT_EQ(pixel(img, 10, 20), kWhite);
}

TEST(QPainterSurface, ThinLinesStopShortOfTheirEndSoAChainFlipsEachPixelOnce)
{
    QImage img(20, 20, QImage::Format_RGB32);
    {
        QPainterSurface dc(img);
        dc.erase(kWhite);
        dc.setRasterMode(RasterMode::Invert);
        dc.moveTo(2, 5);
        dc.lineTo(10, 5);
        dc.lineTo(10, 12);
    }
    // The corner belongs to the second line only; the chain's own last point is not drawn.
    EXPECT_EQ(pixel(img, 1, 5), kWhite);
    EXPECT_EQ(pixel(img, 2, 5), kBlack);
    EXPECT_EQ(pixel(img, 9, 5), kBlack);
    EXPECT_EQ(pixel(img, 10, 5), kBlack);
    EXPECT_EQ(pixel(img, 11, 5), kWhite);
    EXPECT_EQ(pixel(img, 10, 11), kBlack);
    EXPECT_EQ(pixel(img, 10, 12), kWhite);
}

TEST(QPainterSurface, RectanglesAreFilledWhiteAndTextIsCopiedInEveryMode)
{
    QImage img(120, 60, QImage::Format_RGB32);
    {
        QPainterSurface dc(img);
        dc.erase(kBlack);
        dc.selectPen(Pen{PenStyle::Solid, 1, kRed});
        dc.rectangle(10, 10, 30, 30);
        // Opaque text boxes its background; transparent text leaves what is there.
        dc.setRasterMode(RasterMode::Invert);
        dc.setBackgroundColor(Rgb{0, 0, 255});
        dc.setTextColor(kWhite);
        dc.textOut(40, 0, QStringLiteral("W"));
        dc.setBackgroundMode(BackgroundMode::Transparent);
        dc.textOut(40, 30, QStringLiteral("W"));
        EXPECT_GT(dc.textWidth(QStringLiteral("WW")), dc.textWidth(QStringLiteral("W")));
        EXPECT_GT(dc.fontMetrics().height, 10);
    }
    EXPECT_EQ(pixel(img, 10, 10), kRed);
    EXPECT_EQ(pixel(img, 29, 29), kRed);
    EXPECT_EQ(pixel(img, 20, 20), kWhite);
    EXPECT_EQ(pixel(img, 30, 30), kBlack);
    EXPECT_TRUE(anyPixelOf(img, Rgb{0, 0, 255}, QRect(40, 0, 10, 16)));
    EXPECT_TRUE(anyPixelOf(img, kWhite, QRect(40, 0, 20, 20)));
    EXPECT_FALSE(anyPixelOf(img, Rgb{0, 0, 255}, QRect(40, 30, 20, 20)));
    EXPECT_TRUE(anyPixelOf(img, kWhite, QRect(40, 30, 20, 20)));
}

TEST(Fonts, MissingFacesFallBackToInstalledOnes)
{
    const QFontInfo mono(toQFont(Font{QStringLiteral("Courier New"), 16, 400}));
    EXPECT_TRUE(mono.family() == QStringLiteral("Courier New") ||
                mono.family() == QStringLiteral("Liberation Mono"))
        << mono.family().toStdString();
    EXPECT_TRUE(mono.fixedPitch());
    const QFontInfo form(formFont());
    EXPECT_TRUE(form.family() == QStringLiteral("宋体") || form.family().contains(QStringLiteral("CJK")))
        << form.family().toStdString();
    EXPECT_EQ(formFont().pointSize(), 12);
    // A font's height is its cell: ascent and descent together fit in it.
    for (const QString &face : {QString(), QStringLiteral("宋体"), QStringLiteral("Courier New")}) {
        const QFontMetrics cell(toQFont(Font{face, 24, 700}));
        EXPECT_LE(cell.height(), 24) << face.toStdString();
        EXPECT_GE(cell.height(), 18) << face.toStdString();
    }
    EXPECT_EQ(toQFont(Font{QString(), -5, 99999}).pixelSize(), 1);
    // A character height is the em: the cell around it is taller.
    const QFont em = toQFont(Font{QStringLiteral("Courier New"), 15, 600, true});
    EXPECT_EQ(em.pixelSize(), 15);
    EXPECT_GT(QFontMetrics(em).height(), 15);
    EXPECT_EQ(toQFont(Font{QStringLiteral("Courier New"), 15, 600}).pixelSize(), 13);
    EXPECT_EQ(toQFont(Font{QStringLiteral("Courier New"), -9, 600, true}).pixelSize(), 1);
}

TEST(Canvas, OwnsAnImageOfItsClientSizeErasedToItsBackground)
{
    struct Case {
        CanvasKind kind;
        int clientWidth;
        bool white;
    };
    const Case cases[] = {
        {CanvasKind::DrawingArea, 436, true}, {CanvasKind::PlotWindow, 436, true},
        {CanvasKind::ValueBox, 436, false},   {CanvasKind::ThinValueBox, 438, false},
        {CanvasKind::EdgedArea, 438, false},  {CanvasKind::TextArea, 440, false},
    };
    for (const Case &c : cases) {
        Canvas canvas(c.kind);
        canvas.resize(440, 170);
        EXPECT_EQ(canvas.whiteBackground(), c.white);
        Surface &dc = canvas.begin();
        EXPECT_EQ(canvas.image().width(), c.clientWidth);
        EXPECT_EQ(dc.width(), canvas.image().width());
        EXPECT_EQ(dc.height(), canvas.image().height());
        dc.selectPen(Pen{PenStyle::Solid, 1, kRed});
        dc.moveTo(0, 0);
        dc.lineTo(5, 0);
        canvas.end();
        EXPECT_EQ(pixel(canvas.image(), 2, 0), kRed);
        EXPECT_EQ(pixel(canvas.image(), 50, 50), canvas.background());
        // Drawing again starts from the background.
        canvas.begin();
        canvas.end();
        EXPECT_EQ(pixel(canvas.image(), 2, 0), canvas.background());
        if (c.white) {
            EXPECT_EQ(canvas.background(), kWhite);
        }
        // The frame shows around the picture on screen.
        const QImage shot = canvas.snapshot();
        EXPECT_EQ(shot.size(), QSize(440, 170));
    }
}

TEST(QPainterSurface, ABorrowedPainterGetsItsStateBack)
{
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setPen(QColor(0, 255, 0));
    const QFont font = painter.font();
    {
        QPainterSurface dc(painter, 40, 40);
        EXPECT_EQ(dc.width(), 40);
        dc.selectPen(Pen{PenStyle::Dash, 3, kRed});
        dc.selectFont(Font{QStringLiteral("Courier New"), 30, 700});
        dc.setRasterMode(RasterMode::Mask);
        dc.moveTo(0, 20);
        dc.lineTo(39, 20);
    }
    EXPECT_EQ(painter.pen().color(), QColor(0, 255, 0));
    EXPECT_EQ(painter.font(), font);
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
    painter.end();
    EXPECT_EQ(pixel(img, 1, 20), kRed);
}

TEST(Canvas, AnOverlayDrawsOverThePictureAsItIs)
{
    Canvas canvas(CanvasKind::DrawingArea);
    canvas.resize(100, 60);
    Surface &dc = canvas.begin();
    dc.selectPen(Pen{PenStyle::Solid, 1, kRed});
    dc.moveTo(0, 10);
    dc.lineTo(90, 10);
    canvas.end();
    // A cursor in invert mode, drawn twice, leaves the page as it was.
    for (int pass = 0; pass < 2; ++pass) {
        Surface &over = canvas.beginOverlay();
        over.setRasterMode(RasterMode::Invert);
        over.moveTo(40, 0);
        over.lineTo(40, 50);
        canvas.end();
        EXPECT_EQ(pixel(canvas.image(), 20, 10), kRed);
        EXPECT_EQ(pixel(canvas.image(), 40, 30), pass == 0 ? kBlack : kWhite);
        EXPECT_EQ(pixel(canvas.image(), 40, 10), pass == 0 ? (Rgb{0, 255, 255}) : kRed);
    }
}

TEST(QPainterSurface, TwoPixelLinesCoverWhatLiesWithinAPixelOfThemInEveryMode)
{
    QImage img(30, 20, QImage::Format_RGB32);
    const Rgb blue{0, 0, 255};
    {
        QPainterSurface dc(img);
        dc.erase(kWhite);
        dc.selectPen(Pen{PenStyle::Solid, 2, blue});
        dc.moveTo(2, 10);
        dc.lineTo(20, 10);
    }
    // Pixel centres within one pixel of the line: rows 9 and 10, and the round ends reach one
    // pixel past each end.
    for (int y = 7; y <= 12; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(pixel(img, x, y), (y == 9 || y == 10) && x >= 1 && x <= 20 ? blue : kWhite)
                << x << "," << y;

    // Inverted, each pixel flips once, so drawing it twice (a cursor drawn and erased) leaves the
    // picture as it was; the mask mode keeps black where black was.
    const QImage before = img;
    {
        QPainterSurface dc(img);
        dc.selectPen(Pen{PenStyle::Solid, 2, kRed});
        dc.setRasterMode(RasterMode::Invert);
        dc.moveTo(5, 0);
        dc.lineTo(9, 19);
        EXPECT_EQ(pixel(img, 7, 10), (Rgb{255, 255, 0}));
        dc.moveTo(5, 0);
        dc.lineTo(9, 19);
    }
    EXPECT_EQ(img, before);
    {
        QPainterSurface dc(img);
        dc.selectPen(Pen{PenStyle::Solid, 2, kRed});
        dc.setRasterMode(RasterMode::Mask);
        dc.moveTo(0, 10);
        dc.lineTo(29, 10);
    }
    EXPECT_EQ(pixel(img, 10, 10), kBlack);
    EXPECT_EQ(pixel(img, 25, 10), kRed);
}

TEST(QPainterSurface, FarOffLinesAreClippedWithoutWalkingTheirLength)
{
    QImage img(40, 20, QImage::Format_RGB32);
    {
        QPainterSurface dc(img);
        dc.erase(kWhite);
        dc.setRasterMode(RasterMode::Mask);
        dc.selectPen(Pen{PenStyle::Solid, 1, kBlack});
        // A clamped coordinate from a wild record, a line wholly outside, and the int limits.
        dc.moveTo(-1000000, 5);
        dc.lineTo(1000000, 5);
        dc.moveTo(-500, -500);
        dc.lineTo(-400, 900000);
        dc.moveTo(INT_MIN, INT_MIN);
        dc.lineTo(INT_MAX, INT_MAX);
        dc.selectPen(Pen{PenStyle::Solid, 2, kBlack});
        dc.setRasterMode(RasterMode::Copy);
        dc.moveTo(20, -1000000);
        dc.lineTo(20, 1000000);
    }
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(pixel(img, x, 5), kBlack) << x;
    EXPECT_EQ(pixel(img, 5, 15), kWhite);
    EXPECT_EQ(pixel(img, 20, 15), kBlack);
}

TEST(QPainterSurface, TextsDrawnAgainLookTheSame)
{
    // The second drawing of a text is a copy of the first one's picture; it must not differ from
    // a drawing of its own, nor keep an earlier colour.
    auto draw = [](Rgb colour) {
        QImage img(200, 40, QImage::Format_RGB32);
        QPainterSurface dc(img);
        dc.erase(Rgb{192, 192, 192});
        dc.setBackgroundMode(BackgroundMode::Transparent);
        dc.setTextColor(colour);
        dc.textOut(3, 2, QString::fromUtf8("峰值电流：    0.551 安"));
        dc.setBackgroundMode(BackgroundMode::Opaque);
        dc.textOut(3, 20, QStringLiteral("Peak  Cur  :  0.551 A"));
        return img;
    };
    QPainterSurface::forgetDrawnTexts();
    const QImage first = draw(kRed);
    const QImage again = draw(kRed);
    QPainterSurface::forgetDrawnTexts();
    const QImage fresh = draw(kRed);
    EXPECT_EQ(again, first);
    EXPECT_EQ(fresh, first);
    EXPECT_TRUE(anyPixelOf(first, kRed, QRect(0, 0, 200, 20)));
    const QImage blue = draw(Rgb{0, 0, 255});
    EXPECT_FALSE(anyPixelOf(blue, kRed, QRect(0, 0, 200, 40)));
    EXPECT_TRUE(anyPixelOf(blue, Rgb{0, 0, 255}, QRect(0, 0, 200, 20)));
    // The opaque box stands behind the second text.
    EXPECT_EQ(pixel(first, 3, 21), kWhite);
}

TEST(QPainterSurface, ATextDrawnAgainKeepsItsFontsKindOfHeight)
{
    // The same face, height and weight as a cell height and as a character height are two fonts;
    // the picture of one must not stand in for the other.
    auto draw = [](bool characterHeight) {
        QImage img(200, 40, QImage::Format_RGB32);
        QPainterSurface dc(img);
        dc.erase(kWhite);
        dc.selectFont(Font{QStringLiteral("Courier New"), 20, 600, characterHeight});
        dc.setBackgroundMode(BackgroundMode::Opaque);
        dc.setBackgroundColor(kRed);
        dc.textOut(2, 2, QStringLiteral("100.0%"));
        return img;
    };
    QPainterSurface::forgetDrawnTexts();
    const QImage cell = draw(false);
    const QImage em = draw(true);
    QPainterSurface::forgetDrawnTexts();
    EXPECT_EQ(draw(true), em);
    EXPECT_NE(em, cell);
    // The opaque box is as wide as the text in its own font.
    const int cellWidth =
        QFontMetrics(toQFont(Font{QStringLiteral("Courier New"), 20, 600})).horizontalAdvance("100.0%");
    const int emWidth =
        QFontMetrics(toQFont(Font{QStringLiteral("Courier New"), 20, 600, true})).horizontalAdvance("100.0%");
    ASSERT_LT(cellWidth, emWidth);
    EXPECT_EQ(pixel(cell, 2 + cellWidth - 1, 3), kRed);
    EXPECT_EQ(pixel(cell, 2 + cellWidth, 3), kWhite);
    EXPECT_EQ(pixel(em, 2 + emWidth - 1, 3), kRed);
}

TEST(QPainterSurface, TextsLookAsTheToolkitDrawsThem)
{
    // A text is drawn on a picture of its cell with a margin and copied over the surface; it must
    // look exactly as the toolkit draws it there, in every font the pages use, in both
    // languages, opaque or not: plain numbers, kerned pairs, ligatures, shaped scripts, a lone
    // character, fallback faces.
    const Font fonts[] = {
        QPainterSurface::defaultFont(),
        Font{QString(), 25, 700},
        Font{QString(), 13, 400},
        Font{QStringLiteral("宋体"), 16, 400},
        Font{QStringLiteral("Courier New"), 20, 600, true},
        Font{QStringLiteral("Arial"), 14, 400},
    };
    const char *texts[] = {
        "220.1V",
        "  0.551A",
        "-12.75",
        "Sensitivity:  12.34  V/Div",
        "Peak Voltage:  311.5  V",
        "Start Phase:  12.3°",
        "峰值:  311.5  伏",
        "格值:  50.00  伏/格",
        "AVAWAY Te.7,1 Yo",
        "office fifty flow",
        "Ωμ 10.0 ΩΩ",
        "K",
        " ",
        "100.0%",
    };
    constexpr Rgb kTeal{0, 128, 128};
    for (const Font &font : fonts)
        for (const char *text : texts)
            for (const bool opaque : {false, true}) {
                SCOPED_TRACE(font.face.toStdString() + " " + std::to_string(font.height) + " " + text +
                             (opaque ? " opaque" : " transparent"));
                const QString s = QString::fromUtf8(text);
                QPainterSurface::forgetDrawnTexts();
                QImage drawn(360, 40, QImage::Format_RGB32);
                {
                    QPainterSurface dc(drawn);
                    dc.erase(Rgb{192, 192, 192});
                    dc.selectFont(font);
                    dc.setBackgroundMode(opaque ? BackgroundMode::Opaque : BackgroundMode::Transparent);
                    dc.setBackgroundColor(kWhite);
                    dc.setTextColor(kTeal);
                    dc.textOut(7, 5, s);
                }
                QImage expected(360, 40, QImage::Format_RGB32);
                expected.fill(QColor(192, 192, 192));
                {
                    const QFont qfont = toQFont(font);
                    const QFontMetrics fm(qfont);
                    const int margin = std::max(2, fm.height() / 4);
                    QImage picture(fm.horizontalAdvance(s) + 2 * margin, fm.height() + 2 * margin,
                                   QImage::Format_ARGB32_Premultiplied);
                    picture.fill(Qt::transparent);
                    {
                        QPainter painter(&picture);
                        painter.setFont(qfont);
                        painter.setPen(QColor(0, 128, 128));
                        painter.drawText(margin, margin + fm.ascent(), s);
                    }
                    QPainter painter(&expected);
                    if (opaque)
                        painter.fillRect(7, 5, fm.horizontalAdvance(s), fm.height(), Qt::white);
                    painter.drawImage(7 - margin, 5 - margin, picture);
                }
                EXPECT_EQ(drawn, expected);
            }
}

TEST(QPainterSurface, TextsThatRepeatStayPicturesAndNewValuesOfEveryTestAreLetGo)
{
    QPainterSurface::forgetDrawnTexts();
    QImage image(400, 60, QImage::Format_RGB32);
    const auto draw = [&image](const QString &text) {
        QPainterSurface dc(image);
        dc.selectFont(Font{QStringLiteral("Arial"), 14, 400});
        dc.textOut(3, 3, text);
    };
    // What the pages draw before the first test stays for the run.
    const QString caption = QStringLiteral("Peak Voltage:");
    draw(caption);
    QPainterSurface::warmUpTexts();
    const QString unit = QStringLiteral("V/Div");
    std::vector<qsizetype> kept;
    // A long continuous run: the captions of every test, and values that never come again.
    for (int test = 0; test < 3000; ++test) {
        draw(unit);
        for (int value = 0; value < 6; ++value)
            draw(QString::asprintf("%7.2f %d", test * 0.37 + value, value));
        if (test % 500 == 499)
            kept.push_back(TextPictures::keptBytes());
    }
    // The memory the pictures take stops growing once the first few hundred tests are done (it
    // goes up and down as pictures are let go).
    ASSERT_EQ(kept.size(), 6u);
    for (std::size_t i = 1; i < kept.size(); ++i)
        EXPECT_LE(kept[i], kept[0] * 2) << "after " << (i + 1) * 500 << " tests";
    EXPECT_LT(*std::max_element(kept.begin(), kept.end()), 600 * 1024);
    // The caption and the unit are still pictures: drawing them makes none.
    const long long made = TextPictures::madeCount();
    draw(caption);
    draw(unit);
    EXPECT_EQ(TextPictures::madeCount(), made);
    draw(QStringLiteral("a new value"));
    EXPECT_EQ(TextPictures::madeCount(), made + 1);
    QPainterSurface::forgetDrawnTexts();
}

TEST(QPainterSurface, ACharacterNoFontHasDrawsAReplacementMark)
{
    // Vai and Adlam letters are in no font the program depends on; U+E000 is a private character.
    const QString lacking = QString::fromUtf8("ꔀ𞤀\uE000");
    for (const Font &font : {Font{QStringLiteral("Courier New"), 40, 600, true}, Font{}}) {
        SCOPED_TRACE(font.face.toStdString());
        const QFont qfont = toQFont(font);
        EXPECT_EQ(WithVisibleReplacements(QStringLiteral("T8-") + lacking + QStringLiteral(" 高频"), qfont),
                  QStringLiteral("T8-\uFFFD\uFFFD\uFFFD 高频"));
        // What the fonts have, marks and spaces stay as they are.
        const QString drawable = QString::fromUtf8("Ωж€™高频ｱ e\u0301\u200d");
        EXPECT_EQ(WithVisibleReplacements(drawable, qfont), drawable);

        // On the page the mark leaves ink where the character stood.
        QImage image(300, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainterSurface dc(image);
            dc.selectFont(font);
            dc.setBackgroundMode(BackgroundMode::Transparent);
            dc.textOut(10, 10, lacking.left(1));
            EXPECT_GT(dc.textWidth(lacking.left(1)), 0);
        }
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(ink, 20);
    }
}
