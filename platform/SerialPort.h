#pragma once
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The line settings the link reads and writes. Parity is 'N', 'E' or 'O'.
struct LineSettings {
    int baudRate = 0;
    int dataBits = 0;
    char parity = 'N';
    int stopBits = 0;
};

// Read time-outs in milliseconds: the longest gap between two bytes of one read, a per-byte
// allowance and a constant. A read of n bytes gives up after multiplier * n + constant.
struct ReadTimeouts {
    std::uint32_t interval = 0;
    std::uint32_t multiplier = 0;
    std::uint32_t constant = 0;
};

// One serial port, opened by name for each operation and closed again. Every call but
// interrupt() comes from one thread at a time.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Opens the port exclusively for reading and writing; "COM1" and "COM2" go through the device
    // mapping below, anything starting with '/' is taken as a device path.
    virtual bool open(const QString &name) = 0;
    virtual bool readLineSettings(LineSettings &settings) = 0;
    virtual bool writeLineSettings(const LineSettings &settings) = 0;
    virtual void setReadTimeouts(const ReadTimeouts &timeouts) = 0;
    virtual bool writeByte(std::uint8_t byte) = 0;
    // Reads one byte; returns 1, or 0 once the time-out has passed (or the device failed).
    virtual int readByte(std::uint8_t *byte) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Thread-safe: makes the read in progress, and every read until the next open, return 0 at once.
    virtual void interrupt() = 0;
};

// The device path behind a port name: a one-run override first, then the settings (section
// "Ports", keys "COM1" and "COM2"), then /dev/ttyS0 and /dev/ttyS1.
QString portDevicePath(const QString &name);
QString defaultPortDevice(const QString &name);
// Maps a port name to a device for this run only; an empty device removes the override.
void setPortOverride(const QString &name, const QString &device);
void clearPortOverrides();
// The serial devices the system lists (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* ...), sorted.
QStringList availableSerialDevices();

// The real port: a termios device, raw mode, exclusive through TIOCEXCL and an advisory lock.
// timeScale multiplies every read time-out (tests shorten them; the program keeps 1.0).
class TermiosSerialPort : public SerialPort {
public:
    explicit TermiosSerialPort(double timeScale = 1.0);
    ~TermiosSerialPort() override;
    TermiosSerialPort(const TermiosSerialPort &) = delete;
    TermiosSerialPort &operator=(const TermiosSerialPort &) = delete;

    bool open(const QString &name) override;
    bool readLineSettings(LineSettings &settings) override;
    bool writeLineSettings(const LineSettings &settings) override;
    void setReadTimeouts(const ReadTimeouts &timeouts) override;
    bool writeByte(std::uint8_t byte) override;
    int readByte(std::uint8_t *byte) override;
    void close() override;
    bool isOpen() const override { return fd >= 0; }
    void interrupt() override;

private:
    int fd = -1;
    int wakeFd = -1; // eventfd that interrupt() signals
    double scale;
    ReadTimeouts timeouts;
};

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
    bool failReadSettings = false;
    bool failWriteSettings = false;
    bool failWrite = false;

    bool open(const QString &name) override;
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

// Where the link gets a fresh port object for each operation; tests install their own.
using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;
std::unique_ptr<SerialPort> createSerialPort();
void setSerialPortFactory(SerialPortFactory factory);
