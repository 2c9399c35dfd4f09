// The simulated mainframe's protocol engine over an in-memory line.
#include "link/Protocol.h"
#include "sim/MainframeEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The PC's end of the line: bytes to the engine are queued, bytes from it collected. `onReceived`
// lets a test answer in the middle of a transfer, as a PC that gives up does.
class MemoryLine : public SimChannel {
public:
    // Returns 1 with a byte, 0 when the time runs out and -1 once the line is closed.
    int readByte(std::uint8_t *byte, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m);
        // The condition is tested before the first wait and after each wake-up, so a byte queued
        // earlier is not missed and a spurious wake-up does not end the wait.
        cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !toEngine.empty() || closed; });
        // The queue comes before the closed flag: bytes sent before close() are still delivered,
        // and -1 follows only when they are used up.
        if (!toEngine.empty()) {
            *byte = toEngine.front();
            toEngine.pop_front();
            return 1;
        }
        return closed ? -1 : 0;
    }
    // close() takes the mutex itself and std::mutex is not recursive, so this must not be called
    // with the line locked.
    void hangUp() override
    {
        hungUp = true;
        close();
    }
    // Holds the lock for the whole call, so received() sees all of a write or nothing of it. It
    // reports success even on a closed line.
    bool write(const std::uint8_t *bytes, std::size_t count) override
    {
        std::lock_guard<std::mutex> lock(m);
        for (std::size_t i = 0; i < count; ++i) {
            fromEngine.push_back(bytes[i]);
            // Runs after every single byte with the total so far, which lets a test react at an
            // exact position in a frame, before the next byte is taken.
            if (onReceived)
                onReceived(fromEngine.size());
        }
        sent.notify_all();
        return true;
    }
    void send(std::uint8_t b)
    {
        std::lock_guard<std::mutex> lock(m);
        toEngine.push_back(b);
        cv.notify_all();
    }
    // For use inside onReceived, where write() already holds the mutex and send() would lock it a
    // second time. No notification is needed for a later readByte, which looks at the queue before
    // it waits.
    void sendLocked(std::uint8_t b) { toEngine.push_back(b); }
    void close()
    {
        std::lock_guard<std::mutex> lock(m);
        closed = true;
        cv.notify_all();
    }
    // Hands out a copy made under the lock, so a test can examine it while the engine thread goes
    // on writing.
    std::vector<std::uint8_t> received()
    {
        std::lock_guard<std::mutex> lock(m);
        return fromEngine;
    }
    // What the engine has sent once it has sent `count` bytes, or after ten seconds.
    std::vector<std::uint8_t> receivedAtLeast(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m);
        // A timeout is not reported as such: the caller gets the shorter vector and its comparison
        // fails.
        sent.wait_for(lock, std::chrono::seconds(10), [&] { return fromEngine.size() >= count; });
        return fromEngine;
    }

    std::function<void(std::size_t)> onReceived; // called with the line locked
    bool hungUp = false;

private:
    std::mutex m;
    std::condition_variable cv;
    // Wakes a test waiting in receivedAtLeast, while cv wakes the engine's side waiting in
    // readByte.
    std::condition_variable sent;
    std::deque<std::uint8_t> toEngine;
    std::vector<std::uint8_t> fromEngine;
    bool closed = false;
};

// Without pacing and with 5 ms per marker instead of the command line's default of 1500, the frame
// tests need not wait as long as on a real bench.
SimOptions fastOptions(SimFault fault = SimFault::None)
{
    SimOptions o;
    o.paced = false;
    o.fault = fault;
    o.markerDelayMs = 5;
    return o;
}

// Calls handle() directly on the test's own thread, so no server thread or queued input is
// involved. All commands go to one engine, which lets a fault depend on what was asked before.
std::vector<std::uint8_t> answer(SimOptions options, std::vector<std::uint8_t> commands,
                                 bool *hungUp = nullptr)
{
    MemoryLine line;
    MainframeEngine engine(line, options);
    std::atomic<bool> stop{false};
    for (std::uint8_t c : commands)
        engine.handle(c, stop);
    if (hungUp)
        *hungUp = line.hungUp;
    return line.received();
}

