#include "analysis/Calibration.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <QFile>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
// What identifies a file's contents without reading it: the file and its times of change.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    long long modifiedSeconds, modifiedNanoseconds, changedSeconds, changedNanoseconds;
    bool operator==(const FileIdentity &) const = default;
};

// The numbers of each file read, with the identity it had then.
struct ReadFile {
    FileIdentity identity;
    std::vector<float> values;
    int read;
};

std::mutex &readMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, ReadFile> &readFiles()
{
    static std::map<std::string, ReadFile> files;
    return files;
}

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

namespace {
int readCalibrationFile(const char *fileName, float *values, int count, bool quiet)
{
    for (int i = 0; i < count; ++i)
        values[i] = 0.0f;

    const QString name = g_appDir + QString::fromLatin1(fileName);
    const QByteArray path = QFile::encodeName(name);
    // Only a plain file is opened: a pipe of that name would block the test for good.
    struct stat st {};
    std::FILE *file = ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)
                          ? std::fopen(path.constData(), "r")
                          : nullptr;
    if (!file) {
        if (!quiet)
            showMessage(missingFileText(fileName), tx("Open file", "打开文件"), MsgIcon::Error);
        return kCalibrationFileMissing;
    }
    // The same file as last time, unchanged, holds the same numbers: they are not parsed again.
    const FileIdentity identity{st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
                                st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    {
        std::lock_guard<std::mutex> lock(readMutex());
        const auto found = readFiles().find(path.toStdString());
        if (found != readFiles().end() && found->second.identity == identity &&
            int(found->second.values.size()) >= count) {
            std::fclose(file);
            std::copy(found->second.values.begin(), found->second.values.begin() + count, values);
            return std::min(found->second.read, count);
        }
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
    {
        std::lock_guard<std::mutex> lock(readMutex());
        readFiles()[path.toStdString()] =
            ReadFile{identity, std::vector<float>(values, values + count), read};
    }
    return read;
}
} // namespace

int ReadCalibrationFile(const char *fileName, float *values, int count)
{
    return readCalibrationFile(fileName, values, count, false);
}

void PreloadCalibrationFiles()
{
    float values[kDat2Rows * kDat2Columns];
    readCalibrationFile("dat1.dat", values, kDat1Count, true);
    readCalibrationFile("dat2.dat", values, kDat2Rows * kDat2Columns, true);
    readCalibrationFile("dat3.dat", values, kDat3Count, true);
}
