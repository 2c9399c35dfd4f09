#pragma once
#include <QIcon>
#include <QImage>

// The tool-bar button images, 16 x 15 pixels each, and the window's icon (a lamp tube over a
// ballast box, 32 x 32), shipped as image files in the program's resources.
inline constexpr int kButtonWidth = 16;
inline constexpr int kButtonHeight = 15;

// The image of a tool-bar command; a blank image for a command without a button.
QImage ToolBarImage(int id);
QIcon AppIcon();
