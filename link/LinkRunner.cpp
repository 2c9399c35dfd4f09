#include "link/LinkRunner.h"

#include "platform/PortNames.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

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
        if (abandoned)
            return result;
        QMetaObject::invokeMethod(
            &context, [&] { return target.message(text, caption, icon, buttons); },
            Qt::BlockingQueuedConnection, &result);
        return result;
    }

    QObject context; // lives in the GUI thread
    // The application is going away under the operation: it ends at its next read, without boxes.
    std::atomic<bool> abandoned{false};

private:
    template <typename F>
    void post(F f)
    {
        QMetaObject::invokeMethod(&context, std::move(f), Qt::QueuedConnection);
    }
    LinkUi &target;
};

} // namespace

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
            });
            cancelWatch.start();
            std::atomic<bool> finished{false};
            std::thread worker([&] {
                result = body(*raw, marshalled);
                finished = true;
                // Posted after every call of the operation, so the loop ends with the screen up to date.
                QMetaObject::invokeMethod(
                    &marshalled.context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
            });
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
            worker.join();
            // The operation's last screen updates, in case the loop did not get to them.
            QCoreApplication::sendPostedEvents(&marshalled.context);
        }
        ui.endTransaction();
    }
    port.reset();
    g_busy = false;
    return result;
}

bool RunLinkOperation(LinkOperation operation, const QString &commPort, std::uint8_t *receiveBuffer,
                      LinkUi &ui)
{
    // The settings store belongs to the GUI thread, so the device is looked up here.
    const QString device = portDevicePath(commPort);
    return RunLinkTransaction(ui, [&](SerialPort &port, LinkUi &threadUi) {
        LinkContext link{port, device, receiveBuffer, threadUi};
        switch (operation) {
        case LinkOperation::CheckLink: return CheckLink(link);
        case LinkOperation::AcquireInput: return AcquireInput(link);
        case LinkOperation::AcquireOutput: return AcquireOutput(link);
        case LinkOperation::AcquireStart: return AcquireStart(link);
        case LinkOperation::AcquireInputStart: return AcquireInputStart(link);
        }
        return false;
    });
}
