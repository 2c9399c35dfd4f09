// Any bytes as "set.lang" beside the program.
//
// The file is read with the format "English:%d": the value read must agree with the C library's
// reading of that form (a number beyond int counts as the largest int, as the reader saturates),
// it is never negative, and writing it back and reading again gives the same choice.
#include "app/LanguageFile.h"
#include "fuzz/FuzzSupport.h"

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
    // The reference reading skips the blanks of the C locale, as the reader does.
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString dir = scratchDir();
    writeFile(dir + QStringLiteral("set.lang"), bytes);
    const int value = ReadLanguageFile(dir);
    check(value >= 0, "a negative language value", QString::number(value));

    // The reader looks at a line's worth of bytes; shorter files compare whole. Up to the first
    // NUL the C library sees the same text.
    if (size <= 256) {
        const long long reference = referenceValue(std::string(bytes.constData()));
        check(value == (reference < 0 ? 0 : reference), "the file reads otherwise than \"English:%d\"",
              QStringLiteral("%1 instead of %2").arg(value).arg(reference));
    }

    WriteLanguageFile(dir, value);
    check(readFile(dir + QStringLiteral("set.lang")) ==
              QByteArray("English:") + QByteArray::number(value) + '\n',
          "the written file is not one line \"English:%d\"");
    check(ReadLanguageFile(dir) == value, "a written choice reads back differently");
    return 0;
}
