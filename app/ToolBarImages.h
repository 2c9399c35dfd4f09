#pragma once
#include <QIcon>
#include <QImage>

// The tool-bar button images, 16 x 15 pixels each, and the window's icon, drawn rather than
// shipped as files.
inline constexpr int kButtonWidth = 16;
inline constexpr int kButtonHeight = 15;

// The image of a tool-bar command; a blank image for a command without a button.
QImage ToolBarImage(int id);
QIcon AppIcon();
