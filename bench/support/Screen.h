#pragma once
// What the benchmarks that measure to the screen share: an X server of their own (Xvfb on a free
// display), a watch that reads a window's pixels back from that server, the floor they are
// compared with (a bare Qt window), and the median with the least and the most of a series.
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace benchscreen {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Starts Xvfb on a display no other server uses and points DISPLAY and QT_QPA_PLATFORM at it, so
// that the application object made next (and every child process) draws there. Call it before
// the application object; the server ends with the process. False, with the reason, when it
// cannot start: the benchmark then says so and skips.
bool StartXServer(QString *why);

// A hash of an image's colours (not its alpha), comparable with the pixels the watch reads.
std::uint64_t PixelHash(const QImage &image);

// Reads the pixels of a rectangle of a window from the X server, on a connection of its own and
// in a thread of its own, over and over, and notes when they change: what the screen shows, not
// what the program has painted into its own memory.
class PixelWatch {
public:
    struct Change {
        Clock::time_point at; // when the pixels were read
        std::uint64_t hash;
    };

    PixelWatch();
    ~PixelWatch();
    bool ok() const { return connection != nullptr; }

    // Starts reading `rect` of the window `window` (an X window id; 0 is the root window).
    void start(unsigned long window, QRect rect);
    // Stops reading; the changes seen since start, the first being the pixels found there.
    std::vector<Change> stop();
    // The hash of the pixels found at start.
    std::uint64_t firstHash();
    // The first time the rectangle showed pixels of `hash`, waiting for it up to `boundMs` while
    // the caller's events are processed; false when it never came.
    bool waitFor(std::uint64_t hash, Clock::time_point after, Clock::time_point *at, int boundMs = 5000);
    // Waits until the pixels differ from those found at start; false after `boundMs`.
    bool waitForChange(Clock::time_point *at, int boundMs);

private:
    void run(unsigned long window, QRect rect);
    std::uint64_t read(unsigned long window, QRect rect, bool *ok);

    void *connection = nullptr; // xcb_connection_t
    std::thread reader;
    std::atomic<bool> reading{false};
    std::mutex lock;
    std::vector<Change> changes;
};

// The floor: a bare Qt window that, a given time after a key, shows other pixels. What it costs
// beyond that time is what any Qt program pays to put a change on the screen.
class BareWindow : public QWidget {
public:
    BareWindow(QSize size, QPoint at);
    // Seconds from the key to the new pixels on the screen, read back through `watch`, when the
    // window changes them `delaySeconds` after the key; a negative value when they never came.
    double keyToScreen(PixelWatch &watch, double delaySeconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double delay = 0;
    bool dark = false;
};

// The median, the least and the most of a series of figures.
struct Spread {
    double median = 0, min = 0, max = 0;
};
Spread SpreadOf(std::vector<double> figures);

} // namespace benchscreen
