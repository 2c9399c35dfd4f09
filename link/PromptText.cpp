#include "link/PromptText.h"

#include "platform/TextCodec.h"

#include <cstdlib>

PromptLayout layoutPromptText(const QString &text)
{
    PromptLayout layout;
    const int n = TextCodec::gbkLength(text);
    if (n < 16) {
        layout.line1 = text;
        layout.y = 50;
    } else {
        // The split point is a byte count; held as characters, the text is cut at the character
        // boundary nearest to it (the later one on a tie, so no character is torn in two).
        const int target = n / 2 + 1;
        int bestChars = 0;
        int bestDistance = target;
        int bytes = 0;
        for (int i = 0; i < text.size();) {
            const int width =
                (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2
                                                                                                         : 1;
            bytes += TextCodec::gbkLength(text.mid(i, width));
            i += width;
            const int distance = std::abs(bytes - target);
            if (distance <= bestDistance) {
                bestDistance = distance;
                bestChars = i;
            }
            if (bytes >= target)
                break;
        }
        layout.line1 = text.left(bestChars);
        layout.line2 = text.mid(bestChars);
        layout.y = 35;
    }
    layout.x = (300 - 10 * TextCodec::gbkLength(layout.line1)) / 2;
    return layout;
}
