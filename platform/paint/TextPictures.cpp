#include "platform/paint/TextPictures.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QColor toQColor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

// A text drawn once in a font and colour on a transparent picture, with the margin around it.
struct DrawnText {
    QImage picture;
    int margin = 0;
    // The text's advance and the font's height: the box of an opaque text.
    int advance = 0;
    int height = 0;
};

// A character as the toolkit lays it out on its own: the font it comes from (the face or a
// fallback), its glyph and its advance.
struct Glyph {
    QRawFont font;
    quint32 index = 0;
    qreal advance = 0;
    bool alone = false; // laid out as one glyph of one font
};

// What is known of a font's characters and pairs.
struct Face {
    QFont qfont;
    int margin = 0;
    int height = 0;
    int ascent = 0;
    QHash<char16_t, Glyph> glyphs;
    // By first << 16 | second: whether the pair is laid out as its two glyphs side by side.
    QHash<quint32, bool> pairs;
    // Texts drawn in the face, for the warm-up (the first few hundred).
    QStringList drawn;
};

// The pictures of texts, by font key, colour and text. A page draws the same captions, units and
// steady values on every test, while a changing value makes a text that may never be seen again:
// so pictures are kept for a turn of a few tests' worth of new pictures and the turn before it, and
// a picture drawn again moves into the present turn. What repeats stays; the rest goes, and the
// memory does not grow with the count of tests.
using Pictures = QHash<QString, DrawnText>;

// New pictures in one turn: some hundred tests' changing values.
constexpr qsizetype kTurnBytes = 128 * 1024;
// The pages as they are first drawn, kept for the run, up to many times what they take.
constexpr qsizetype kWarmMostBytes = 8 * 1024 * 1024;

struct Store {
    // The texts drawn before the first test (see warmUp), kept for the run.
    Pictures warm;
    qsizetype warmBytes = 0;
    // The present turn and the one before it.
    Pictures current;
    Pictures previous;
    qsizetype newBytes = 0;
    QHash<QString, std::shared_ptr<Face>> faces;
    long long composed = 0;
    long long made = 0;
};

Store &store()
{
    static Store known;
    return known;
}

// The picture texts are drawn on, at least `size`; it goes with the application.
QImage &scratchPicture(QSize size)
{
    static QImage *scratch = nullptr;
    if (!scratch) {
        scratch = new QImage;
        qAddPostRoutine([] {
            delete scratch;
            scratch = nullptr;
        });
    }
    if (scratch->width() < size.width() || scratch->height() < size.height())
        *scratch = QImage(size.expandedTo(scratch->size()).expandedTo(QSize(512, 64)),
                          QImage::Format_ARGB32_Premultiplied);
    return *scratch;
}

// Characters of scripts whose texts are drawn glyph after glyph: Latin letters, digits and
// signs, the degree sign, Chinese characters and punctuation, full-width forms. Their pairs are
// still checked.
bool sitsAlone(char16_t c)
{
    return (c >= 0x20 && c < 0x7f) || c == 0xb0 || (c >= 0x3000 && c <= 0x303f) ||
           (c >= 0x4e00 && c <= 0x9fff) || (c >= 0xff00 && c <= 0xffef);
}

