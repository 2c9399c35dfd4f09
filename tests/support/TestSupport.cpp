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
    return f.write(bytes) == bytes.size();
}

} // namespace testsupport
