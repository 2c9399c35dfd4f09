#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

// SIGTERM and SIGHUP (a shutdown, a logout, `kill`) end the window's run as Exit does, instead of
// killing the program where it stands. The handler only writes a byte into a pipe, which is all a
// signal handler may safely do; the event loop, woken by the pipe, then calls `ended`. While one
// exists, the two signals go to it; the previous handlers come back when it goes.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void(int signal)> ended, QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the pipe or the handlers could not be made: the signals then act as before.
    bool installed() const { return notifier != nullptr; }

private:
    void readPipe();

    std::function<void(int)> ended;
    QSocketNotifier *notifier = nullptr;
    int pipeFds[2] = {-1, -1};
};
