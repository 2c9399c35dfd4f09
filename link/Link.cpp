/*
 * Fetches measurement frames from the instrument over a serial port, one command per transaction.
 * runTransaction() opens and configures the port, then attempt() sends the command byte, checks
 * the acknowledge, waits for two marker bytes if the protocol has them, and reads the frame into
 * the caller's buffer. A missing acknowledge or a data time-out is tried once more, while a cancel
 * by the operator is not. CheckLink() uses the same port setup for a short request and answer.
 * Progress, prompts and messages go through the context's LinkUi.
 */
#include "link/Link.h"

#include "platform/Language.h"

namespace {

NullLinkUi g_nullUi;
// Never null: it starts at the null object and setLinkUi() puts that back for a null argument, so
// linkUi() can dereference it unchecked.
LinkUi *g_linkUi = &g_nullUi;

// What sets one acquisition apart from another; runTransaction() and attempt() take all their
// differences from here.
struct Transaction {
    Acquisition protocol;
    // Both the amount the bar moves and the number of frame bytes between moves.
    int step;
    // The bar starts at 5, so for kInput ten steps of 103 reach exactly 1035.
    int rangeMax;
    ReadTimeouts timeouts;
    bool inputStart; // the input-start wording of the boxes
    // Used only when the protocol has markers, and then all four are needed: the first pair before
    // the first marker, the second pair before the second.
    const char *prompt1English;
    const char *prompt1Chinese;
    const char *prompt2English;
    const char *prompt2Chinese;
};

// clang-format off
const Transaction kInput{kInputAcquisition, 103, 1035, {10000, 5, 10000}, false,
                         nullptr, nullptr, nullptr, nullptr};
const Transaction kOutput{kOutputAcquisition, 481, 4817, {10000, 5, 10000}, false,
                          nullptr, nullptr, nullptr, nullptr};
const Transaction kStart{kStartAcquisition, 400, 4005, {3600000, 5, 360000}, false,
                         "Please turn off       the lamp!",
                         "为确保被测灯处于冷态后进行测试,请将灯熄灭!",
                         "While the lamp is ok,    Please turn on the lamp!",
                         "确保被测灯处于冷态后,请按下负载开关,将灯点燃!"};
const Transaction kInputStart{kInputStartAcquisition, 210, 2105, {3600000, 5, 360000}, true,
                              "Please turn    off the lamp!", "请断开负载开关!",
                              "Please turn     on the lamp!", "请连接负载开关!"};
// clang-format on

QString communicatingText()
{
    return tx("Communicating...", "通讯中...");
}
QString readyText()
{
    return tx("Ready", "就绪");
}

// Returns false only if the port did not open. Trouble with the line settings brings up a box and
// the transaction goes on. After true the caller has to close the port.
bool openAndConfigure(LinkContext &link, const char *busyEnglish)
{
    const PortOpenResult opened = link.port.open(link.commPort);
    if (!opened) {
        // The instrument's own words first, then what the system said about the device.
        QString text = tx(busyEnglish, "通讯口可能已被其它设备使用!\n请选择其它端口！");
        if (!opened.reason.isEmpty())
            text += '\n' + opened.reason;
        link.ui.beep();
        link.ui.message(text, QString(), MsgIcon::Error, MsgButtons::Ok);
        return false;
    }
    // The present settings are read first so that fields other than the four set below keep their
    // values when written back.
    LineSettings line;
    if (!link.port.readLineSettings(line))
        link.ui.message(QStringLiteral("SORRY"), QString(), MsgIcon::None, MsgButtons::Ok);
    line.baudRate = kBaudRate;
    line.dataBits = kDataBits;
    line.parity = kParity;
    line.stopBits = kStopBits;
    if (!link.port.writeLineSettings(line))
        link.ui.message(QStringLiteral("sorry"), QString(), MsgIcon::None, MsgButtons::Ok);
    return true;
}

// A failed write is shown but not returned; the caller notices it by the answer that does not
// come.
void sendByte(LinkContext &link, std::uint8_t byte)
{
    if (!link.port.writeByte(byte))
        link.ui.message(QStringLiteral("Can't Write "), QString(), MsgIcon::None, MsgButtons::Ok);
}

// NoAcknowledge and DataTimeout earn a second attempt in runTransaction(); Cancelled ends the
// transaction at once.
enum class Outcome { Done, NoAcknowledge, DataTimeout, Cancelled };

// Reads until `marker` lands in the receive byte; time-outs leave the byte as it was. Only the
// operator's cancel ends the wait otherwise.
bool waitForMarker(LinkContext &link, std::uint8_t &received, std::uint8_t marker)
{
    for (;;) {
        // Looked at before each read, so a cancel takes effect only once the read in progress has
        // returned or timed out.
        if (link.ui.cancelRequested())
            return false;
        std::uint8_t b = 0;
        if (link.port.readByte(&b) == 1)
            received = b;
        if (received == marker)
            return true;
    }
}

// One complete try, from the command byte to the last frame byte. A second call starts over,
// prompts included, and fills the buffer again from index 0.
Outcome attempt(LinkContext &link, const Transaction &t)
{
    // Set on each attempt, so that a retry begins again at 5. With markers the bar is positioned
    // only after the second one.
    if (!t.protocol.markers) {
        link.ui.setProgressStep(t.step);
        link.ui.setProgressPosition(5);
    }
    sendByte(link, t.protocol.command);
    std::uint8_t received = 0;
    // A time-out and a wrong byte count alike as no acknowledge.
    const bool acknowledged = link.port.readByte(&received) == 1 && received == t.protocol.acknowledge;
    // Ends the hold begun in runTransaction(), before the answer is judged, so the screen is
    // released for a refused command too.
    link.ui.releaseScreen();
    if (!acknowledged)
        return Outcome::NoAcknowledge;

    if (t.protocol.markers) {
        link.ui.setPromptText(tx(t.prompt1English, t.prompt1Chinese));
        link.ui.showPrompt();
        if (!waitForMarker(link, received, kFirstMarker))
            return Outcome::Cancelled;
        link.ui.setPromptText(tx(t.prompt2English, t.prompt2Chinese));
        link.ui.repaintPrompt();
        if (!waitForMarker(link, received, kSecondMarker))
            return Outcome::Cancelled;
        link.ui.removePrompt();
        link.ui.setStatusText(communicatingText());
        link.ui.setProgressPosition(5);
        link.ui.showProgress(true);
    }

    // The buffer must have room for frameBytes. A time-out leaves the bytes received so far in it,
    // so its contents count only after Done.
    for (int i = 0; i < t.protocol.frameBytes; ++i) {
        std::uint8_t b = 0;
        if (link.port.readByte(&b) != 1)
            return Outcome::DataTimeout;
        link.receiveBuffer[i] = b;
        // With a step of 103 the bar moves at bytes 0, 103, 206 and so on.
        if (i % t.step == 0)
            link.ui.stepProgress();
    }
    return Outcome::Done;
}

// The variants differ only in punctuation and spacing, by transaction and by kind of failure.
QString failureText(const Transaction &t, Outcome reason)
{
    const bool dataTimeout = reason == Outcome::DataTimeout;
    const char *chinese =
        dataTimeout ? "通讯失败！请检查：\n1.通讯线是否连上，\n2.通讯主机是否开机， \n3.通讯口是否选对。"
                    : "通讯失败！请检查：\n1.通讯线是否连上，\n2.通讯主机是否开机，\n3.通讯口是否选对。";
    const char *english =
        (t.inputStart && !dataTimeout)
            ? "Communication Failure! Please check:\n1.the communication cable;\n2.the mainframe;\n3.the communication port."
            : "Communication Failure! Please check:\n1.the communication cable,\n2.the mainframe,\n3.the communication port.";
    return tx(english, chinese);
}

// True means that the whole frame is in receiveBuffer; without a buffer it returns before touching
// the port. Once the port is open, each way out closes it, hides the bar and sets the status back
// to ready.
bool runTransaction(LinkContext &link, const Transaction &t)
{
    if (!link.receiveBuffer)
        return false;
    // The status text and the bar come up once the command has gone out and been answered.
    link.ui.holdScreen();
    if (!openAndConfigure(link, t.inputStart ? "The port maybe is in use!\nPlease select another."
                                             : "The port maybe in use!\nPlease select another"))
        return false;
    if (!t.protocol.markers)
        link.ui.setStatusText(communicatingText());
    link.ui.placeProgress();
    if (!t.protocol.markers)
        link.ui.showProgress(true);
    link.ui.setProgressRange(0, t.rangeMax);
    if (t.protocol.markers)
        link.ui.setProgressStep(t.step);
    // Set once the port is open and before the first read; they hold for both attempts.
    link.port.setReadTimeouts(t.timeouts);

    // A cancel that lands just after a marker stops the reads that follow it; the attempt that
    // fails that way was still given up by the operator, not by the line.
    const auto run = [&] {
        const Outcome o = attempt(link, t);
        return o != Outcome::Done && link.ui.cancelRequested() ? Outcome::Cancelled : o;
    };
    Outcome outcome = run();
    // The second outcome replaces the first: no acknowledge and then a data time-out is reported
    // as a data time-out.
    if (outcome == Outcome::NoAcknowledge || outcome == Outcome::DataTimeout)
        outcome = run();

    switch (outcome) {
    case Outcome::Done:
        link.port.close();
        link.ui.showProgress(false);
        link.ui.setStatusText(readyText());
        return true;
    case Outcome::Cancelled:
        // The operator gave up on the lamp switching: a failed attempt, no second try, no box.
        link.port.close();
        // A cancelled marker wait returns with its prompt still up, so it is taken down here.
        link.ui.removePrompt();
        link.ui.showProgress(false);
        link.ui.setStatusText(readyText());
        return false;
    case Outcome::NoAcknowledge:
    case Outcome::DataTimeout: break;
    }
    // Reached only after both attempts failed. The port stays open until the operator has answered
    // the box.
    link.ui.message(failureText(t, outcome), QString(), MsgIcon::Error, MsgButtons::Ok);
    link.port.close();
    link.ui.showProgress(false);
    link.ui.setStatusText(readyText());
    return false;
}

} // namespace

