#pragma once
#include "link/Protocol.h"
#include "sim/FrameSynth.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Faults the simulated mainframe can show, for tests and for training.
enum class SimFault {
    None,
    NoAnswer,           // silent to everything
    WrongAnswer,        // answers the link check with 'z'
    SecondTryAnswer,    // answers only every second link check byte
    NoAcknowledge,      // link check fine, acquisitions never acknowledged
    WrongAcknowledge,   // acknowledges an acquisition with another transaction's byte
    DataStops,          // the data stops after `stopAfter` bytes
    NoiseBeforeMarkers, // stray bytes before the '5' and '9' markers
    MarkerNeverComes,   // acknowledges a start acquisition, then nothing
    DeviceRemoved,      // after `stopAfter` data bytes the line goes away, as a pulled adapter does
};

// Parses "none", "no-answer", "wrong-answer", "second-try", "no-ack", "wrong-ack", "data-stops",
// "noise", "no-marker", "removed"; false for anything else.
bool parseSimFault(const std::string &name, SimFault *fault);

struct SimOptions {
    SimScenario scenario;
    bool paced = true; // bytes at the real 19200-baud rate; false: as fast as possible
    SimFault fault = SimFault::None;
    int stopAfter = 1000;       // data bytes sent before DataStops or DeviceRemoved cuts the frame
    int markerDelayMs = 1500;   // operator's switching time before each marker
    bool manualMarkers = false; // each marker waits for operatorSwitched() instead of the delay
};

// The byte pipe to the PC.
class SimChannel {
public:
    virtual ~SimChannel() = default;
    // 1 with a byte, 0 after timeoutMs without one, -1 when the channel is finished.
    virtual int readByte(std::uint8_t *byte, int timeoutMs) = 0;
    virtual bool write(const std::uint8_t *bytes, std::size_t count) = 0;
    // The device goes away: the PC's side of the line hangs up, and the channel is finished.
    virtual void hangUp() = 0;
};

// The mainframe's side of the protocol: the link check and the four acquisitions. A new command
// byte arriving in the middle of an answer abandons that answer (the PC has given up on it) and
// is served instead.
class MainframeEngine {
public:
    MainframeEngine(SimChannel &channel, const SimOptions &options);

    // Serves commands until `stop` is set or the channel finishes.
    void serve(const std::atomic<bool> &stop);
    // Handles one command byte (and any command that interrupts it).
    void handle(std::uint8_t command, const std::atomic<bool> &stop);
    // The operator switched the lamp or the load: the pending marker goes out now. Thread-safe.
    void operatorSwitched();

    SimOptions &options() { return opts; }
    int commandsServed() const { return served; }

private:
    using Clock = std::chrono::steady_clock;
    // Sends bytes, paced or not, the first due one byte time after `start`; false when a new
    // command arrived meanwhile (kept in `next`).
    bool send(const std::uint8_t *bytes, std::size_t count, const std::atomic<bool> &stop,
              Clock::time_point start = Clock::now());
    // Waits the operator's time; false when interrupted by a new command or a stop.
    bool operatorWait(const std::atomic<bool> &stop);
    bool sendMarker(std::uint8_t marker, const std::atomic<bool> &stop);
    bool pollCommand(int timeoutMs);
    // The data bytes of a frame of `bytes` that go out under the fault.
    int cutAt(int bytes) const;

    SimChannel &channel;
    SimOptions opts;
    FrameSynth synth;
    int linkChecks = 0;
    std::atomic<int> served{0}; // read by other threads while the engine serves
    int next = -1;              // a command byte that interrupted an answer
    std::mutex operatorMutex;
    std::condition_variable operatorCv;
    int operatorEvents = 0;
    std::uint8_t frame[kReceiveBufferSize] = {};
};
