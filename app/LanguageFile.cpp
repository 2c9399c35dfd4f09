#include "app/LanguageFile.h"

#include "platform/Language.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstdio>

namespace {
const char kFileName[] = "set.lang";
// The file holds one short line; reading more than this of a stray big file gains nothing.
constexpr qint64 kReadLimit = 256;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

bool ParseLanguageText(const QByteArray &text, int *value)
{
    static const QByteArray prefix("English:");
    if (!text.startsWith(prefix))
        return false;
    qsizetype i = prefix.size();
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    // Saturate instead of overflowing: a huge number is still a non-zero choice.
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > INT_MAX)
            n = INT_MAX;
    }
    *value = int(negative ? -n : n);
    return true;
}

int ReadLanguageFile(const QString &appDir)
{
    const QString path = appDir + QLatin1String(kFileName);
    // Only a plain file: opening a pipe or a device of that name could wait for ever.
    if (!QFileInfo(path).isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int v = 0;
    if (!ParseLanguageText(file.read(kReadLimit), &v))
        return 0;
    return v < 0 ? -v : v;
}

int ReadLanguageFile()
{
    return ReadLanguageFile(g_appDir);
}

void WriteLanguageFile(const QString &appDir, int value)
{
    const QString path = appDir + QLatin1String(kFileName);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    char line[32];
    const int n = std::snprintf(line, sizeof line, "English:%d\n", value);
    file.write(line, n);
}

void WriteLanguageFile(int value)
{
    WriteLanguageFile(g_appDir, value);
}

bool IsChineseLanguage(QLocale::Language language)
{
    return language == QLocale::Chinese;
}

int ChooseEnglishFlag(int fileValue, QLocale::Language systemLanguage)
{
    return IsChineseLanguage(systemLanguage) ? fileValue : 1;
}
