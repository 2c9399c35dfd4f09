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
