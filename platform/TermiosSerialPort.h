#pragma once
#include "platform/SerialPort.h"

// The real port: a terminal line in raw mode, exclusive through TIOCEXCL and an advisory lock,
// refused while another program holds it.
// timeScale multiplies every read time-out (tests shorten them; the program keeps 1.0); a
// shortened time-out stays at least 50 ms, or its own length when that is shorter.
class TermiosSerialPort : public SerialPort {
public:
    explicit TermiosSerialPort(double timeScale = 1.0);
    ~TermiosSerialPort() override;
    TermiosSerialPort(const TermiosSerialPort &) = delete;
    TermiosSerialPort &operator=(const TermiosSerialPort &) = delete;

    PortOpenResult open(const QString &name) override;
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
