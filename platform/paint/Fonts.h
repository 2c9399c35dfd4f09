#pragma once
#include "platform/Surface.h"

#include <QFont>
#include <QStringList>

// The installed faces that stand in for a face name the program asks for: the Chinese system
// faces fall back to an installed Chinese serif, "Courier New" to a metric-compatible mono face.
QStringList fontFamiliesFor(const QString &face);
// A QFont for a surface font: its pixel height is the height of the character cell.
QFont toQFont(const Font &font);
// The font of the view's form: 宋体 at 12 points.
QFont formFont();

// The text with every character that no installed font can draw in this font (with its
// fall-backs) replaced by U+FFFD "\uFFFD", so that a product text always prints something where
// the operator typed something. Characters of the common scripts the fonts cover are not looked
// at; the others are looked up once each.
QString WithVisibleReplacements(const QString &text, const QFont &font);
