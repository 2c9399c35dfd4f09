#include "analysis/Calibration.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <QFile>
#include <QFileInfo>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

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

    const QString name = g_appDir + QString::fromLatin1(fileName);
    const QByteArray path = QFile::encodeName(name);
    // Only a plain file is opened: a pipe of that name would block the test for good.
    std::FILE *file = QFileInfo(name).isFile() ? std::fopen(path.constData(), "r") : nullptr;
    if (!file) {
        showMessage(missingFileText(fileName), tx("Open file", "打开文件"), MsgIcon::Error);
        return kCalibrationFileMissing;
    }
    // The files always use a decimal point, whatever the user's locale says about numbers.
    const locale_t cNumbers = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = cNumbers ? uselocale(cNumbers) : static_cast<locale_t>(nullptr);
    int read = 0;
    // A number that does not parse ends the reading; what was not read stays 0.
    while (read < count && std::fscanf(file, "%f", &values[read]) == 1)
        ++read;
    if (cNumbers) {
        uselocale(previous);
        freelocale(cNumbers);
    }
    if (read < count)
        values[read] = 0.0f;
    std::fclose(file);
    return read;
}
