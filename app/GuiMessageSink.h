#pragma once
#include "platform/MessageSink.h"

class QWidget;

// Shows each box as a modal message box over the active window.
class GuiMessageSink : public MessageSink {
public:
    MsgResult show(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons) override;
};
