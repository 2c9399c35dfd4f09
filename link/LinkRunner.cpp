#include "link/LinkRunner.h"

#include "platform/PortNames.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_busy{false};

// Carries each call of the link thread over to the GUI thread. Paint-only calls are queued (the
// link does not wait for the screen); boxes block until the operator has answered.
class MarshalledLinkUi : public LinkUi {
public:
    explicit MarshalledLinkUi(LinkUi &target) : target(target) {}

    void setStatusText(const QString &text) override
    {
        post([this, text] { target.setStatusText(text); });
    }
    void placeProgress() override
    {
        post([this] { target.placeProgress(); });
    }
    void showProgress(bool visible) override
    {
        post([this, visible] { target.showProgress(visible); });
    }
    void setProgressRange(int low, int high) override
    {
        post([this, low, high] { target.setProgressRange(low, high); });
    }
    void setProgressStep(int step) override
    {
        post([this, step] { target.setProgressStep(step); });
    }
    void setProgressPosition(int position) override
    {
        post([this, position] { target.setProgressPosition(position); });
    }
    void stepProgress() override
    {
        post([this] { target.stepProgress(); });
    }
    void setPromptText(const QString &text) override
    {
        post([this, text] { target.setPromptText(text); });
    }
    void showPrompt() override
    {
        post([this] { target.showPrompt(); });
    }
    void repaintPrompt() override
    {
        post([this] { target.repaintPrompt(); });
    }
    void removePrompt() override
    {
        post([this] { target.removePrompt(); });
    }
    bool cancelRequested() override { return abandoned.load() || target.cancelRequested(); }
    void beep() override
    {
        post([this] { target.beep(); });
    }
    MsgResult message(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons) override
    {
        MsgResult result = MsgResult::Ok;
        // A box comes after what was to be shown before it.
        releaseScreen();
        if (abandoned)
            return result;
        QMetaObject::invokeMethod(
            &context, [&] { return target.message(text, caption, icon, buttons); },
            Qt::BlockingQueuedConnection, &result);
        return result;
    }

    void holdScreen() override
    {
        std::lock_guard<std::mutex> lock(heldMutex);
        holding = true;
        heldSince = std::chrono::steady_clock::now();
    }
    // The GUI thread's look: calls held this long are shown whether or not the mainframe answered.
    void releaseScreenHeldFor(std::chrono::milliseconds enough)
    {
        {
            std::lock_guard<std::mutex> lock(heldMutex);
            if (!holding || std::chrono::steady_clock::now() - heldSince < enough)
                return;
        }
        releaseScreen();
    }
    // From either thread. The calls held go in one event, posted with the lock held so that no
    // later call can overtake them.
    void releaseScreen() override
    {
        std::lock_guard<std::mutex> lock(heldMutex);
        holding = false;
        if (held.empty())
            return;
        QMetaObject::invokeMethod(
            &context,
            [calls = std::move(held)] {
                for (const std::function<void()> &call : calls)
                    call();
            },
            Qt::QueuedConnection);
        held.clear();
    }

    QObject context; // lives in the GUI thread
    // The application is going away under the operation: it ends at its next read, without boxes.
    std::atomic<bool> abandoned{false};

private:
    template <typename F>
    void post(F f)
    {
        std::lock_guard<std::mutex> lock(heldMutex);
        if (holding)
            held.emplace_back(std::move(f));
        else
            QMetaObject::invokeMethod(&context, std::move(f), Qt::QueuedConnection);
    }
    LinkUi &target;
    std::mutex heldMutex;
    bool holding = false;
    std::chrono::steady_clock::time_point heldSince;
    std::vector<std::function<void()>> held;
};

// The one thread that every link operation of the run uses. It is started with the first and
// then waits for the next, so an operation begins without the cost of starting a thread.
class LinkThread {
public:
    static LinkThread &instance()
    {
        static LinkThread thread;
        return thread;
    }
    ~LinkThread()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
    }

    // Starts the thread ahead of the first job.
    void prepare()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ensureRunning();
    }
    // Runs the job on the thread.
    void start(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ensureRunning();
        next = std::move(job);
        done = false;
        wake.notify_all();
    }
    // Waits until the job has returned, so nothing it used is still in use.
    void waitDone()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return done; });
    }

private:
    LinkThread() = default;
    // With the mutex held.
    void ensureRunning()
    {
        if (!worker.joinable())
            worker = std::thread([this] { serve(); });
    }
    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || next; });
            if (!next)
                return;
            std::function<void()> job = std::move(next);
            next = nullptr;
            lock.unlock();
            job();
            lock.lock();
            done = true;
            wake.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> next;
    bool done = true;
    bool stopping = false;
    std::thread worker;
};

} // namespace

