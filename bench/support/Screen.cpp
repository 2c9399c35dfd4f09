/*
 * Measures when a change reaches the screen, by hashing pixels fetched back from an X server.
 * StartXServer() comes first, since both Qt and PixelWatch find the server through the DISPLAY it
 * sets. A PixelWatch then runs a reader thread that appends timed hashes to a list, which the
 * caller's thread searches under the same mutex. BareWindow::keyToScreen() joins the two: it works
 * out the hash to expect, starts the watch, triggers the repaint and takes the reader's time stamp
 * as the moment of display.
 */
#include "bench/support/Screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace benchscreen {

namespace {

pid_t g_server = 0;

void stopServer()
{
    // Without a server there must be no kill(): pid 0 would signal the program's own process
    // group.
    if (g_server > 0) {
        kill(g_server, SIGTERM);
        waitpid(g_server, nullptr, 0);
        g_server = 0;
    }
}

xcb_connection_t *xcb(void *c)
{
    return static_cast<xcb_connection_t *>(c);
}

std::uint64_t hashPixels(const std::uint32_t *pixels, std::size_t count)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < count; ++i) {
        // The top byte carries no colour and may differ between a Qt image and the server's
        // pixels, so it is dropped; otherwise equal colours could hash differently.
        h ^= pixels[i] & 0x00ffffffu;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

bool StartXServer(QString *why)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        *why = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        *why = QStringLiteral("cannot fork for Xvfb");
        return false;
    }
    if (child == 0) {
        close(pipeFds[0]);
        // The server ends with the benchmark, also when that is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // -displayfd: the server takes the first free display and writes its number there.
        const std::string fd = std::to_string(pipeFds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1700x700x24", "-nolisten", "tcp",
               "-br", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, a child that exits early, as with 127 when Xvfb is
    // missing, ends the pipe: read() returns 0 and the loop stops without waiting for the timeout.
    close(pipeFds[1]);
    std::string number;
    pollfd p{pipeFds[0], POLLIN, 0};
    // The number may come in pieces, so reading goes on until its newline; each wait lasts at most
    // 10 s.
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        char buffer[16];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        *why = QStringLiteral("Xvfb did not start (Debian package xvfb, installed by scripts/deps.sh)");
        return false;
    }
    g_server = child;
    std::atexit(stopServer);
    // Drops the newline, so that "99\n" becomes ":99".
    number.pop_back();
    qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(number));
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

std::uint64_t PixelHash(const QImage &image)
{
    // RGB32 has the 32-bit layout that read() gets from the server, which makes the two hashes
    // comparable.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(rgb.width()) * std::size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(rgb.constScanLine(y));
        pixels.insert(pixels.end(), row, row + rgb.width());
    }
    return hashPixels(pixels.data(), pixels.size());
}

PixelWatch::PixelWatch()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even on failure, and that has to be released too. connection
    // stays null, which ok() reports.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection = c;
}

PixelWatch::~PixelWatch()
{
    // The reader uses the connection, so it must be joined before the disconnect.
    stop();
    if (connection)
        xcb_disconnect(xcb(connection));
}

std::uint64_t PixelWatch::read(unsigned long window, QRect rect, bool *ok)
{
    xcb_connection_t *c = xcb(connection);
    const xcb_window_t target =
        window ? xcb_window_t(window) : xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The reply is null when the server refuses the request, for example for a rectangle reaching
    // outside the window. The pixels count only at 4 bytes each: 64 by 64 must come as 16384
    // bytes.
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, std::int16_t(rect.x()), std::int16_t(rect.y()),
                      std::uint16_t(rect.width()), std::uint16_t(rect.height()), ~0u),
        nullptr);
    *ok = reply && reply->depth == 24 && xcb_get_image_data_length(reply) == rect.width() * rect.height() * 4;
    std::uint64_t h = 0;
    if (*ok)
        h = hashPixels(reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(reply)),
                       std::size_t(rect.width()) * std::size_t(rect.height()));
    std::free(reply);
    return h;
}

