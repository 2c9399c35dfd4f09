#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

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
}
