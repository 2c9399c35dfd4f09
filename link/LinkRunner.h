#pragma once
#include "link/Link.h"

#include <functional>

enum class LinkOperation { CheckLink, AcquireInput, AcquireOutput, AcquireStart, AcquireInputStart };

// The entry point of the test commands. Runs one link operation on a fresh port from
// createSerialPort(), on the link thread, while the calling GUI thread keeps handling paint and
// timer events in a local event loop; the call returns when the operation has ended. User input
// to the main window is held back meanwhile (the GUI LinkUi does that), and a second operation
// started while one runs is refused (returns false, shows nothing). Without an application object,
// or from another thread, the operation runs directly on the calling thread. The port name is
// turned into its device path (portDevicePath) before the operation starts. Should the
// application quit meanwhile, the operation is stopped at its next read, shows no more boxes, and
// the call returns once it has ended (false, unless the frame was already complete).
bool RunLinkOperation(LinkOperation operation, const QString &commPort, std::uint8_t *receiveBuffer,
                      LinkUi &ui = linkUi());

// The link check and, once the mainframe has answered it, `acquisition` right after it, as one
// operation of the link thread: the command follows the answer at once, not after a turn of the
// calling thread's event loop. `checked` tells whether the check passed; `checkPassed` runs on
// the calling thread as soon as it has, while the acquisition goes on. Returns the acquisition's
// result, false when the check failed.
bool RunCheckedAcquisition(LinkOperation acquisition, const QString &commPort, std::uint8_t *receiveBuffer,
                           bool &checked, const std::function<void()> &checkPassed, LinkUi &ui = linkUi());

// The same for any sequence over a port.
bool RunLinkTransaction(LinkUi &ui, const std::function<bool(SerialPort &, LinkUi &)> &body);

// Starts the thread that link operations run on ahead of the first one (at start-up).
void StartLinkThread();

// True while a link operation runs; commands and the main window's close check it.
bool linkBusy();
