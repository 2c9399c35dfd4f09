#pragma once
// The serial protocol between the PC and the mainframe, for both ends of the line: the link,
// the analyzers and the simulated mainframe. Header-only and free of any other dependency, so
// the analyzers and the simulator use it without depending on the link (target orvalt_protocol).
#include <cstdint>

// The line: 19200 baud, 8 data bits, no parity, one stop bit; a byte takes ten bit times.
constexpr int kBaudRate = 19200;
constexpr int kDataBits = 8;
constexpr char kParity = 'N';
constexpr int kStopBits = 1;
constexpr double kByteSeconds = 10.0 / kBaudRate;

// The link check: the PC sends the request, a mainframe that is there answers.
constexpr std::uint8_t kLinkCheckRequest = 0xA5;
constexpr std::uint8_t kLinkCheckAnswer = 'Z';

// Before a start frame the mainframe sends the first marker when the operator has switched the
// lamp (or the load) off, the second when it is on again.
constexpr std::uint8_t kFirstMarker = '5';
constexpr std::uint8_t kSecondMarker = '9';

// Frame lengths in bytes.
constexpr int kInputFrameBytes = 1030;
constexpr int kOutputFrameBytes = 4812;
constexpr int kStartFrameBytes = 4000;
constexpr int kInputStartFrameBytes = 2100;

// One acquisition: the PC's command, the mainframe's acknowledge, then (for the start tests
// after the two markers) the frame.
struct Acquisition {
    std::uint8_t command;
    std::uint8_t acknowledge;
    int frameBytes;
    bool markers;
};

constexpr Acquisition kInputAcquisition{0xA0, '_', kInputFrameBytes, false};
constexpr Acquisition kOutputAcquisition{0xA1, '^', kOutputFrameBytes, false};
constexpr Acquisition kStartAcquisition{0xA2, ']', kStartFrameBytes, true};
constexpr Acquisition kInputStartAcquisition{0xA4, '[', kInputStartFrameBytes, true};

// The receive buffer: every frame fits in it, at its start.
constexpr int kReceiveBufferSize = 5000;
static_assert(kInputFrameBytes <= kReceiveBufferSize && kOutputFrameBytes <= kReceiveBufferSize &&
              kStartFrameBytes <= kReceiveBufferSize && kInputStartFrameBytes <= kReceiveBufferSize);
