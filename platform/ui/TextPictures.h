#pragma once
#include "platform/Surface.h"

#include <QFont>
#include <QString>

class QPainter;

// The texts image surfaces draw, kept as pictures to draw them again at once. A page draws the
// same texts on every repaint, and laying a text out and blending its glyphs costs some twenty
// times more than copying its picture.
//
// A text seen for the first time (a new measurement's value) is not laid out at all where that
// can be done exactly: it is put together from pictures of its characters, each rendered once
// at each sub-pixel position the font uses, placed by the characters' advances. That gives the
// toolkit's own pixels for characters that sit side by side unchanged, which every pair in the
// text is checked for once (no kerning, no ligature, the same pixels as the pair drawn whole).
// Any other text, and a text seen again, is drawn by the toolkit and its picture kept.
namespace TextPictures {

// Draws `text` with the top left of its cell at (x, y), in the painter's current composition;
// with `background`, its box (the advance by the font's height) is filled first.
void draw(QPainter &painter, const Font &font, const QFont &qfont, Rgb colour, int x, int y,
          const QString &text, const Rgb *background);

// How many texts have been put together from their characters so far.
long long composedCount();

// Forgets the texts drawn (not what is known of the fonts and their characters): each is new.
void forget();

// Renders, in every font and colour texts have been drawn in, the characters numbers bring and
// the characters of the texts drawn so far at each sub-pixel position, and checks the pairs a
// changing number can form with them: the first measurement after start-up then finds them
// ready, as later ones do.
void warmUp();

} // namespace TextPictures
