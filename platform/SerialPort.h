#pragma once
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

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

// Why a port did not open.
enum class PortFailure { None, NoSuchDevice, PermissionDenied, Busy, NotASerialDevice, Other };

// The result of an open: converts to true when the port is open. On failure `reason` tells the
// operator, in the running language, which device failed and what the system said about it.
struct PortOpenResult {
    PortFailure failure = PortFailure::None;
    QString reason;
    explicit operator bool() const { return failure == PortFailure::None; }
};

// One serial port, opened by name for each operation and closed again. Every call but
// interrupt() comes from one thread at a time.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Opens the port exclusively for reading and writing; "COM1" and "COM2" go through the device
    // mapping below, anything starting with '/' is taken as a device path. Fails, with the reason,
    // for a device that is missing, forbidden, held by another program or no serial line.
    virtual PortOpenResult open(const QString &name) = 0;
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

// Where the link gets a fresh port object for each operation; tests install their own.
using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;
std::unique_ptr<SerialPort> createSerialPort();
void setSerialPortFactory(SerialPortFactory factory);
