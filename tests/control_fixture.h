/*
 * Lets control code run against a scripted host, a temporary calibration folder and a byte
 * comparison of records. An acquisition is logged, then either refused or answered with a
 * simulated frame in the view's receive buffer, after which a hook may run. Link, cursor, page and
 * timer calls share one `calls` list, so a test can check their order relative to each other. The
 * host's public fields are both the script a test sets beforehand and the record it reads
 * afterwards.
 */
#pragma once
#include "control/TestHost.h"
#include "control/ViewState.h"
#include "limits/Verdict.h"
#include "platform/Language.h"
#include "sim/FrameSynth.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace controlfixture {

// These strings are also the entries in `calls` and the keys of `boxesAt`, and
// `FakeHost::operations()` filters on the same five, so a changed name has to change there too.
inline const char *OperationName(LinkOperation operation)
{
    switch (operation) {
    case LinkOperation::CheckLink: return "check";
    case LinkOperation::AcquireInput: return "input";
    case LinkOperation::AcquireOutput: return "output";
    case LinkOperation::AcquireStart: return "start";
    case LinkOperation::AcquireInputStart: return "instart";
    }
    return "?";
}

// A host whose link answers as scripted and whose acquisitions deliver simulated frames. Every
// call is noted in order: the link operations by name, the wait cursor, page switches and draws,
// the repeat timer.
class FakeHost : public TestHost {
public:
    ViewState &state() override { return *view; }
    bool runLink(LinkOperation operation) override
    {
        const char *name = OperationName(operation);
        calls.push_back(name);
        // -1 means no sink was given, as opposed to 0 boxes shown. Repeating an operation
        // overwrites its earlier count.
        boxesAt[name] = sink ? static_cast<int>(sink->boxes.size()) : -1;
        // The link check returns before the failure switches are read, so only `linkAnswers`
        // decides its result.
        if (operation == LinkOperation::CheckLink) {
            boxesAtCheck = boxesAt[name];
            return linkAnswers;
        }
        // A refused acquisition is already in `calls`, but it leaves the receive buffer and
        // `frames` untouched and does not run `onAcquired`.
        if (!acquisitionSucceeds || failing.count(operation))
            return false;
        std::uint8_t *frame = view->receiveBuffer;
        switch (operation) {
        case LinkOperation::AcquireInput: synth.inputFrame(frame); break;
        case LinkOperation::AcquireOutput: synth.outputFrame(frame); break;
        case LinkOperation::AcquireStart: synth.startFrame(frame); break;
        case LinkOperation::AcquireInputStart: synth.inputStartFrame(frame); break;
        case LinkOperation::CheckLink: break;
        }
        // Copied before the hook runs, so `frames` keeps the delivered bytes even if the hook
        // changes the receive buffer.
        std::memcpy(frames[operation].data(), frame, kReceiveBufferSize);
        if (onAcquired)
            onAcquired(operation);
        return true;
    }
    bool linkCancelled() override { return cancelled; }
    void beginWaitCursor() override
    {
        ++waitDepth;
        calls.push_back("wait");
    }
    void endWaitCursor() override
    {
        --waitDepth;
        calls.push_back("endwait");
    }
    void switchToPage(int page) override
    {
        calls.push_back("switch " + std::to_string(page));
        // The state changes at once, so code that reads `displayPage` after the switch sees the
        // new page; `drawPage` only logs.
        view->displayPage = page;
    }
    void drawPage(int page) override { calls.push_back("draw " + std::to_string(page)); }
    void setModified() override { modified = true; }
    void testCompleted(SectionFlags section) override
    {
        calls.push_back("completed " + std::to_string(section));
    }
    void showVerdict(const Verdict &verdict) override
    {
        verdicts.push_back(verdict);
        // A verdict is not itself logged in `calls`. Each one replaces this snapshot, so after
        // several it holds the calls made before the last.
        callsBeforeVerdict = calls;
    }
    int setTimer(int id, int ms) override
    {
        calls.push_back("arm " + std::to_string(id) + " " + std::to_string(ms));
        // The attempt is logged even when it fails, and 0 is the failure result. With the
        // defaults, `setTimer(5, 200)` logs "arm 5 200" and returns 1, and the matching
        // `killTimer(1)` logs "kill 1": the handle, not the id.
        return timerWorks ? nextHandle : 0;
    }
    void killTimer(int handle) override { calls.push_back("kill " + std::to_string(handle)); }
    void testEnded() override
    {
        // Counted before the hook, so the hook sees a total that includes this test.
        ++testsEnded;
        if (onTestEnded)
            onTestEnded();
    }

    // The calls that are link operations, in order.
    std::vector<std::string> operations() const
    {
        std::vector<std::string> ops;
        for (const std::string &c : calls)
            if (c == "check" || c == "input" || c == "output" || c == "start" || c == "instart")
                ops.push_back(c);
        return ops;
    }

    std::unique_ptr<ViewState> view = std::make_unique<ViewState>();
    bool linkAnswers = true;
    bool acquisitionSucceeds = true;
    std::set<LinkOperation> failing;
    bool cancelled = false;
    bool timerWorks = true;
    int nextHandle = 1;
    bool modified = false;
    int waitDepth = 0;
    int testsEnded = 0;
    std::vector<std::string> calls;
    std::vector<Verdict> verdicts;
    std::vector<std::string> callsBeforeVerdict;
    FrameSynth synth;
    // The last frame each acquisition delivered.
    std::map<LinkOperation, std::array<std::uint8_t, kReceiveBufferSize>> frames;
    std::function<void(LinkOperation)> onAcquired;
    std::function<void()> onTestEnded;
    // The boxes shown before each link operation, when a sink is given.
    const RecordingMessageSink *sink = nullptr;
    std::map<std::string, int> boxesAt;
    int boxesAtCheck = -1;
};

// A program folder with the shipped calibration files except the ones named; g_appDir points to
// it while the object lives.
class CalibrationDir {
public:
    explicit CalibrationDir(std::set<std::string> missing = {})
    {
        for (const char *name : {"dat1.dat", "dat2.dat", "dat3.dat"})
            if (!missing.count(name))
                QFile::copy(testsupport::binDir() + name, dir.filePath(name));
        // The old value is kept for the destructor, so nested objects must end in reverse order of
        // creation to restore the right folder.
        previous = g_appDir;
        g_appDir = dir.path() + QLatin1Char('/');
    }
    // The body runs before the members are destroyed, so `g_appDir` points elsewhere by the time
    // `dir` removes its folder.
    ~CalibrationDir() { g_appDir = previous; }
    CalibrationDir(const CalibrationDir &) = delete;
    CalibrationDir &operator=(const CalibrationDir &) = delete;

private:
    QTemporaryDir dir;
    QString previous;
};

// The results of two records compared byte for byte, the section flags apart.
inline bool SameResults(const TestRecord &a, const TestRecord &b)
{
    // Comparison runs from `Vrms` to the end of the struct, so a field declared before `Vrms` is
    // ignored and one added after it counts. Being bytewise, it treats identical NaNs as equal but
    // 0.0 and -0.0 as different.
    const std::size_t from = offsetof(TestRecord, Vrms);
    return std::memcmp(reinterpret_cast<const char *>(&a) + from, reinterpret_cast<const char *>(&b) + from,
                       sizeof(TestRecord) - from) == 0;
}

} // namespace controlfixture
