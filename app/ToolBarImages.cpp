#include "app/ToolBarImages.h"

#include "control/CommandIds.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <cmath>

namespace {
const QColor kInk(0, 0, 0);
const QColor kPaper(255, 255, 255);
const QColor kBlue(0, 0, 160);
const QColor kRed(192, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kYellow(224, 192, 0);
const QColor kGrey(128, 128, 128);

// A sheet of paper with a folded corner, the base of the document and page images.
void drawSheet(QPainter &p, const QColor &fill = kPaper)
{
    const QPolygon sheet({{2, 0}, {10, 0}, {13, 3}, {13, 14}, {2, 14}});
    p.setPen(kInk);
    p.setBrush(fill);
    p.drawPolygon(sheet);
    p.drawLine(10, 0, 10, 3);
    p.drawLine(10, 3, 13, 3);
}

// One to three tiny letters, for buttons that differ only by what they test or show.
void drawLetters(QPainter &p, const QString &letters, const QColor &colour, QRect box)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(letters.size() > 1 ? 6 : 8);
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, letters);
}

// A test button: a waveform over a letter strip.
void drawTest(QPainter &p, const QString &letters, const QColor &wave, bool fast, bool ramp)
{
    p.setPen(kInk);
    p.setBrush(QColor(255, 255, 224));
    p.drawRect(0, 0, 15, 14);
    QPainterPath path;
    const int periods = fast ? 4 : 1;
    for (int x = 1; x <= 14; ++x) {
        const double phase = (x - 1) / 13.0 * periods * 2 * 3.14159265;
        const double amp = ramp ? 3.5 * (x - 1) / 13.0 : 3.5;
        const double y = 4.5 - amp * std::sin(phase);
        if (x == 1)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(wave);
    p.drawPath(path);
    drawLetters(p, letters, kBlue, QRect(0, 8, 16, 7));
}

// A page button: a sheet with a small chart and its letter.
void drawPage(QPainter &p, const QString &letters, const QColor &colour)
{
    drawSheet(p, QColor(240, 248, 255));
    p.setPen(colour);
    p.drawLine(4, 6, 6, 3);
    p.drawLine(6, 3, 8, 6);
    p.drawLine(8, 6, 11, 4);
    drawLetters(p, letters, colour, QRect(2, 7, 12, 8));
}

void drawImage(QPainter &p, int id)
{
    switch (id) {
    case Cmd::FileNew: drawSheet(p); break;
    case Cmd::FileOpen:
        p.setPen(kInk);
        p.setBrush(kYellow);
        p.drawPolygon(QPolygon({{0, 3}, {5, 3}, {6, 5}, {14, 5}, {14, 13}, {0, 13}}));
        p.setBrush(QColor(255, 232, 128));
        p.drawPolygon(QPolygon({{2, 7}, {15, 7}, {13, 13}, {0, 13}}));
        break;
    case Cmd::FileSaveAs:
        p.setPen(kInk);
        p.setBrush(kBlue);
        p.drawRect(1, 1, 13, 13);
        p.setBrush(kPaper);
        p.drawRect(3, 1, 9, 5);
        p.setBrush(kGrey);
        p.drawRect(4, 9, 7, 5);
        p.setPen(kRed);
        p.drawLine(10, 3, 15, 3);
        p.drawLine(13, 1, 15, 3);
        p.drawLine(13, 5, 15, 3);
        break;
    case Cmd::TestInput: drawTest(p, QStringLiteral("I"), kRed, false, false); break;
    case Cmd::TestOutput: drawTest(p, QStringLiteral("O"), kGreen, true, false); break;
    case Cmd::TestStart: drawTest(p, QStringLiteral("S"), kRed, true, true); break;
    case Cmd::TestInputOutput: drawTest(p, QStringLiteral("I+O"), kGreen, false, false); break;
    case Cmd::TestFull: drawTest(p, QStringLiteral("ALL"), kRed, true, true); break;
    case Cmd::StartContinuous:
        p.setPen(kInk);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygon({{4, 1}, {13, 7}, {4, 13}}));
        break;
    case Cmd::StopContinuous:
        p.setPen(kInk);
        p.setBrush(kRed);
        p.drawRect(3, 2, 9, 9);
        break;
    case Cmd::ViewInput: drawPage(p, QStringLiteral("I"), kRed); break;
    case Cmd::ViewOutput: drawPage(p, QStringLiteral("O"), kGreen); break;
    case Cmd::ViewStart: drawPage(p, QStringLiteral("S"), kBlue); break;
    case Cmd::ViewInputOutput: drawPage(p, QStringLiteral("IO"), kBlue); break;
    case Cmd::ViewHarmonics:
        drawSheet(p, QColor(240, 248, 255));
        p.setPen(kBlue);
        for (int i = 0; i < 4; ++i)
            p.drawLine(4 + 2 * i, 12, 4 + 2 * i, 4 + 2 * i);
        break;
    case Cmd::ProductRecord:
        p.setPen(kInk);
        p.setBrush(kPaper);
        p.drawRect(0, 2, 15, 11);
        p.setPen(kBlue);
        p.drawLine(2, 5, 12, 5);
        p.drawLine(2, 8, 12, 8);
        p.drawLine(2, 11, 8, 11);
        break;
    case Cmd::NumberPlusOne:
        p.setPen(kInk);
        p.setBrush(kPaper);
        p.drawRect(0, 1, 15, 13);
        drawLetters(p, QStringLiteral("+1"), kRed, QRect(0, 1, 16, 14));
        break;
    case Cmd::FilePrint:
        p.setPen(kInk);
        p.setBrush(kPaper);
        p.drawRect(4, 0, 7, 5);
        p.setBrush(kGrey);
        p.drawRect(0, 5, 15, 6);
        p.setBrush(kPaper);
        p.drawRect(3, 9, 9, 5);
        break;
    case Cmd::AppAbout:
        p.setPen(kInk);
        p.setBrush(QColor(255, 255, 192));
        p.drawEllipse(1, 0, 13, 13);
        drawLetters(p, QStringLiteral("?"), kBlue, QRect(1, 0, 14, 14));
        break;
    default: break;
    }
}
} // namespace

QImage ToolBarImage(int id)
{
    QImage image(kButtonWidth, kButtonHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawImage(p, id);
    return image;
}

QIcon AppIcon()
{
    // A lamp tube over a ballast box.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(255, 255, 200));
    p.drawRoundedRect(QRectF(2.5, 3.5, 27, 7), 3, 3);
    p.setBrush(QColor(60, 90, 170));
    p.drawRect(QRectF(6.5, 15.5, 19, 13));
    p.setPen(QPen(kYellow, 2));
    p.drawLine(QPointF(16, 11), QPointF(16, 15));
    p.setPen(QPen(kPaper, 1.5));
    p.drawLine(QPointF(10, 22), QPointF(13, 19));
    p.drawLine(QPointF(13, 19), QPointF(17, 25));
    p.drawLine(QPointF(17, 25), QPointF(21, 19));
    p.end();
    return QIcon(QPixmap::fromImage(image));
}
