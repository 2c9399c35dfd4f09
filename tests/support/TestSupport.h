#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {
// The folder with the shipped calibration files and the built English resource set.
inline QString binDir()
{
    return QStringLiteral(ORVALT_BIN_DIR "/");
}
inline QString sourceDir()
{
    return QStringLiteral(ORVALT_SOURCE_DIR "/");
}
// A folder under the build tree for pictures and files that a person may want to look at.
QString outputDir();

// A window's title as the window manager shows it: its modified mark "[*]" as "*", or nothing.
QString shownTitle(const QWidget &window);
QByteArray readFile(const QString &path);
// The rightmost column left of `limit` in which a picture shows anything but its background
// (the colour at limit - 1, half-way down); -1 when there is none. Where a text ends on screen.
int rightmostInk(const QImage &image, int limit);
bool writeFile(const QString &path, const QByteArray &bytes);
// Handles events (queued calls from other threads among them) until the condition holds; false
// when it still does not after the time.
template <typename Condition>
bool processEventsUntil(Condition condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    QCoreApplication::processEvents();
    return true;
}

// How long a test waits for what comes within milliseconds on an idle machine: long enough for a
// machine under any load, short enough that a condition that never comes costs seconds, not the
// whole run.
constexpr int kConditionBoundMs = 30000;

// Runs `act` once, from the event loop, as soon as `ready` holds. Should it not hold within the
// bound, runs `giveUp` instead (which ends whatever the test is waiting in), so that a condition
// that never comes fails the test rather than hanging it.
class WhenReady {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> act, std::function<void()> giveUp = {},
              int boundMs = kConditionBoundMs);
    bool acted() const { return done && !expired; }
    bool gaveUp() const { return expired; }

private:
    QTimer poll;
    QElapsedTimer clock;
    bool done = false;
    bool expired = false;
};
}
