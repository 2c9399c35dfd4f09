/*
 * Gives fuzz targets a process without a window: initialize sets up Qt, a scratch folder and a
 * sink for message boxes, and must run before the scratch path is asked for. The other helpers
 * write and read files, compare records and products bit for bit or field by field, and fill a
 * sample document. Failed file access, a message box or a fatal Qt message ends in fail, which
 * aborts, so a fuzzer sees a crash.
 */
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace fuzzsupport {

namespace {
QTemporaryDir *g_scratch = nullptr;
QString g_scratchDir;
NoBoxSink g_noBoxes;

// [begin, end) of a section inside the record.
struct Range {
    std::size_t begin;
    std::size_t end;
};

// Each range ends at the first field of the next section, so this depends on the order in which
// TestRecord declares its fields; moving one across a boundary puts it in another section's
// comparison.
Range rangeOf(Section section)
{
    switch (section) {
    case Section::Input: return {offsetof(TestRecord, Vrms), offsetof(TestRecord, Vlrms)};
    case Section::Output: return {offsetof(TestRecord, Vlrms), offsetof(TestRecord, startVlPeak)};
    case Section::Start: return {offsetof(TestRecord, startVlPeak), offsetof(TestRecord, inStartVp)};
    case Section::InputStart: return {offsetof(TestRecord, inStartVp), sizeof(TestRecord)};
    }
    return {0, 0};
}

// Every field after the flags is 4 bytes wide, so the sections leave no padding to compare.
static_assert(offsetof(TestRecord, Vrms) == 4);
static_assert((sizeof(TestRecord) - offsetof(TestRecord, Vrms)) % 4 == 0);
// The sum is 6087 fields, or 24348 bytes. Adding or removing a field stops the build here, a
// prompt to check the ranges above as well.
static_assert(sizeof(TestRecord) - offsetof(TestRecord, Vrms) ==
              4 * (12 + 2 * 41 + 2 * 256 + 19 + 8 * 300 + 8 + 4 * 500 + 4 + 2 * 525));
} // namespace

void initialize(int *argc, char ***argv)
{
    // The library's warnings about odd input ("Empty key passed") are expected by the thousand.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtFatalMsg)
            fail("Qt gave up", text);
    });
    // QCoreApplication keeps referring to argc and argv, so both must stay valid for the whole
    // run.
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    (void)app;
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_scratch = new QTemporaryDir(base + QStringLiteral("/orvalt-fuzz-XXXXXX"));
    if (!g_scratch->isValid())
        fail("no scratch folder", g_scratch->errorString());
    // The trailing slash lets callers append a file name directly.
    g_scratchDir = g_scratch->path() + QLatin1Char('/');
    setMessageSink(&g_noBoxes);
    // The folder goes when the fuzzer ends normally; a finding leaves it for a look.
    std::atexit([] { delete g_scratch; });
}

const QString &scratchDir()
{
    return g_scratchDir;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write a scratch file", path);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read a scratch file", path);
    return file.readAll();
}

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "\n==== fuzz check failed: %s\n", what);
    if (!detail.isEmpty()) {
        // Control characters (NUL among them) shown as escapes.
        QString shown;
        for (QChar c : detail)
            shown += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                        : QString(c);
        std::fprintf(stderr, "     %s\n", shown.toUtf8().constData());
    }
    std::fflush(stderr);
    // abort skips the atexit handlers, which is what leaves the scratch folder in place.
    std::abort();
}

MsgResult NoBoxSink::show(const QString &text, const QString &caption, MsgIcon, MsgButtons)
{
    // fail does not return, so no answer has to be made up for the caller.
    fail("a message box appeared", caption + QStringLiteral(": ") + text);
}

bool sameBits(const TestRecord &a, const TestRecord &b, Section section)
{
    const Range r = rangeOf(section);
    // Bytes are compared, not numbers: as floats, a NaN would differ from its own copy, and 0 and
    // -0 would pass as equal.
    return std::memcmp(reinterpret_cast<const char *>(&a) + r.begin,
                       reinterpret_cast<const char *>(&b) + r.begin, r.end - r.begin) == 0;
}

bool sameBits(const TestRecord &a, const TestRecord &b)
{
    return a.sectionFlags == b.sectionFlags && sameBits(a, b, Section::Input) &&
           sameBits(a, b, Section::Output) && sameBits(a, b, Section::Start) &&
           sameBits(a, b, Section::InputStart);
}

bool sameProduct(const ProductRecord &a, const ProductRecord &b)
{
    if (!SameProductFields(a, b))
        return false;
    // Equal text is not enough: the bytes kept beside it must match as well.
    for (std::size_t i = 0; i < a.fromDocument.size(); ++i)
        if (a.fromDocument[i].text != b.fromDocument[i].text ||
            a.fromDocument[i].bytes != b.fromDocument[i].bytes)
            return false;
    return true;
}

void fillOpenDocument(ProductRecord &product, TestRecord &record)
{
    product.type = QStringLiteral("电子镇流器 EB-236");
    product.number = 4711;
    // One character here lies outside the 16-bit range and takes two QString units, so code that
    // splits or counts units meets a surrogate pair.
    product.manufacturer = QStringLiteral("Kestrum 𠀀 €");
    product.temperature = QStringLiteral("25.5");
    product.humidity = QStringLiteral("60");
    product.inspector = QStringLiteral("王工");
    product.checker = QStringLiteral("Li");
    product.printNames = 1;

    record.sectionFlags = SectionInput | SectionStart | SectionOutput | SectionInputStart;
    const std::uint32_t special[] = {0x7FC01234u, 0xFFC00001u, 0x7F800000u, 0xFF800000u,
                                     0x80000000u, 0x00000001u, 0x7F7FFFFFu, 0x3F800000u};
    // The fixed seed gives the same record on each run.
    std::mt19937 bits(20240611);
    char *begin = reinterpret_cast<char *>(&record) + offsetof(TestRecord, Vrms);
    const std::size_t count = (sizeof(TestRecord) - offsetof(TestRecord, Vrms)) / 4;
    for (std::size_t i = 0; i < count; ++i) {
        // Word 8 is the first random one and lands at byte 36 of the record: 4 for the flags plus
        // 4 * 8.
        const std::uint32_t v = i < std::size(special) ? special[i] : std::uint32_t(bits());
        std::memcpy(begin + 4 * i, &v, 4);
    }
}

} // namespace fuzzsupport
