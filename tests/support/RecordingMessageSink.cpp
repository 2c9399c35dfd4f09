/*
 * Returns at once instead of waiting for a user: the box is recorded first, then one scripted
 * answer is used up if there is one.
 */
#include "tests/support/RecordingMessageSink.h"

MsgResult RecordingMessageSink::show(const QString &text, const QString &caption, MsgIcon icon,
                                     MsgButtons buttons)
{
    boxes.push_back({text, caption, icon, buttons});
    if (!answers.empty()) {
        MsgResult r = answers.front();
        answers.erase(answers.begin());
        return r;
    }
    return DefaultAnswer(buttons);
}
