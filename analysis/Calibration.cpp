#include "analysis/Calibration.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <QFile>
#include <cstdio>
#include <cstring>

namespace {
QString missingFileText(const char *fileName)
{
    if (std::strcmp(fileName, "dat1.dat") == 0)
        return tx("File\"DAT1.DAT\"can't be found！", "文件\"DAT1.DAT\"未找到！");
    if (std::strcmp(fileName, "dat2.dat") == 0)
        return tx("File\"DAT2.DAT\"can't be found！", "文件\"DAT2.DAT\"未找到！");
    if (std::strcmp(fileName, "dat3.dat") == 0)
        return tx("File\"DAT3.DAT\"can't be found！", "文件\"DAT3.DAT\"未找到！");
    const QString upper = QString::fromLatin1(fileName).toUpper();
    return g_english ? QStringLiteral("File\"%1\"can't be found！").arg(upper)
                     : QStringLiteral("文件\"%1\"未找到！").arg(upper);
}
}

int ReadCalibrationFile(const char *fileName, float *values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = 0.0f;

    const QByteArray path = QFile::encodeName(g_appDir + QString::fromLatin1(fileName));
    std::FILE *file = std::fopen(path.constData(), "r");
    if (!file) {
        showMessage(missingFileText(fileName), tx("Open file", "打开文件"), MsgIcon::Error);
        return 0;
    }
    int read = 0;
    // A number that does not parse ends the reading; what was not read stays 0.
    while (read < count && std::fscanf(file, "%f", &values[read]) == 1)
        ++read;
    if (read < count)
        values[read] = 0.0f;
    std::fclose(file);
    return read;
}
