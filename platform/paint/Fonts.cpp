#include "platform/paint/Fonts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>

#include <algorithm>

QStringList fontFamiliesFor(const QString &face)
{
    static const QStringList chineseSerif = {QStringLiteral("Noto Serif CJK SC"),
                                             QStringLiteral("AR PL UMing CN"),
                                             QStringLiteral("Noto Sans CJK SC")};
    if (face.isEmpty())
        return {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                QGuiApplication::font().family()};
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
    // The same fonts are asked for on every drawing; measuring each once keeps drawing fast.
    static QHash<QString, QFont> made;
    const int height = std::clamp(font.height, 1, 2000);
    const int weight = std::clamp(font.weight, 100, 900);
    const QString key = font.face + QLatin1Char('/') + QString::number(height) + QLatin1Char('/') +
                        QString::number(weight) +
                        (font.characterHeight ? QLatin1String("/em") : QLatin1String());
    const auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;

    QFont f;
    f.setFamilies(fontFamiliesFor(font.face));
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (font.characterHeight) {
        f.setPixelSize(height);
        made.insert(key, f);
        return f;
    }
    // The height is that of the character cell (ascent plus descent), as the device-context fonts
    // the pages were laid out for; faces with tall line spacing get a smaller em to fit it.
    int pixels = height;
    for (int attempt = 0; attempt < 3; ++attempt) {
        f.setPixelSize(pixels);
        const int cell = QFontMetrics(f).height();
        if (cell <= height || pixels == 1)
            break;
        pixels = std::max(1, pixels * height / cell);
    }
    made.insert(key, f);
    return f;
}

QFont formFont()
{
    QFont f;
    f.setFamilies(fontFamiliesFor(QStringLiteral("宋体")));
    f.setPointSize(12);
    return f;
}
