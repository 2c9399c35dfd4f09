#include "platform/ui/Fonts.h"

#include <QGuiApplication>

#include <algorithm>

QStringList fontFamiliesFor(const QString &face)
{
    static const QStringList chineseSerif = {QStringLiteral("Noto Serif CJK SC"),
                                             QStringLiteral("AR PL UMing CN"),
                                             QStringLiteral("Noto Sans CJK SC")};
    // No face named means the application's own font, with a Chinese fallback behind it.
    if (face.isEmpty()) {
        QStringList families = {QGuiApplication::font().family()};
        families << QStringLiteral("Noto Sans CJK SC");
        return families;
    }
    if (face == QStringLiteral("宋体") || face.compare(QStringLiteral("SimSun"), Qt::CaseInsensitive) == 0 ||
        face == QStringLiteral("新宋体") || face == QStringLiteral("仿宋_GB2312")) {
        QStringList families = {face};
        families << chineseSerif;
        return families;
    }
    if (face.compare(QStringLiteral("Courier New"), Qt::CaseInsensitive) == 0)
        return {face, QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
    if (face.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) == 0)
        return {face, QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC")};
    if (face.compare(QStringLiteral("Times New Roman"), Qt::CaseInsensitive) == 0)
        return {face, QStringLiteral("Liberation Serif"), QStringLiteral("Noto Serif CJK SC")};
    return {face, QStringLiteral("Noto Sans CJK SC")};
}

QFont toQFont(const Font &font)
{
    QFont f;
    f.setFamilies(fontFamiliesFor(font.face));
    // Qt refuses a pixel size of zero or less, so a height of 0 becomes 1; a weight of 0 likewise
    // becomes 100.
    f.setPixelSize(std::clamp(font.height, 1, 2000));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
    return f;
}

// Sized in points, so its pixel height follows the screen's resolution, unlike the pixel sizes of
// toQFont().
QFont formFont()
{
    QFont f;
    f.setFamilies(fontFamiliesFor(QStringLiteral("宋体")));
    f.setPointSize(12);
    return f;
}
