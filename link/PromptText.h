#pragma once
#include <QString>

// How the prompt window lays out its text: texts of 16 code-page bytes or more are split in two
// near the middle, both lines start at one x that centres the first.
struct PromptLayout {
    QString line1;
    QString line2;
    int x = 0;
    int y = 0;
};

PromptLayout layoutPromptText(const QString &text);