LinkUi &linkUi()
{
    return *g_linkUi;
}

// Only the pointer is kept, so the object has to live until another one, or null, is set.
void setLinkUi(LinkUi *ui)
{
    g_linkUi = ui ? ui : &g_nullUi;
}

// Asks at most twice, and a wrong byte uses up a try just as silence does: silence and then the
// right answer gives true. No answer at all is reported by the return value alone, without a box.
bool CheckLink(LinkContext &link)
{
    if (!openAndConfigure(link, "The port maybe in use!\nPlease select another"))
        return false;
    link.port.setReadTimeouts({50, 1, 50});
    bool answered = false;
    for (int tries = 0; tries < 2 && !answered; ++tries) {
        sendByte(link, kLinkCheckRequest);
        std::uint8_t received = 0;
        answered = link.port.readByte(&received) == 1 && received == kLinkCheckAnswer;
    }
    link.port.close();
    link.ui.showProgress(false);
    return answered;
}

bool AcquireInput(LinkContext &link)
{
    return runTransaction(link, kInput);
}
bool AcquireOutput(LinkContext &link)
{
    return runTransaction(link, kOutput);
}
bool AcquireStart(LinkContext &link)
{
    return runTransaction(link, kStart);
}
bool AcquireInputStart(LinkContext &link)
{
    return runTransaction(link, kInputStart);
}

// Any value of `which` other than 2 selects COM1.
void SelectCommPort(QString &commPort, int which)
{
    commPort = which == 2 ? QStringLiteral("COM2") : QStringLiteral("COM1");
}

// Maps `which` as SelectCommPort() does, so a port name other than COM1 and COM2 matches neither
// choice.
bool CommPortChecked(const QString &commPort, int which)
{
    return commPort == (which == 2 ? QLatin1String("COM2") : QLatin1String("COM1"));
}
