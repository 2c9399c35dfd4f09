#pragma once
#include "platform/Surface.h"

#include <QFont>
#include <QString>

class QPainter;

// The texts image surfaces draw, kept as pictures to draw them again at once. A page draws the
// same texts on every repaint, and laying a text out and blending its glyphs costs some twenty
// times more than copying its picture. A text seen for the first time is drawn by the toolkit.
// What a page draws before the first test is kept for the run; other pictures only while they are
// drawn again within a few hundred tests, so that the new values of every test are let go and the
// memory stays the same over a run of any length.
namespace TextPictures {

// Draws `text` with the top left of its cell at (x, y), in the painter's current composition;
// with `background`, its box (the advance by the font's height) is filled first.
void draw(QPainter &painter, const Font &font, const QFont &qfont, Rgb colour, int x, int y,
          const QString &text, const Rgb *background);

// Forgets the texts drawn (not what is known of the fonts and their characters): each is new.
void forget();

// The bytes the pictures kept take, and how many pictures have been made so far.
qsizetype keptBytes();
long long madeCount();

// Renders, in every font texts have been drawn in, the characters numbers bring and those of the
// texts drawn so far at each sub-pixel position: the first measurement after start-up then finds
// its glyphs ready, as later ones do. The texts drawn so far are kept for the run.
void warmUp();

} // namespace TextPictures
