/*
 * Pins the binary layout that DocumentFile writes and the way it reads that layout back. A file is
 * a header of length-prefixed texts and two integers, closed by a flags byte, followed by the
 * sections which those flags announce. The helpers build records with known bit patterns and
 * compute the header length, from which the tests derive absolute offsets for comparing single
 * fields. Other tests send bytes through read and write again to prove that values, raw text bytes
 * and absent sections survive. The last group feeds damaged input and requires that a failed read
 * leaves both records as they were.
 */
#include "platform/TextCodec.h"
#include "record/DocumentFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

using DocumentFile::ReadError;

// Assembles the value from the lowest byte up, whatever the byte order of the host: 04 03 02 01
// gives 0x01020304. The cast to uint8_t matters where char is signed, because 0x80 would otherwise
// widen to 0xFFFFFF80 and spoil the higher bytes. The caller must leave four bytes after the
// offset.
std::uint32_t u32At(const QByteArray &bytes, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(std::uint8_t(bytes[at + i])) << (8 * i);
    return v;
}

// Copies the bits instead of converting the number, so 0x3F800000 comes out as 1.0f.
float floatAt(const QByteArray &bytes, qsizetype at)
{
    const std::uint32_t bits = u32At(bytes, at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Lets a test choose an exact pattern, such as a NaN payload, that a float literal cannot express.
float floatFromBits(std::uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The stored sections are the members from Vrms up to the input-start section, all four bytes
// wide; comparing that span compares every stored test value bit for bit.
bool sameStoredValues(const TestRecord &a, const TestRecord &b)
{
    // The span depends on the declaration order in TestRecord. Moving a stored member before Vrms
    // or behind inStartVp would silently take it out of the comparison.
    const auto *begin = reinterpret_cast<const char *>(&a.Vrms);
    const auto *end = reinterpret_cast<const char *>(&a.inStartVp);
    const auto *other = reinterpret_cast<const char *>(&b.Vrms);
    // memcmp rather than ==, because a NaN is unequal even to itself and -0.0f equals 0.0f, so a
    // float comparison would be wrong for both.
    return std::memcmp(begin, other, std::size_t(end - begin)) == 0;
}

// Every stored field gets a distinct bit pattern, including a NaN with payload and a negative zero.
std::unique_ptr<TestRecord> filledRecord(std::uint8_t flags)
{
    auto r = std::make_unique<TestRecord>();
    auto *begin = reinterpret_cast<char *>(&r->Vrms);
    auto *end = reinterpret_cast<char *>(&r->inStartVp);
    // The words run 0x3F800001, 0x3F800102, 0x3F800203 and so on, which as floats lie just above
    // 1.0. Neighbouring fields therefore differ, and a field stored at the wrong offset shows up.
    std::uint32_t bits = 0x3F800001u;
    for (char *p = begin; p < end; p += 4, bits += 0x101u)
        std::memcpy(p, &bits, 4);
    // These go in after the loop, which would otherwise overwrite them. They are values that a
    // detour through arithmetic or text could alter.
    r->Athd = floatFromBits(0x7FC01234u);
    r->Vthd = -0.0f;
    r->cathodeCurrentWaveB[299] = std::numeric_limits<std::int32_t>::min();
    // The fields of all sections are filled whatever the flags say, so the flags alone decide what
    // write puts out.
    r->sectionFlags = flags;
    return r;
}

// Mixes ASCII with Chinese text so that character counts and GBK byte counts differ: the
// manufacturer has 8 characters but takes 16 bytes.
ProductRecord chineseProduct()
{
    ProductRecord p;
    p.type = QStringLiteral("YZ40RR26");
    p.number = 123456789;
    p.manufacturer = QStringLiteral("华光电子镇流器厂");
    p.temperature = QStringLiteral("23.5");
    p.humidity = QStringLiteral("60");
    p.inspector = QStringLiteral("张三");
    p.checker = QStringLiteral("李四");
    p.printNames = 1;
    return p;
}

qsizetype headerLength(const ProductRecord &p)
{
    // The fixed part: 4 bytes for number, 4 for printNames and 1 for the flags.
    qsizetype n = 9;
    for (const QString *s :
         {&p.type, &p.manufacturer, &p.temperature, &p.humidity, &p.inspector, &p.checker}) {
        const qsizetype len = TextCodec::toGbk(*s).size();
        // The prefix takes 1 byte below 255, 3 bytes (FF and a word) below 0xFFFE, and 7 bytes (FF
        // FF FF and a double word) from there on. For chineseProduct() the sum is 9 + 9 + 17 + 5 +
        // 3 + 5 + 5 = 53.
        n += len + (len < 255 ? 1 : len < 0xFFFE ? 3 : 7);
    }
    return n;
}

TEST(DocumentFile, HeaderLayoutWithoutSections)
{
    ProductRecord p;
    p.type = QStringLiteral("AB");
    // Four different bytes, so a wrong byte order cannot go unnoticed.
    p.number = 0x01020304;
    p.manufacturer = QStringLiteral("产品");
    p.temperature = QStringLiteral("25");
    p.humidity = QString();
    p.inspector = QStringLiteral("x");
    p.checker = QString();
    p.printNames = 1;
    TestRecord r;
    const QByteArray bytes = DocumentFile::write(p, r);
    const QByteArray expected = QByteArray::fromHex("024142"     // type
                                                    "04030201"   // number
                                                    "04b2fac6b7" // manufacturer in GBK
                                                    "023235"     // temperature
                                                    "00"         // humidity
                                                    "0178"       // inspector
                                                    "00"         // checker
                                                    "01000000"   // printNames
                                                    "00");       // flags
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    // Also vouches for headerLength, on which the offsets in the tests below rest.
    EXPECT_EQ(bytes.size(), headerLength(p));
}

TEST(DocumentFile, SectionsAddTheirFixedSizesInInputOutputStartOrder)
{
    const ProductRecord p = chineseProduct();
    const qsizetype header = headerLength(p);
    // The sizes follow from the layout. Input is 48 bytes of scalars, 41 harmonic pairs (328) and
    // 256 sample pairs (2048), together 2424. Output is 72 bytes of scalars, 300 samples of eight
    // words (9600) and 4 for the valley, together 9676. Start is 32 bytes and 500 samples of four
    // words (8000), together 8032.
    struct Case {
        std::uint8_t flags;
        qsizetype extra;
    } cases[] = {
        {0, 0},
        {SectionInput, 2424},
        {SectionOutput, 9676},
        {SectionStart, 8032},
        {SectionInput | SectionStart | SectionOutput, 20132},
        // The input-start section is never stored.
        {SectionInputStart, 0},
        {SectionInput | SectionInputStart, 2424},
    };
    for (const Case &c : cases) {
        auto r = filledRecord(c.flags);
        const QByteArray bytes = DocumentFile::write(p, *r);
        EXPECT_EQ(bytes.size(), header + c.extra) << int(c.flags);
        // The flags are the last header byte, and only the three lowest bits may reach the file.
        EXPECT_EQ(std::uint8_t(bytes[header - 1]), c.flags & 7) << int(c.flags);
    }

    auto r = filledRecord(7);
    const QByteArray bytes = DocumentFile::write(p, *r);
    // The sections follow each other without padding. With the 53-byte header they begin at 53,
    // 2477 and 12153.
    const qsizetype in = header, out = header + 2424, start = header + 2424 + 9676;

    // Input section.
    EXPECT_EQ(u32At(bytes, in + 0), 0x7FC01234u);
    // Checked as bits, since a float comparison would also accept a positive zero here and could
    // never match the NaN in the word before.
    EXPECT_EQ(u32At(bytes, in + 4), 0x80000000u);
    EXPECT_EQ(floatAt(bytes, in + 8), r->Freq);
    EXPECT_EQ(floatAt(bytes, in + 12), r->Power);
    EXPECT_EQ(floatAt(bytes, in + 16), r->Ap);
    EXPECT_EQ(floatAt(bytes, in + 20), r->Vp);
    EXPECT_EQ(floatAt(bytes, in + 24), r->Armshf);
    EXPECT_EQ(floatAt(bytes, in + 28), r->Arms);
    EXPECT_EQ(floatAt(bytes, in + 32), r->Vrms);
    EXPECT_EQ(floatAt(bytes, in + 36), r->startPhase);
    EXPECT_EQ(floatAt(bytes, in + 44), r->endPhase);
    EXPECT_EQ(floatAt(bytes, in + 48), r->inputCurrentHarmonics[0]);
    EXPECT_EQ(floatAt(bytes, in + 52), r->inputVoltageHarmonics[0]);
    // Current and voltage alternate, so harmonic k of the current lies at 48 + 8 * k, which is 368
    // for k = 40.
    EXPECT_EQ(floatAt(bytes, in + 48 + 80 * 4), r->inputCurrentHarmonics[40]);
    EXPECT_EQ(floatAt(bytes, in + 376), r->inputCurrentWave[0]);
    EXPECT_EQ(floatAt(bytes, in + 380), r->inputVoltageWave[0]);
    // The last voltage sample, at 376 + 255 * 8 + 4 = 2420, fills the final four bytes of the
    // section.
    EXPECT_EQ(floatAt(bytes, in + 2420), r->inputVoltageWave[255]);

    // Output section: scalars, then the eight waveforms interleaved sample by sample, then the valley.
    EXPECT_EQ(floatAt(bytes, out + 0), r->Vlrms);
    EXPECT_EQ(floatAt(bytes, out + 28), r->Akp);
    EXPECT_EQ(floatAt(bytes, out + 32), r->Vlrmshf);
    EXPECT_EQ(floatAt(bytes, out + 60), r->Akcfhf);
    EXPECT_EQ(floatAt(bytes, out + 64), r->Pout);
    EXPECT_EQ(floatAt(bytes, out + 68), r->oscFreq);
    EXPECT_EQ(std::int32_t(u32At(bytes, out + 72)), r->lampVoltageWaveA[0]);
    EXPECT_EQ(std::int32_t(u32At(bytes, out + 88)), r->lampVoltageWaveB[0]);
    EXPECT_EQ(std::int32_t(u32At(bytes, out + 100)), r->cathodeCurrentWaveB[0]);
    // One sample of the eight channels takes 32 bytes, so the second sample of the first channel
    // is at 72 + 32 = 104.
    EXPECT_EQ(std::int32_t(u32At(bytes, out + 104)), r->lampVoltageWaveA[1]);
    // The last sample of the last channel, at 72 + 299 * 32 + 28 = 9668, holds the INT_MIN that
    // filledRecord put there.
    EXPECT_EQ(u32At(bytes, out + 9668), 0x80000000u);
    EXPECT_EQ(floatAt(bytes, out + 9672), r->lampCurrentValleyDiff);

    // Start section: peaks and times, then the four channels sample by sample.
    EXPECT_EQ(floatAt(bytes, start + 0), r->startVlPeak);
    EXPECT_EQ(floatAt(bytes, start + 16), r->startVlPeakTime);
    EXPECT_EQ(floatAt(bytes, start + 28), r->startAkPeakTime);
    EXPECT_EQ(floatAt(bytes, start + 32), r->startVlWave[0]);
    EXPECT_EQ(floatAt(bytes, start + 36), r->startAfWave[0]);
    EXPECT_EQ(floatAt(bytes, start + 44), r->startAkWave[0]);
    EXPECT_EQ(floatAt(bytes, start + 48), r->startVlWave[1]);
    // The last sample of the fourth channel: 32 + 499 * 16 + 12 = 8028.
    EXPECT_EQ(floatAt(bytes, start + 8028), r->startAkWave[499]);
}

TEST(DocumentFile, StringPrefixFormsAndTheirReadBack)
{
    // The lengths sit on both sides of each switch between prefix forms, at 254/255 and
    // 0xFFFD/0xFFFE. The counts are little-endian: 70000 is 0x00011170 and is stored as 70 11 01
    // 00.
    struct Case {
        int length;
        const char *prefixHex;
    } cases[] = {
        {0, "00"},
        {254, "fe"},
        {255, "ffff00"},
        {0x1234, "ff3412"},
        {0xFFFD, "fffdff"},
        {0xFFFE, "ffffff feff0000"},
        {70000, "ffffff 70110100"},
    };
    for (const Case &c : cases) {
        ProductRecord p;
        // An ASCII letter is one byte in GBK, so the character count equals the byte count in the
        // prefix.
        p.type = QString(c.length, QChar('t'));
        TestRecord r;
        const QByteArray bytes = DocumentFile::write(p, r);
        const QByteArray prefix = QByteArray::fromHex(QByteArray(c.prefixHex).replace(' ', ""));
        EXPECT_EQ(bytes.left(prefix.size()).toHex(), prefix.toHex()) << c.length;
        EXPECT_EQ(bytes.mid(prefix.size(), c.length), QByteArray(c.length, 't')) << c.length;

        ProductRecord back;
        TestRecord r2;
        ASSERT_EQ(DocumentFile::read(bytes, back, r2), ReadError::None) << c.length;
        EXPECT_EQ(back.type, p.type) << c.length;
        // A later text also has to match, which shows that the reader went on at the right byte
        // after the long one.
        EXPECT_EQ(back.manufacturer, p.manufacturer) << c.length;
    }
}

TEST(DocumentFile, ReaderAcceptsLongPrefixesForShortStrings)
{
    // Another writer may use a longer prefix form than needed; every form reads.
    QByteArray bytes;
    bytes += QByteArray::fromHex("ff0200") + "AB";          // type, word form
    bytes += QByteArray::fromHex("07000000");               // number
    bytes += QByteArray::fromHex("ffffff03000000") + "CDE"; // manufacturer, double-word form
    // Four empty texts from temperature to checker, then printNames as 0 and a flags byte without
    // sections.
    bytes += QByteArray::fromHex("00 00 00 00 00000000 00");
    ProductRecord p;
    TestRecord r;
    ASSERT_EQ(DocumentFile::read(bytes, p, r), ReadError::None);
    EXPECT_EQ(p.type, "AB");
    EXPECT_EQ(p.number, 7);
    EXPECT_EQ(p.manufacturer, "CDE");
    EXPECT_EQ(p.temperature, "");
    EXPECT_EQ(p.printNames, 0);
}

TEST(DocumentFile, RoundTripIsBitExactWithChineseAndNonGbkText)
{
    ProductRecord p = chineseProduct();
    // Characters outside the Chinese code page must survive too.
    p.type = QStringLiteral("Ünïcødé ğ 😀 型号");
    auto original = filledRecord(SectionInput | SectionOutput | SectionStart);
    const QByteArray bytes = DocumentFile::write(p, *original);
    // Characters that GBK lacks in one text must not change how the other texts are encoded.
    EXPECT_TRUE(bytes.contains(TextCodec::toGbk(QStringLiteral("华光电子镇流器厂"))));
    EXPECT_EQ(TextCodec::toGbk(QStringLiteral("华光")), QByteArray::fromHex("bbaab9e2"));

    ProductRecord back;
    // The target starts with values that differ from the file, so a field that read leaves
    // untouched would be noticed.
    back.number = -5;
    auto loaded = std::make_unique<TestRecord>();
    loaded->sectionFlags = SectionInputStart;
    ASSERT_EQ(DocumentFile::read(bytes, back, *loaded), ReadError::None);
    EXPECT_EQ(back.type, p.type);
    EXPECT_EQ(back.number, p.number);
    EXPECT_EQ(back.manufacturer, p.manufacturer);
    EXPECT_EQ(back.temperature, p.temperature);
    EXPECT_EQ(back.humidity, p.humidity);
    EXPECT_EQ(back.inspector, p.inspector);
    EXPECT_EQ(back.checker, p.checker);
    EXPECT_EQ(back.printNames, 1);
    // The flags are replaced, not merged: the input-start bit set before the read is gone.
    EXPECT_EQ(loaded->sectionFlags, SectionInput | SectionOutput | SectionStart);
    EXPECT_TRUE(sameStoredValues(*loaded, *original));
    // Writing the loaded data again must reproduce the file, including the type text that GBK
    // cannot hold.
    EXPECT_EQ(DocumentFile::write(back, *loaded), bytes);
}

TEST(DocumentFile, LoadingKeepsAbsentSectionsAndIgnoresHighFlagBits)
{
    const ProductRecord p = chineseProduct();
    auto source = filledRecord(SectionInput);
    QByteArray bytes = DocumentFile::write(p, *source);
    // The flags byte closes the header, so its index is one less than the header length.
    const qsizetype flagsAt = headerLength(p) - 1;
    bytes[flagsAt] = char(0xF9); // bits 3 to 7 set besides the input bit

    // The target already holds values in sections that the file does not contain. Reading may
    // clear their flags but must leave the fields alone.
    auto target = std::make_unique<TestRecord>();
    target->Vlrms = 123.0f;
    target->startAkWave[7] = 9.0f;
    target->inStartVp = 311.0f;
    target->sectionFlags = SectionOutput | SectionInputStart;
    ProductRecord back;
    ASSERT_EQ(DocumentFile::read(bytes, back, *target), ReadError::None);
    // From 0xF9 only the input bit counts. The output and input-start flags the target had before
    // are dropped, although their values stay, as the checks below show.
    EXPECT_EQ(target->sectionFlags, SectionInput);
    EXPECT_EQ(target->Vrms, source->Vrms);
    EXPECT_EQ(target->inputVoltageWave[255], source->inputVoltageWave[255]);
    EXPECT_EQ(target->Vlrms, 123.0f);
    EXPECT_EQ(target->startAkWave[7], 9.0f);
    EXPECT_EQ(target->inStartVp, 311.0f);
}

TEST(DocumentFile, PrintNamesIsKeptAsStored)
{
    TestRecord r;
    // The field is a full 32-bit integer and not a boolean, so 2, -1 and INT_MIN must come back
    // unchanged instead of turning into 1.
    for (int stored : {0, 1, 2, -1, INT_MIN}) {
        ProductRecord p;
        p.printNames = stored;
        const QByteArray bytes = DocumentFile::write(p, r);
        // Without sections the file ends with the four bytes of printNames and the flags byte, so
        // the integer begins five bytes before the end.
        EXPECT_EQ(std::int32_t(u32At(bytes, bytes.size() - 5)), stored);
        ProductRecord back;
        ASSERT_EQ(DocumentFile::read(bytes, back, r), ReadError::None);
        EXPECT_EQ(back.printNames, stored);
        EXPECT_EQ(DocumentFile::write(back, r), bytes);
    }
}

// A header written field by field, the way files of the instrument's other software hold them.
QByteArray rawHeader(const std::vector<QByteArray> &texts, int number)
{
    QByteArray out;
    for (size_t i = 0; i < texts.size(); ++i) {
        DocumentFile::appendString(out, texts[i]);
        // The condition on i places the number after the first text only, as the layout demands.
        // It goes out lowest byte first: 17 becomes 11 00 00 00.
        for (int shift = 0; i == 0 && shift < 32; shift += 8)
            out += char(std::uint32_t(number) >> shift);
    }
    // printNames as 1 in four bytes, then a flags byte of 0.
    out += QByteArray::fromHex("0100000000");
    return out;
}

TEST(DocumentFile, TextsComeBackByteForByteUnlessChanged)
{
    // The euro, a lone lead byte at the end, a bad trail byte, 0xFF, and a plain GBK name.
    const std::vector<QByteArray> texts = {
        QByteArray::fromHex("54382d333680"), QByteArray::fromHex("bbaab9e281"),
        QByteArray::fromHex("3235a120"),     QByteArray::fromHex("ff3735"),
        QByteArray::fromHex("d5c5c8fd"),     QByteArray(),
    };
    const QByteArray file = rawHeader(texts, 17);
    ProductRecord p;
    TestRecord r;
    ASSERT_EQ(DocumentFile::read(file, p, r), ReadError::None);
    EXPECT_EQ(p.type, QStringLiteral("T8-36€"));
    EXPECT_EQ(p.manufacturer, QStringLiteral("华光\uFFFD"));
    EXPECT_EQ(p.inspector, QStringLiteral("张三"));
    // The U+FFFD shown for the lone byte 0x81 no longer tells which byte it was, so write has to
    // rely on the bytes kept from the read, not on encoding the text anew.
    EXPECT_EQ(DocumentFile::write(p, r), file);

    // A changed text is written in the code page; the others keep their bytes.
    p.manufacturer = QStringLiteral("华光€");
    std::vector<QByteArray> expected = texts;
    // The two unchanged characters keep their codes, and the euro becomes the single byte 0x80.
    expected[1] = QByteArray::fromHex("bbaab9e280");
    EXPECT_EQ(DocumentFile::write(p, r), rawHeader(expected, 17));
    // Changed back to what it was read as, it is the original bytes again.
    p.manufacturer = QStringLiteral("华光\uFFFD");
    // What counts is whether the text equals the one that was read, not whether it was ever
    // assigned. The write in between must not discard the original bytes either.
    EXPECT_EQ(DocumentFile::write(p, r), file);
}

// Base for input that read must refuse. It holds a filled product and record together with a copy
// of the record, against which expectRejected compares after the failed read.
class DocumentFileRejects : public ::testing::Test {
protected:
    void SetUp() override
    {
        product = chineseProduct();
        // Differs from the type in the files built by chineseProduct(), so a product overwritten
        // before the failure was noticed would be caught.
        product.type = QStringLiteral("before");
        record = filledRecord(SectionOutput | SectionInputStart);
        snapshot = std::make_unique<TestRecord>(*record);
    }
    // Reading must fail and leave both records exactly as they were.
    void expectRejected(const QByteArray &bytes, std::optional<ReadError> expected, const char *what)
    {
        const ReadError error = DocumentFile::read(bytes, product, *record);
        // Without an expected value any error will do, as random bytes may equally run out too
        // early or leave a rest.
        if (expected)
            EXPECT_EQ(error, *expected) << what;
        else
            EXPECT_NE(error, ReadError::None) << what;
        EXPECT_EQ(product.type, "before") << what;
        EXPECT_EQ(product.number, 123456789) << what;
        EXPECT_EQ(record->sectionFlags, SectionOutput | SectionInputStart) << what;
        EXPECT_TRUE(sameStoredValues(*record, *snapshot)) << what;
    }
    ProductRecord product;
    std::unique_ptr<TestRecord> record;
    std::unique_ptr<TestRecord> snapshot;
};

TEST_F(DocumentFileRejects, FilesShorterThanTheirFlagsAnnounce)
{
    ProductRecord p = chineseProduct();
    auto full = filledRecord(SectionInput | SectionOutput | SectionStart);
    const QByteArray bytes = DocumentFile::write(p, *full);
    const qsizetype header = headerLength(p);
    // The cuts fall on an empty file, after the first prefix, inside the type text, before the
    // flags byte and right after it. The others lie one byte before the end of the input section,
    // at its end, one byte short of the output section and one byte short of the whole.
    for (qsizetype cut : {qsizetype(0), qsizetype(1), qsizetype(5), header - 1, header, header + 2423,
                          header + 2424, header + 2424 + 9675, bytes.size() - 1}) {
        // The temporary QByteArray lives until the end of the full statement, so its pointer stays
        // valid during the call.
        expectRejected(bytes.left(cut), ReadError::Truncated, QByteArray::number(cut).constData());
    }
}

TEST_F(DocumentFileRejects, GarbageAndTrailingData)
{
    // A string prefix announcing four gigabytes must fail without trying to read them.
    expectRejected(QByteArray::fromHex("ffffffffffffff41"), ReadError::Truncated, "huge string");

    QByteArray noise;
    // A fixed start value gives the same bytes on each run, so a failure can be repeated. The
    // unsigned multiplication may wrap without harm.
    std::uint32_t noiseStart = 12345;
    for (int i = 0; i < 4096; ++i) {
        noiseStart = noiseStart * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        noise.append(char(noiseStart >> 24));
    }
    expectRejected(noise, std::nullopt, "noise");

    // Read as a header, the first byte 0x89 announces a type of 137 bytes. The zeros after it pass
    // as a number, five empty texts, printNames and flags, ending at byte 152 of 216, so 64 bytes
    // are left over.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + QByteArray(200, '\0');
    expectRejected(png, std::nullopt, "png");

    TestRecord empty;
    // With no sections the file is complete after the flags byte, so a single further byte is
    // already too much. The length has to match exactly.
    const QByteArray valid = DocumentFile::write(chineseProduct(), empty);
    expectRejected(valid + "x", ReadError::TrailingData, "one byte too many");
    EXPECT_FALSE(DocumentFile::describe(ReadError::Truncated).isEmpty());
    EXPECT_FALSE(DocumentFile::describe(ReadError::TrailingData).isEmpty());
}

} // namespace