void PixelWatch::run(unsigned long window, QRect rect)
{
    std::uint64_t last = 0;
    // Lets the first good read be noted whatever its hash, even one equal to the initial 0 of
    // last.
    bool first = true;
    while (reading.load(std::memory_order_relaxed)) {
        bool ok = false;
        const std::uint64_t h = read(window, rect, &ok);
        // Taken after the reply, so a change is dated slightly late, never early.
        const Clock::time_point at = Clock::now();
        if (ok && (first || h != last)) {
            std::lock_guard<std::mutex> guard(lock);
            changes.push_back({at, h});
            last = h;
            first = false;
        }
        // A read takes the server some 0.1 ms; a pause as long leaves it to the program.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void PixelWatch::start(unsigned long window, QRect rect)
{
    // Joins an earlier reader: assigning to a thread that is still joinable would end the program.
    stop();
    if (!connection)
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        changes.clear();
    }
    // Set before the thread exists, or run() could find it false and return at once.
    reading = true;
    reader = std::thread([this, window, rect] { run(window, rect); });
    // The pixels found there are the first change.
    while (true) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!changes.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (!reader.joinable())
            break;
    }
}

std::vector<PixelWatch::Change> PixelWatch::stop()
{
    if (reader.joinable()) {
        reading = false;
        reader.join();
    }
    // The list is copied, not cleared, so firstHash() still answers after a stop, until the next
    // start().
    std::lock_guard<std::mutex> guard(lock);
    return changes;
}

std::uint64_t PixelWatch::firstHash()
{
    std::lock_guard<std::mutex> guard(lock);
    return changes.empty() ? 0 : changes.front().hash;
}

// Processes events because the watched window may be painted by this very thread. The time
// returned is the reader's, so the polling interval here does not enter the measurement.
bool PixelWatch::waitFor(std::uint64_t hash, Clock::time_point after, Clock::time_point *at, int boundMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(boundMs);
    while (Clock::now() < end) {
        {
            std::lock_guard<std::mutex> guard(lock);
            for (const Change &c : changes)
                if (c.hash == hash && c.at >= after) {
                    *at = c.at;
                    return true;
                }
        }
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return false;
}

bool PixelWatch::waitForChange(Clock::time_point *at, int boundMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(boundMs);
    while (Clock::now() < end) {
        {
            std::lock_guard<std::mutex> guard(lock);
            // Entry 0 is the pixels found at start, so entry 1 is the first difference. No events
            // are processed here, so the change has to come from elsewhere than this thread's
            // event loop.
            if (changes.size() > 1) {
                *at = changes[1].at;
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

BareWindow::BareWindow(QSize size, QPoint at)
{
    setWindowFlags(Qt::Window);
    setFixedSize(size);
    move(at);
    setFocusPolicy(Qt::StrongFocus);
}

void BareWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), dark ? QColor(40, 40, 40) : QColor(230, 230, 230));
}

// The event is not used, so keyToScreen() can pass null. With a delay of 0.02 s the timer runs 19
// ms and the loop spins out the rest; below 2 ms the timer is 0.
void BareWindow::keyPressEvent(QKeyEvent *)
{
    const Clock::time_point due = Clock::now() + std::chrono::nanoseconds(qint64(delay * 1e9));
    // The timer wakes within the millisecond before the due time, the rest is waited out.
    const int ms = std::max(0, int(delay * 1000) - 1);
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, due] {
        while (Clock::now() < due) {
        }
        dark = !dark;
        update();
    });
}

double BareWindow::keyToScreen(PixelWatch &watch, double delaySeconds)
{
    delay = delaySeconds;
    const QRect watched(0, 0, std::min(width(), 64), std::min(height(), 64));
    QImage expected(watched.size(), QImage::Format_RGB32);
    // The key flips dark, so the colour to wait for is the opposite of the present one.
    expected.fill(dark ? QColor(230, 230, 230) : QColor(40, 40, 40));
    watch.start(winId(), watched);
    // Read only once start() has noted the old pixels, so the watch's setup is not timed.
    const Clock::time_point key = Clock::now();
    // What the key would do, done here: the program beside it may hold the keyboard.
    keyPressEvent(nullptr);
    Clock::time_point shown;
    const bool came = watch.waitFor(PixelHash(expected), key, &shown);
    watch.stop();
    // The result includes the delay itself: 0.024 for a delay of 0.02 means 4 ms to reach the
    // screen.
    return came ? secondsBetween(key, shown) : -1;
}

Spread SpreadOf(std::vector<double> figures)
{
    Spread s;
    if (figures.empty())
        return s;
    std::sort(figures.begin(), figures.end());
    const std::size_t n = figures.size();
    // An even count takes the mean of the middle two: 1, 2, 3, 4 gives 2.5.
    s.median = n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
    s.min = figures.front();
    s.max = figures.back();
    return s;
}

} // namespace benchscreen
