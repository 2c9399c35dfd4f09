#pragma once
#include "link/LinkUi.h"
#include "link/Protocol.h"
#include "platform/SerialPort.h"

#include <QString>
#include <cstdint>

// Everything one link operation works on. The port is opened and closed by the operation itself.
struct LinkContext {
    SerialPort &port;
    QString commPort;            // "COM1" or "COM2"
    std::uint8_t *receiveBuffer; // kReceiveBufferSize bytes; frames land at its start
    LinkUi &ui;
};

// The link check: the request answered by the mainframe, two tries.
bool CheckLink(LinkContext &link);
// The four acquisitions; each returns true when the whole frame is in the receive buffer.
bool AcquireInput(LinkContext &link);
bool AcquireOutput(LinkContext &link);
bool AcquireStart(LinkContext &link);
bool AcquireInputStart(LinkContext &link);

// The port commands "COM&1" and "COM&2": which is 1 or 2.
void SelectCommPort(QString &commPort, int which);
// The check mark: commPort equals "COM1" / "COM2" exactly.
bool CommPortChecked(const QString &commPort, int which);
