#include "platform/paint/Fonts.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QTextLayout>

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

namespace {

// Latin, Greek, Cyrillic, the CJK punctuation, kana and unified ideographs and the full-width
// forms: the fonts the program depends on draw every one of them.
bool surelyDrawn(char32_t c)
{
    return c < 0x0530 || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x30FF) ||
           (c >= 0x4E00 && c <= 0x9FEF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool drawable(char32_t c, const QFont &font)
{
    static QHash<QString, bool> known;
    const QString key = font.key() + QLatin1Char('/') + QString::number(uint(c));
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    // A layout finds the glyph in any fall-back font; glyph 0 is the one for a missing character.
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool any = false, missing = false;
    for (const QGlyphRun &run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes()) {
            any = true;
            missing = missing || glyph == 0;
        }
    const bool result = any && !missing;
    if (known.size() > 100000)
        known.clear();
    known.insert(key, result);
    return result;
}

} // namespace

QString WithVisibleReplacements(const QString &text, const QFont &font)
{
    bool plain = true;
    for (const QChar c : text)
        plain = plain && (c.unicode() < 0x0530 || (c.unicode() >= 0x3000 && c.unicode() <= 0x9FEF));
    if (plain)
        return text;
    QString out;
    out.reserve(text.size());
    const QList<uint> characters = text.toUcs4();
    for (const uint c : characters) {
        // A space, a line break, a joiner or a mark draws nothing of its own on purpose.
        const QChar::Category category = QChar::category(c);
        const bool invisible = QChar::isSpace(c) || category == QChar::Other_Control ||
                               category == QChar::Other_Format || category == QChar::Mark_NonSpacing ||
                               category == QChar::Mark_Enclosing;
        if (invisible || surelyDrawn(char32_t(c)) || drawable(char32_t(c), font))
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        else
            out += QChar(0xFFFD);
    }
    return out;
}
