#pragma once
#include "link/LinkUi.h"
#include "platform/SerialPort.h"

#include <QString>
#include <cstdint>

// The size of the view's receive buffer; every frame fits in it.
constexpr int kReceiveBufferSize = 5000;

// Everything one link operation works on. The port is opened and closed by the operation itself.
struct LinkContext {
    SerialPort &port;
    QString commPort;            // "COM1" or "COM2"
    std::uint8_t *receiveBuffer; // kReceiveBufferSize bytes; frames land at its start
    LinkUi &ui;
};

// The link check: 0xA5 answered by 'Z', two tries.
bool CheckLink(LinkContext &link);
// The four acquisitions; each returns true when the whole frame is in the receive buffer.
bool AcquireInput(LinkContext &link);
bool AcquireOutput(LinkContext &link);
bool AcquireStart(LinkContext &link);
bool AcquireInputStart(LinkContext &link);

// Frame lengths of the four transactions.
constexpr int kInputFrameBytes = 1030;
constexpr int kOutputFrameBytes = 4812;
constexpr int kStartFrameBytes = 4000;
constexpr int kInputStartFrameBytes = 2100;

// The port commands "COM&1" and "COM&2": which is 1 or 2.
void SelectCommPort(QString &commPort, int which);
// The check mark: commPort equals "COM1" / "COM2" exactly.
bool CommPortChecked(const QString &commPort, int which);
