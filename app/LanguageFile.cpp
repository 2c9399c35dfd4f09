/*
 * Reads and writes the one-line file that chooses the language of the next start, in two possible
 * folders. Reading and storing a choice both test for the user's file first, so a stored choice
 * lands where the next read looks. Folder arguments must end with the separator, because the file
 * name is simply appended.
 */
#include "app/LanguageFile.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"

#include <QDir>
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

// Text after the digits is ignored, and *value is left alone on failure. "English: -2" skips the
// blank, notes the sign and gives -2; "English:x" fails for want of a digit.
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
        // 2147483648 becomes 2147483647; further digits are held there too, so n cannot outgrow
        // long long.
        if (n > INT_MAX)
            n = INT_MAX;
    }
    *value = int(negative ? -n : n);
    return true;
}

int ReadLanguageFile(const QString &dir)
{
    const QString path = dir + QLatin1String(kFileName);
    // Only a plain file: opening a pipe or a device of that name could wait for ever.
    if (!QFileInfo(path).isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int v = 0;
    if (!ParseLanguageText(file.read(kReadLimit), &v))
        return 0;
    // -2 counts as 2. The parser's limit keeps v above INT_MIN, so the negation fits.
    return v < 0 ? -v : v;
}

bool WriteLanguageFile(const QString &dir, int value, QString *reason)
{
    const QString path = dir + QLatin1String(kFileName);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        if (reason)
            *reason = tx("It is not a plain file.", "它不是普通文件。");
        return false;
    }
    QFile file(path);
    char line[32];
    const int n = std::snprintf(line, sizeof line, "English:%d\n", value);
    // write may only fill the buffer; flush brings out an error such as a full disk.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(line, n) != n || !file.flush()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

QString UserLanguageDir()
{
    return QFileInfo(IniSettingsStore::defaultPath()).absolutePath() + '/';
}

int ReadLanguageChoice()
{
    const QString user = UserLanguageDir();
    // A user's file that does not parse still wins and gives 0; the program's file is not
    // consulted.
    return QFileInfo(user + QLatin1String(kFileName)).isFile() ? ReadLanguageFile(user)
                                                               : ReadLanguageFile(g_appDir);
}

bool StoreLanguageChoice(int value)
{
    const QString user = UserLanguageDir();
    // With a user's file present the program's file is not tried, since the next start would not
    // read it.
    const bool userFirst = QFileInfo(user + QLatin1String(kFileName)).isFile();
    QString programReason;
    if (!userFirst && WriteLanguageFile(g_appDir, value, &programReason))
        return true;
    QString userReason;
    if (QDir().mkpath(user) && WriteLanguageFile(user, value, &userReason))
        return true;
    // A failed mkpath skips the write and leaves the reason empty.
    if (userReason.isEmpty())
        userReason = tx("The folder cannot be made.", "无法建立文件夹。");
    QString text = tx("The language for the next start cannot be stored.", "无法保存下次启动的语言。");
    if (!userFirst)
        text += QStringLiteral("\n%1: %2").arg(QDir::toNativeSeparators(g_appDir + kFileName), programReason);
    text += QStringLiteral("\n%1: %2").arg(QDir::toNativeSeparators(user + kFileName), userReason);
    showMessage(text, QString(), MsgIcon::Error, MsgButtons::Ok);
    return false;
}

bool IsChineseLanguage(QLocale::Language language)
{
    return language == QLocale::Chinese;
}

int ChooseEnglishFlag(int fileValue, QLocale::Language systemLanguage)
{
    // With a file value of 0, a Chinese system yields 0 and any other system 1.
    return IsChineseLanguage(systemLanguage) ? fileValue : 1;
}
