#include "platform/paint/TextPictures.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>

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

// A font texts are drawn in, with its measures.
struct Face {
    QFont qfont;
    int margin = 0;
    int height = 0;
    int ascent = 0;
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
    DrawnText t;
    t.margin = face.margin;
    t.advance = QFontMetrics(face.qfont).horizontalAdvance(text);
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
        painter.setFont(face.qfont);
        painter.drawText(t.margin, t.margin + face.ascent, text);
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

void forget()
{
    Store &s = store();
    s.warm.clear();
    s.warmBytes = 0;
    s.current.clear();
    s.previous.clear();
    s.newBytes = 0;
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
    // What changes from test to test: digits, the point, the sign, the blanks of padding, and the
    // characters of numbers in other forms.
    const QString numberCharacters = QStringLiteral("0123456789 .-,+eE%");
    for (auto it = s.faces.constBegin(); it != s.faces.constEnd(); ++it) {
        const Face &face = **it;
        QString characters = numberCharacters;
        for (const QString &text : face.drawn)
            for (const QChar c : text)
                if (!characters.contains(c))
                    characters.append(c);
        // The glyphs rendered at every sub-pixel position a pen can take, so that a new text
        // finds them in the toolkit's glyph cache.
        const QFontMetrics fm(face.qfont);
        QImage scratch(fm.horizontalAdvance(characters) + 2 * face.margin + 2, face.height + 2 * face.margin,
                       QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
        QPainter painter(&scratch);
        painter.setFont(face.qfont);
        for (int k = 0; k < 64; ++k)
            painter.drawText(QPointF(face.margin + k / 64.0, face.margin + face.ascent), characters);
    }
}

} // namespace TextPictures
