#include "sim/MainframeEngine.h"

#include <chrono>
#include <thread>

namespace {
// How much earlier than due the wait for a send's last byte ends.
constexpr std::chrono::microseconds kLastByteWakeAllowance{250};

// What the mainframe does for each acquisition; the wrong acknowledge is another one's.
struct Served {
    Acquisition protocol;
    std::uint8_t wrongAcknowledge;
    void (FrameSynth::*synthesize)(std::uint8_t *frame);
};
const Served kServed[] = {
    {kInputAcquisition, kOutputAcquisition.acknowledge, &FrameSynth::inputFrame},
    {kOutputAcquisition, kInputAcquisition.acknowledge, &FrameSynth::outputFrame},
    {kStartAcquisition, kInputStartAcquisition.acknowledge, &FrameSynth::startFrame},
    {kInputStartAcquisition, kStartAcquisition.acknowledge, &FrameSynth::inputStartFrame},
};

const Served *acquisitionFor(std::uint8_t command)
{
    for (const Served &s : kServed)
        if (s.protocol.command == command)
            return &s;
    return nullptr;
}

bool isCommand(std::uint8_t b)
{
    return b == kLinkCheckRequest || acquisitionFor(b);
}
} // namespace

bool parseSimFault(const std::string &name, SimFault *fault)
{
    static const struct {
        const char *name;
        SimFault fault;
    } table[] = {
        {"none", SimFault::None},
        {"no-answer", SimFault::NoAnswer},
        {"wrong-answer", SimFault::WrongAnswer},
        {"second-try", SimFault::SecondTryAnswer},
        {"no-ack", SimFault::NoAcknowledge},
        {"wrong-ack", SimFault::WrongAcknowledge},
        {"data-stops", SimFault::DataStops},
        {"noise", SimFault::NoiseBeforeMarkers},
        {"no-marker", SimFault::MarkerNeverComes},
        {"removed", SimFault::DeviceRemoved},
    };
    for (const auto &e : table)
        if (name == e.name) {
            *fault = e.fault;
            return true;
        }
    return false;
}

MainframeEngine::MainframeEngine(SimChannel &channel, const SimOptions &options)
    : channel(channel), opts(options), synth(options.scenario)
{}

void MainframeEngine::serve(const std::atomic<bool> &stop)
{
    while (!stop) {
        std::uint8_t b = 0;
        int r;
        if (next >= 0) {
            b = std::uint8_t(next);
            next = -1;
            r = 1;
        } else {
            r = channel.readByte(&b, 100);
        }
        if (r < 0)
            return;
        if (r == 1)
            handle(b, stop);
    }
}

bool MainframeEngine::pollCommand(int timeoutMs)
{
    std::uint8_t b = 0;
    const int r = channel.readByte(&b, timeoutMs);
    if (r == 1 && isCommand(b)) {
        next = b;
        return true;
    }
    return false;
}

bool MainframeEngine::send(const std::uint8_t *bytes, std::size_t count, const std::atomic<bool> &stop,
                           Clock::time_point start)
{
    if (!opts.paced) {
        channel.write(bytes, count);
        return true;
    }
    // Each byte leaves when the line would have finished it: the schedule is absolute, so sleep
    // jitter never adds up over a frame.
    const auto byteTime = std::chrono::duration<double>(kByteSeconds);
    std::size_t sent = 0;
    while (sent < count) {
        if (stop)
            return false;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        std::size_t due = std::size_t(elapsed / kByteSeconds);
        if (due > count)
            due = count;
        if (due > sent) {
            // A PC that gave up sends its next command while we are still talking. Each byte
            // looks for one first, also when the thread was held up and several are due at once.
            if (pollCommand(0))
                return false;
            if (!channel.write(bytes + sent, 1))
                return false;
            ++sent;
            continue;
        }
        const auto wake = start + std::chrono::duration_cast<Clock::duration>(byteTime * double(sent + 1));
        if (sent + 1 < count) {
            std::this_thread::sleep_until(wake);
            continue;
        }
        // The last byte is the one the PC waits for: it leaves when the line has finished it, not
        // when the system gets round to waking the thread (a tenth of a millisecond later on a
        // busy or virtual machine). The sleep ends a little early and the rest is waited out.
        std::this_thread::sleep_until(wake - kLastByteWakeAllowance);
        while (Clock::now() < wake && !stop) {
        }
    }
    return true;
}

