// Any bytes as "set.lang", beside the program and as the user's own file.
//
// The file is read with the format "English:%d": the value read must agree with the C library's
// reading of that form (a number beyond int counts as the largest int, as the reader saturates),
// it is never negative, and storing it and reading again gives the same choice. The user's file,
// when there is one, is the one read and written.
#include "app/LanguageFile.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Language.h"

#include <QDir>
#include <QFile>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace fuzzsupport;

namespace {
// The C library's reading of "English:%d" on text without NUL bytes, saturated to the
// magnitude of an int; -1 when the text does not match.
long long referenceValue(const std::string &text)
{
    static const char prefix[] = "English:";
    if (text.compare(0, std::strlen(prefix), prefix) != 0)
        return -1;
    const char *start = text.c_str() + std::strlen(prefix);
    char *end = nullptr;
    const long long n = std::strtoll(start, &end, 10);
    if (end == start)
        return -1;
    const long long magnitude = n == LLONG_MIN ? LLONG_MAX : std::llabs(n);
    return magnitude > INT_MAX ? INT_MAX : magnitude;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    initialize(argc, argv);
    // The user's configuration folder and the program's folder, both in the scratch folder.
    qputenv("XDG_CONFIG_HOME", (scratchDir() + QStringLiteral("config")).toLocal8Bit());
    g_appDir = scratchDir() + QStringLiteral("program/");
    QDir().mkpath(g_appDir);
    QDir().mkpath(UserLanguageDir());
    check(UserLanguageDir().startsWith(scratchDir()), "the user's folder is not the scratch one",
          UserLanguageDir());
    // The reference reading skips the blanks of the C locale, as the reader does.
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString programFile = g_appDir + QStringLiteral("set.lang");
    const QString userFile = UserLanguageDir() + QStringLiteral("set.lang");
    const QByteArray other("English:0\n");

    for (bool userFirst : {false, true}) {
        QFile::remove(userFile);
        writeFile(programFile, userFirst ? other : bytes);
        if (userFirst)
            writeFile(userFile, bytes);
        const QString read = userFirst ? userFile : programFile;

        const int value = ReadLanguageChoice();
        check(value >= 0, "a negative language value", QString::number(value));
        // The reader looks at a line's worth of bytes; shorter files compare whole. Up to the first
        // NUL the C library sees the same text.
        if (size <= 256) {
            const long long reference = referenceValue(std::string(bytes.constData()));
            check(value == (reference < 0 ? 0 : reference), "the file reads otherwise than \"English:%d\"",
                  QStringLiteral("%1 instead of %2").arg(value).arg(reference));
        }

        check(StoreLanguageChoice(value), "the choice could not be stored");
        check(readFile(read) == QByteArray("English:") + QByteArray::number(value) + '\n',
              "the stored file is not one line \"English:%d\"");
        check(!userFirst || readFile(programFile) == other, "the program's file changed beside the user's");
        check(ReadLanguageChoice() == value, "a stored choice reads back differently");
    }
    return 0;
}
