/*
 * Gives tests small helpers for files, pictures and window titles, and a timer that polls for a
 * condition. The timer needs a running event loop in the thread that made it.
 */
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace testsupport {

QString outputDir()
{
    const QString dir = QStringLiteral(ORVALT_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir + '/';
}

// `limit` must lie between 1 and the image's width. The top and bottom two rows are skipped, so a
// thin frame there is not taken for ink.
int rightmostInk(const QImage &image, int limit)
{
    const QRgb background = image.pixel(limit - 1, image.height() / 2);
    for (int x = limit - 1; x >= 0; --x)
        for (int y = 2; y < image.height() - 2; ++y)
            if (image.pixel(x, y) != background)
                return x;
    return -1;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure.
    return f.write(bytes) == bytes.size();
}

WhenReady::WhenReady(std::function<bool()> ready, std::function<void()> act, std::function<void()> giveUp,
                     int boundMs)
{
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [=, this] {
        if (done)
            return;
        if (ready()) {
            // Set before act() runs, since act() may open an event loop of its own and a further
            // tick must not run it twice.
            done = true;
            poll.stop();
            act();
        } else if (clock.elapsed() > boundMs) {
            done = expired = true;
            poll.stop();
            if (giveUp)
                giveUp();
        }
    });
    clock.start();
    poll.start();
}

} // namespace testsupport

QString testsupport::shownTitle(const QWidget &window)
{
    QString title = window.windowTitle();
    return title.replace(QStringLiteral("[*]"), window.isWindowModified() ? QStringLiteral("*") : QString());
}
