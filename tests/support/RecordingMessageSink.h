#pragma once
#include "platform/MessageSink.h"
#include "tests/support/RecordingMessageSink.h"

#include <QString>
#include <vector>

// Records every box; answers with a queue of scripted results (or the first button's answer).
class RecordingMessageSink : public MessageSink {
public:
    struct Box {
        QString text;
        QString caption;
        MsgIcon icon;
        MsgButtons buttons;
    };
    MsgResult show(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons) override;
    std::vector<Box> boxes;
    std::vector<MsgResult> answers; // taken from the front, one per box
};
