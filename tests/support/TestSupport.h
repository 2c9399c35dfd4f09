#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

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
}