void StartLinkThread()
{
    LinkThread::instance().prepare();
}

bool linkBusy()
{
    return g_busy.load();
}

bool RunLinkTransaction(LinkUi &ui, const std::function<bool(SerialPort &, LinkUi &)> &body)
{
    if (g_busy.exchange(true))
        return false;
    std::unique_ptr<SerialPort> port = createSerialPort();
    if (!port) {
        g_busy = false;
        return false;
    }
    bool result = false;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        result = body(*port, ui);
    } else {
        ui.beginTransaction();
        {
            MarshalledLinkUi marshalled(ui);
            QEventLoop loop;
            // A read blocked on the line learns of the operator's cancel through the port.
            QTimer cancelWatch;
            cancelWatch.setInterval(20);
            SerialPort *raw = port.get();
            QObject::connect(&cancelWatch, &QTimer::timeout, [&marshalled, raw] {
                if (marshalled.cancelRequested())
                    raw->interrupt();
                // With a mainframe slow to answer, the window still says that the link is busy.
                marshalled.releaseScreenHeldFor(std::chrono::milliseconds(10));
            });
            cancelWatch.start();
            std::atomic<bool> finished{false};
            LinkThread &worker = LinkThread::instance();
            worker.start([&] {
                result = body(*raw, marshalled);
                marshalled.releaseScreen();
                finished = true;
                // Posted after every call of the operation, so the loop ends with the screen up to date.
                QMetaObject::invokeMethod(
                    &marshalled.context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
            });
            // The system tends to wake the link thread on this thread's processor, where it would
            // wait until the window's own work at the start of a transfer (the tool bar's refresh,
            // queued for the loop) is done before the command byte went out; given the processor
            // now, it sends it and waits for the line before the window goes on.
            std::this_thread::yield();
            loop.exec();
            if (!finished) {
                // The loop was ended from outside (the application quits): joining now would freeze
                // the window, and a box from the link thread would wait for it forever. Stop the
                // operation and keep serving it until it has ended.
                marshalled.abandoned = true;
                raw->interrupt();
                while (!finished)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            worker.waitDone();
            // The operation's last screen updates, in case the loop did not get to them.
            QCoreApplication::sendPostedEvents(&marshalled.context);
        }
        ui.endTransaction();
    }
    port.reset();
    g_busy = false;
    return result;
}

namespace {
bool runOperation(LinkOperation operation, LinkContext &link)
{
    switch (operation) {
    case LinkOperation::CheckLink: return CheckLink(link);
    case LinkOperation::AcquireInput: return AcquireInput(link);
    case LinkOperation::AcquireOutput: return AcquireOutput(link);
    case LinkOperation::AcquireStart: return AcquireStart(link);
    case LinkOperation::AcquireInputStart: return AcquireInputStart(link);
    }
    return false;
}
} // namespace

bool RunLinkOperation(LinkOperation operation, const QString &commPort, std::uint8_t *receiveBuffer,
                      LinkUi &ui)
{
    // The settings store belongs to the GUI thread, so the device is looked up here.
    const QString device = portDevicePath(commPort);
    return RunLinkTransaction(ui, [&](SerialPort &port, LinkUi &threadUi) {
        LinkContext link{port, device, receiveBuffer, threadUi};
        return runOperation(operation, link);
    });
}

bool RunCheckedAcquisition(LinkOperation acquisition, const QString &commPort, std::uint8_t *receiveBuffer,
                           bool &checked, const std::function<void()> &checkPassed, LinkUi &ui)
{
    const QString device = portDevicePath(commPort);
    checked = false;
    bool passedRun = false;
    const auto runPassed = [&] {
        if (!passedRun) {
            passedRun = true;
            checkPassed();
        }
    };
    // Whatever the link thread posts for the calling thread goes when this receiver goes.
    QObject receiver;
    const bool acquired = RunLinkTransaction(ui, [&](SerialPort &port, LinkUi &threadUi) {
        LinkContext link{port, device, receiveBuffer, threadUi};
        // What the check shows waits with the acquisition's screen calls for its answer.
        threadUi.holdScreen();
        checked = CheckLink(link);
        if (!checked || acquisition == LinkOperation::CheckLink)
            return false;
        if (QThread::currentThread() == receiver.thread())
            runPassed();
        else
            QMetaObject::invokeMethod(&receiver, runPassed, Qt::QueuedConnection);
        return runOperation(acquisition, link);
    });
    // An operation that ended before the calling thread came round to it.
    if (checked)
        runPassed();
    return acquired;
}