bool MainframeEngine::operatorWait(const std::atomic<bool> &stop)
{
    const auto until = Clock::now() + std::chrono::milliseconds(opts.markerDelayMs);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(operatorMutex);
            if (operatorEvents > 0) {
                --operatorEvents;
                return true;
            }
        }
        if (stop)
            return false;
        if (!opts.manualMarkers && Clock::now() >= until)
            return true;
        if (pollCommand(10))
            return false;
    }
}

void MainframeEngine::operatorSwitched()
{
    std::lock_guard<std::mutex> lock(operatorMutex);
    ++operatorEvents;
    operatorCv.notify_all();
}

bool MainframeEngine::sendMarker(std::uint8_t marker, const std::atomic<bool> &stop)
{
    if (!operatorWait(stop))
        return false;
    if (opts.fault == SimFault::NoiseBeforeMarkers) {
        const std::uint8_t noise[] = {0x00, 'Z', 0xFF, '4', ']', '8', 0x35 + 1, 0x12};
        if (!send(noise, sizeof noise, stop))
            return false;
    }
    return send(&marker, 1, stop);
}

void MainframeEngine::handle(std::uint8_t command, const std::atomic<bool> &stop)
{
    // The answer starts on the line as the command has arrived, whatever the frame takes to make.
    const Clock::time_point arrived = Clock::now();
    ++served;
    {
        // Operator key presses only count while a start acquisition waits for them.
        std::lock_guard<std::mutex> lock(operatorMutex);
        operatorEvents = 0;
    }
    if (opts.fault == SimFault::NoAnswer)
        return;
    if (command == kLinkCheckRequest) {
        ++linkChecks;
        std::uint8_t answer = kLinkCheckAnswer;
        if (opts.fault == SimFault::WrongAnswer)
            answer = 'z';
        if (opts.fault == SimFault::SecondTryAnswer && linkChecks % 2 == 1)
            return;
        send(&answer, 1, stop, arrived);
        return;
    }

    const Served *acquisition = acquisitionFor(command);
    if (!acquisition)
        return; // not a command of ours
    (synth.*acquisition->synthesize)(frame);
    const int bytes = acquisition->protocol.frameBytes;
    if (opts.fault == SimFault::NoAcknowledge)
        return;
    const std::uint8_t ack = opts.fault == SimFault::WrongAcknowledge ? acquisition->wrongAcknowledge
                                                                      : acquisition->protocol.acknowledge;

    if (!acquisition->protocol.markers) {
        // The acknowledge and the frame go out as one stream.
        std::uint8_t stream[1 + kReceiveBufferSize];
        stream[0] = ack;
        std::copy(frame, frame + bytes, stream + 1);
        const int count = 1 + cutAt(bytes);
        if (send(stream, std::size_t(count), stop, arrived) && opts.fault == SimFault::DeviceRemoved)
            channel.hangUp();
        return;
    }
    if (!send(&ack, 1, stop, arrived))
        return;
    if (opts.fault == SimFault::MarkerNeverComes)
        return;
    if (!sendMarker(kFirstMarker, stop) || !sendMarker(kSecondMarker, stop))
        return;
    if (send(frame, std::size_t(cutAt(bytes)), stop) && opts.fault == SimFault::DeviceRemoved)
        channel.hangUp();
}

int MainframeEngine::cutAt(int bytes) const
{
    const bool cut = opts.fault == SimFault::DataStops || opts.fault == SimFault::DeviceRemoved;
    return cut ? std::max(0, std::min(opts.stopAfter, bytes)) : bytes;
}