// The lengths include the acknowledge byte and the markers: 4003 is 1 acknowledge, 2 markers and
// 4000 data bytes, and 2103 is 3 and 2100. The last two commands must be met with silence.
TEST(SimEngine, AnswersAndFrameLengths)
{
    struct Case {
        std::uint8_t command;
        std::vector<std::uint8_t> lead;
        std::size_t bytes;
    };
    const Case cases[] = {
        {0xA5, {'Z'}, 1},
        {0xA0, {'_'}, 1031},
        {0xA1, {'^'}, 4813},
        {0xA2, {']', '5', '9'}, 4003},
        {0xA4, {'[', '5', '9'}, 2103},
        {0x00, {}, 0},
        {0xA3, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.command));
        const auto got = answer(fastOptions(), {c.command});
        // Has to stop the test on a mismatch, since the comparison below reads as many bytes from
        // the answer as the lead has.
        ASSERT_EQ(got.size(), c.bytes);
        EXPECT_TRUE(std::equal(c.lead.begin(), c.lead.end(), got.begin()));
    }
}

// With a cut after 1000 data bytes, the totals differ only by what precedes the data: 1001 with
// one acknowledge, 1002 with a link answer as well, 1003 with an acknowledge and two markers. A
// wrong acknowledge is still followed by the full frame, hence 1031.
TEST(SimEngine, Faults)
{
    struct Case {
        const char *name;
        SimFault fault;
        std::vector<std::uint8_t> commands;
        std::size_t bytes;
        std::vector<std::uint8_t> lead;
        bool hangsUp; // the device goes away after the bytes
    };
    const Case cases[] = {
        {"no answer", SimFault::NoAnswer, {0xA5, 0xA0}, 0, {}, false},
        {"wrong answer", SimFault::WrongAnswer, {0xA5}, 1, {'z'}, false},
        {"second try", SimFault::SecondTryAnswer, {0xA5, 0xA5, 0xA5, 0xA5}, 2, {'Z', 'Z'}, false},
        {"no acknowledge", SimFault::NoAcknowledge, {0xA5, 0xA0, 0xA2}, 1, {'Z'}, false},
        {"wrong acknowledge", SimFault::WrongAcknowledge, {0xA0}, 1031, {'^'}, false},
        {"data stops", SimFault::DataStops, {0xA0}, 1001, {'_'}, false},
        {"no marker", SimFault::MarkerNeverComes, {0xA2}, 1, {']'}, false},
        {"device removed in an input frame", SimFault::DeviceRemoved, {0xA5, 0xA0}, 1002, {'Z', '_'}, true},
        {"device removed in a start frame", SimFault::DeviceRemoved, {0xA2}, 1003, {']', '5', '9'}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool hungUp = false;
        const auto got = answer(fastOptions(c.fault), c.commands, &hungUp);
        ASSERT_EQ(got.size(), c.bytes);
        EXPECT_TRUE(std::equal(c.lead.begin(), c.lead.end(), got.begin()));
        EXPECT_EQ(hungUp, c.hangsUp);
    }
}

TEST(SimEngine, NoiseBeforeEachMarkerNeverContainsAMarker)
{
    const auto got = answer(fastOptions(SimFault::NoiseBeforeMarkers), {0xA4});
    ASSERT_GT(got.size(), 2100u + 3u);
    // The noise has no fixed length, so the header is measured from the end: whatever precedes the
    // 2100 data bytes.
    const std::size_t header = got.size() - 2100;
    ASSERT_EQ(got[0], '[');
    std::vector<std::uint8_t> markers;
    for (std::size_t i = 1; i < header; ++i)
        if (got[i] == '5' || got[i] == '9')
            markers.push_back(got[i]);
    EXPECT_EQ(markers, (std::vector<std::uint8_t>{'5', '9'}));
    // The data must follow the second marker directly, with no noise in between.
    EXPECT_EQ(got[header - 1], '9');
    EXPECT_GT(header, 3u) << "there was noise";
}

TEST(SimEngine, PacedAtTheLineRate)
{
    SimOptions options = fastOptions();
    options.paced = true;
    MemoryLine line;
    MainframeEngine engine(line, options);
    std::atomic<bool> stop{false};
    const auto start = std::chrono::steady_clock::now();
    engine.handle(0xA0, stop);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double wire = 1031 * kByteSeconds;
    EXPECT_EQ(line.received().size(), 1031u);
    // The lower bound is tight, as pacing must not beat the wire; the upper one leaves room for a
    // busy machine.
    EXPECT_GE(seconds, wire * 0.98);
    EXPECT_LT(seconds, wire * 3.0);
}

TEST(SimEngine, ANewCommandAbandonsTheAnswerInProgress)
{
    SimOptions options = fastOptions();
    options.paced = true;
    MemoryLine line;
    // The PC gives up after 100 bytes of the output frame and checks the link.
    line.onReceived = [&](std::size_t n) {
        // The count includes the acknowledge, so the check arrives after 99 bytes of the frame. It
        // is queued while write() is still running, which makes the expected total of 101
        // independent of thread timing.
        if (n == 100)
            line.sendLocked(0xA5);
    };
    MainframeEngine engine(line, options);
    std::atomic<bool> stop{false};
    std::thread server([&] { engine.serve(stop); });
    line.send(0xA1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::uint8_t> got;
    while (std::chrono::steady_clock::now() < deadline) {
        got = line.received();
        // The size is tested too, because a data byte among the first 100 may happen to equal 'Z'.
        if (!got.empty() && got.back() == 'Z' && got.size() > 100)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The flag is set before the line is closed, so a reader woken by close() already finds it;
    // without the close, join() could last until the pending read times out.
    stop = true;
    line.close();
    server.join();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), 'Z');
    EXPECT_EQ(got.size(), 101u) << "the rest of the frame was dropped, however late the thread ran";
    // The abandoned command counts as well: 0xA1 and 0xA5 make two.
    EXPECT_EQ(engine.commandsServed(), 2);
}

TEST(SimEngine, ManualMarkersWaitForTheOperator)
{
    SimOptions options = fastOptions();
    options.manualMarkers = true;
    MemoryLine line;
    MainframeEngine engine(line, options);
    std::atomic<bool> stop{false};
    std::thread server([&] { engine.serve(stop); });
    line.send(0xA2);
    EXPECT_EQ(line.receivedAtLeast(1), std::vector<std::uint8_t>{']'});
    // However long the operator takes, no marker comes before the switching.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(line.received(), std::vector<std::uint8_t>{']'}) << "nothing until the lamp is switched";
    // Each call releases one marker. It comes from the test's thread while serve() is waiting on
    // the other.
    engine.operatorSwitched();
    EXPECT_EQ(line.receivedAtLeast(2), (std::vector<std::uint8_t>{']', '5'}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(line.received(), (std::vector<std::uint8_t>{']', '5'})) << "the second marker waits as well";
    engine.operatorSwitched();
    EXPECT_EQ(line.receivedAtLeast(4003).size(), 4003u);
    stop = true;
    line.close();
    server.join();
    // Read again after the thread has ended, to show that nothing followed the complete frame.
    EXPECT_EQ(line.received().size(), 4003u);
}

// Names match by exact case, and an empty name is refused rather than taken as no fault.
TEST(SimEngine, FaultNames)
{
    SimFault f = SimFault::None;
    EXPECT_TRUE(parseSimFault("data-stops", &f));
    EXPECT_EQ(f, SimFault::DataStops);
    EXPECT_TRUE(parseSimFault("no-marker", &f));
    EXPECT_EQ(f, SimFault::MarkerNeverComes);
    EXPECT_TRUE(parseSimFault("removed", &f));
    EXPECT_EQ(f, SimFault::DeviceRemoved);
    EXPECT_FALSE(parseSimFault("Data-Stops", &f));
    EXPECT_FALSE(parseSimFault("", &f));
}

} // namespace
