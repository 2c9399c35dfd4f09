#pragma once
#include "platform/Surface.h"

#include <QFont>
#include <QString>

class QPainter;

// The texts image surfaces draw, kept as pictures to draw them again at once. A page draws the
// same texts on every repaint, and laying a text out and blending its glyphs costs some twenty
// times more than copying its picture. What a page draws before the first test is kept for the run;
// other pictures only while they are drawn again within a few hundred tests, so that the new
// values of every test are let go and the memory stays the same over a run of any length.
//
// A text seen for the first time (a new measurement's value) is not laid out where the toolkit
// would set its characters side by side anyway: its glyphs are drawn at the sums of the advances
// before them. Each pair of characters is checked for that once, against the toolkit's own
// layout of the pair (the same glyphs of the same fonts, no kerning, no ligature); any other
// text is laid out by the toolkit. The pictures are the same, pixel for pixel.
namespace TextPictures {

// Draws `text` with the top left of its cell at (x, y), in the painter's current composition;
// with `background`, its box (the advance by the font's height) is filled first.
void draw(QPainter &painter, const Font &font, const QFont &qfont, Rgb colour, int x, int y,
          const QString &text, const Rgb *background);

// How many texts have been drawn from their glyphs, without laying them out, so far.
long long composedCount();
// The bytes the pictures kept take, and how many pictures have been made so far.
qsizetype keptBytes();
long long madeCount();

// Forgets the texts drawn (not what is known of the fonts and their characters): each is new.
void forget();

// Renders, in every font texts have been drawn in, the characters numbers bring and those of the
// texts drawn so far at each sub-pixel position, and checks the pairs a changing number can form
// with them: the first measurement after start-up then finds them ready, as later ones do. The
// texts drawn so far are kept for the run.
void warmUp();

} // namespace TextPictures
