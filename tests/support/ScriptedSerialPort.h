#pragma once
#include "platform/SerialPort.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// A port for tests: answers each written byte from a script and records every call.
class ScriptedSerialPort : public SerialPort {
public:
    // Called for each written byte; push the mainframe's answer onto `reply`.
    using Responder = std::function<void(std::uint8_t written, std::deque<std::uint8_t> &reply)>;
    struct Event {
        enum Kind { Open, ReadSettings, WriteSettings, Timeouts, Write, Read, ReadTimeout, Close } kind;
        int value = 0;
    };

    Responder responder;
    // Called after every read that found nothing queued (the test may request a cancel there).
    std::function<void()> onEmptyRead;
    bool failOpen = false;
    QString openFailureReason; // the second line of the port box when failOpen is set
    bool failReadSettings = false;
    bool failWriteSettings = false;
    bool failWrite = false;

    PortOpenResult open(const QString &name) override;
    bool readLineSettings(LineSettings &settings) override;
    bool writeLineSettings(const LineSettings &settings) override;
    void setReadTimeouts(const ReadTimeouts &timeouts) override;
    bool writeByte(std::uint8_t byte) override;
    int readByte(std::uint8_t *byte) override;
    void close() override;
    bool isOpen() const override { return opened; }
    void interrupt() override { interrupted = true; }

    std::vector<Event> events;
    std::vector<std::uint8_t> written;
    std::deque<std::uint8_t> pending;
    LineSettings current{9600, 7, 'E', 2};
    LineSettings applied;
    ReadTimeouts lastTimeouts;
    QString openedName;
    int opens = 0;
    int closes = 0;
    int emptyReads = 0;
    bool opened = false;
    std::atomic<bool> interrupted{false};
};