QList<QGlyphRun> layOut(const QFont &qfont, const QString &text)
{
    QTextLayout layout(text, qfont);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

const Glyph &glyphOf(Face &face, char16_t c)
{
    const auto found = face.glyphs.constFind(c);
    if (found != face.glyphs.constEnd())
        return *found;
    Glyph g;
    const QList<QGlyphRun> runs = layOut(face.qfont, QString(QChar(c)));
    if (runs.size() == 1 && runs.front().glyphIndexes().size() == 1 && runs.front().positions().size() == 1) {
        g.font = runs.front().rawFont();
        g.index = runs.front().glyphIndexes().front();
        g.advance = QFontMetricsF(face.qfont).horizontalAdvance(QChar(c));
        g.alone = true;
    }
    return *face.glyphs.insert(c, g);
}

bool pairSitsAlone(Face &face, char16_t first, char16_t second)
{
    const quint32 key = (quint32(first) << 16) | second;
    const auto found = face.pairs.constFind(key);
    if (found != face.pairs.constEnd())
        return *found;
    // Copies: looking the second up may move the first.
    const Glyph a = glyphOf(face, first);
    const Glyph b = glyphOf(face, second);
    bool alone = a.alone && b.alone;
    if (alone) {
        // The pair's glyphs with their fonts, left to right (the runs of a fallback font may
        // come first).
        struct Placed {
            qreal x;
            quint32 index;
            QRawFont font;
        };
        std::vector<Placed> placed;
        for (const QGlyphRun &run : layOut(face.qfont, QString(QChar(first)) + QChar(second))) {
            const QList<quint32> runIndexes = run.glyphIndexes();
            const QList<QPointF> runPositions = run.positions();
            for (qsizetype i = 0; i < runIndexes.size() && i < runPositions.size(); ++i)
                placed.push_back({runPositions[i].x(), runIndexes[i], run.rawFont()});
        }
        std::sort(placed.begin(), placed.end(), [](const Placed &l, const Placed &r) { return l.x < r.x; });
        alone = placed.size() == 2 && placed[0].index == a.index && placed[1].index == b.index &&
                placed[0].font == a.font && placed[1].font == b.font && placed[0].x == 0 &&
                placed[1].x == a.advance &&
                QFontMetricsF(face.qfont).horizontalAdvance(QString(QChar(first)) + QChar(second)) ==
                    a.advance + b.advance;
    }
    // Texts from documents can bring any pairs: what is known is bounded.
    if (face.pairs.size() > 100000)
        face.pairs.clear();
    face.pairs.insert(key, alone);
    return alone;
}

std::shared_ptr<Face> faceFor(const QString &fontKey, const QFont &qfont)
{
    Store &s = store();
    const auto found = s.faces.constFind(fontKey);
    if (found != s.faces.constEnd())
        return *found;
    auto face = std::make_shared<Face>();
    face->qfont = qfont;
    const QFontMetrics fm(qfont);
    // Room for glyphs that reach beyond their advance or the line (fallback faces are taller).
    face->margin = std::max(2, fm.height() / 4);
    face->height = fm.height();
    face->ascent = fm.ascent();
    return *s.faces.insert(fontKey, face);
}

// Whether the toolkit lays `text` out glyph after glyph: then its glyphs can be drawn without
// laying it out, at the sums of the advances before them.
bool composable(Face &face, const QString &text)
{
    for (const QChar c : text)
        if (!sitsAlone(c.unicode()))
            return false;
    if (text.size() == 1)
        return glyphOf(face, text.front().unicode()).alone;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (!pairSitsAlone(face, text[i].unicode(), text[i + 1].unicode()))
            return false;
    return true;
}

// Draws the glyphs of a composable text with the pen at `origin`.
void drawGlyphs(QPainter &painter, Face &face, QPointF origin, const QString &text)
{
    qreal pen = 0;
    QList<quint32> indexes;
    QList<QPointF> positions;
    QRawFont font;
    const auto flush = [&] {
        if (indexes.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.drawGlyphRun(origin, run);
        indexes.clear();
        positions.clear();
    };
    for (const QChar c : text) {
        const Glyph &g = glyphOf(face, c.unicode());
        if (!(g.font == font)) {
            flush();
            font = g.font;
        }
        indexes.append(g.index);
        positions.append(QPointF(pen, 0));
        pen += g.advance;
    }
    flush();
}

qreal advanceOf(Face &face, const QString &text)
{
    qreal pen = 0;
    for (const QChar c : text)
        pen += glyphOf(face, c.unicode()).advance;
    return pen;
}

DrawnText drawnText(Face &face, const QString &key, const QColor &colour, const QString &text)
{
    Store &s = store();
    if (const auto found = s.warm.constFind(key); found != s.warm.constEnd())
        return *found;
    if (const auto found = s.current.constFind(key); found != s.current.constEnd())
        return *found;
    if (const auto found = s.previous.find(key); found != s.previous.end()) {
        const DrawnText t = *found;
        s.previous.erase(found);
        s.current.insert(key, t);
        return t;
    }
    const bool glyphByGlyph = composable(face, text);
    DrawnText t;
    t.margin = face.margin;
    // As the toolkit measures a text: its advance rounded.
    t.advance =
        glyphByGlyph ? qRound(advanceOf(face, text)) : QFontMetrics(face.qfont).horizontalAdvance(text);
    t.height = face.height;
    // Drawn on a picture kept for the purpose, whose paint engine is made once, and copied out.
    const QRect cell(0, 0, t.advance + 2 * t.margin, t.height + 2 * t.margin);
    QImage &scratch = scratchPicture(cell.size());
    {
        QPainter painter(&scratch);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(cell, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(cell);
        painter.setPen(colour);
        if (glyphByGlyph) {
            drawGlyphs(painter, face, QPointF(t.margin, t.margin + face.ascent), text);
            ++s.composed;
        } else {
            painter.setFont(face.qfont);
            painter.drawText(t.margin, t.margin + face.ascent, text);
        }
    }
    t.picture = scratch.copy(cell);
    ++s.made;
    if (face.drawn.size() < 500)
        face.drawn.append(text);
    const qsizetype size = t.picture.sizeInBytes();
    if (s.newBytes + size > kTurnBytes) {
        s.previous = std::move(s.current);
        s.current = Pictures();
        s.newBytes = 0;
    }
    s.current.insert(key, t);
    s.newBytes += size;
    return t;
}

QString fontKeyOf(const Font &font)
{
    return font.face + QLatin1Char('/') + QString::number(font.height) +
           (font.characterHeight ? QLatin1String("em/") : QLatin1String("/")) + QString::number(font.weight);
}

} // namespace

namespace TextPictures {

void draw(QPainter &painter, const Font &font, const QFont &qfont, Rgb colour, int x, int y,
          const QString &text, const Rgb *background)
{
    const QString fontKey = fontKeyOf(font);
    Face &face = *faceFor(fontKey, qfont);
    const QString key = fontKey + QLatin1Char('/') +
                        QString::number((colour.r << 16) | (colour.g << 8) | colour.b) + QLatin1Char('/') +
                        text;
    const DrawnText t = drawnText(face, key, toQColor(colour), text);
    if (background)
        painter.fillRect(x, y, t.advance, t.height, toQColor(*background));
    painter.drawImage(x - t.margin, y - t.margin, t.picture);
}

long long composedCount()
{
    return store().composed;
}

qsizetype keptBytes()
{
    const Store &s = store();
    qsizetype bytes = 0;
    for (const Pictures *pictures : {&s.warm, &s.current, &s.previous})
        for (const DrawnText &t : *pictures)
            bytes += t.picture.sizeInBytes();
    return bytes;
}

long long madeCount()
{
    return store().made;
}

void forget()
{
    Store &s = store();
    s.warm.clear();
    s.warmBytes = 0;
    s.current.clear();
    s.previous.clear();
    s.newBytes = 0;
}

void warmUp()
{
    Store &s = store();
    // What was drawn before the first test (every page, empty) is what a test draws again
    // whatever page it shows, and however many tests come between.
    for (const Pictures *turn : {&s.previous, &s.current})
        for (auto it = turn->constBegin(); it != turn->constEnd() && s.warmBytes < kWarmMostBytes; ++it) {
            s.warm.insert(it.key(), it.value());
            s.warmBytes += it.value().picture.sizeInBytes();
        }
    s.current.clear();
    s.previous.clear();
    s.newBytes = 0;
    // What changes from test to test: digits, the point, the sign and the blanks of padding.
    const QString changing = QStringLiteral("0123456789 .-");
    const QString numberCharacters = changing + QStringLiteral(",+eE%");
    for (auto it = s.faces.constBegin(); it != s.faces.constEnd(); ++it) {
        Face &face = **it;
        const QStringList texts = face.drawn;
        QString characters = numberCharacters;
        for (const QString &text : texts)
            for (const QChar c : text)
                if (sitsAlone(c.unicode()) && !characters.contains(c))
                    characters.append(c);
        // The glyphs rendered at every sub-pixel position a pen can take.
        {
            const QFontMetrics fm(face.qfont);
            QImage scratch(fm.horizontalAdvance(characters) + 2 * face.margin + 2,
                           face.height + 2 * face.margin, QImage::Format_ARGB32_Premultiplied);
            scratch.fill(Qt::transparent);
            QPainter painter(&scratch);
            painter.setFont(face.qfont);
            for (int k = 0; k < 64; ++k)
                painter.drawText(QPointF(face.margin + k / 64.0, face.margin + face.ascent), characters);
        }
        // The pairs a new value can make: among the changing characters, and with the
        // characters that stand next to one in the texts drawn so far.
        for (const QChar a : changing)
            for (const QChar b : changing)
                pairSitsAlone(face, a.unicode(), b.unicode());
        for (const QString &text : texts)
            for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                const QChar a = text[i], b = text[i + 1];
                if (!sitsAlone(a.unicode()) || !sitsAlone(b.unicode()))
                    continue;
                pairSitsAlone(face, a.unicode(), b.unicode());
                if (changing.contains(a))
                    for (const QChar d : changing)
                        pairSitsAlone(face, d.unicode(), b.unicode());
                if (changing.contains(b))
                    for (const QChar d : changing)
                        pairSitsAlone(face, a.unicode(), d.unicode());
            }
    }
}

} // namespace TextPictures
