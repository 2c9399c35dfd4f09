/*
 * Turns the two records into the bytes of a document and back, and reads such files from disk with
 * checks on kind and size. Each section has a write and a read function that must list the same
 * fields in the same order, because the format has no field names or header to reveal a mismatch.
 * Decoding goes through Reader, which remembers the first short read, into new records that
 * replace the caller's only when the bytes end exactly where the data does. Texts keep their
 * original bytes beside the decoded text, so an unchanged one is stored as it was.
 */
#include "record/DocumentFile.h"

#include "platform/Language.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace DocumentFile {

namespace {

void appendU8(QByteArray &out, std::uint8_t v)
{
    out.append(char(v));
}

void appendU16(QByteArray &out, std::uint16_t v)
{
    appendU8(out, std::uint8_t(v));
    appendU8(out, std::uint8_t(v >> 8));
}

void appendU32(QByteArray &out, std::uint32_t v)
{
    // Shifting puts the low byte first whatever the byte order of the machine: 0x01020304 is
    // written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        appendU8(out, std::uint8_t(v >> shift));
}

void appendI32(QByteArray &out, std::int32_t v)
{
    appendU32(out, std::uint32_t(v));
}

void appendFloat(QByteArray &out, float v)
{
    std::uint32_t bits;
    // The bit pattern is copied, not the value converted, so fractions survive exactly.
    std::memcpy(&bits, &v, sizeof bits);
    appendU32(out, bits);
}

// Reads from a byte array; once a read runs past the end every later read fails too, so the
// callers check once at the end of each section.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : data(bytes) {}

    bool failed() const { return truncated; }
    bool atEnd() const { return pos == data.size(); }

    std::uint8_t u8()
    {
        if (!need(1))
            return 0;
        return std::uint8_t(data[pos++]);
    }
    std::uint16_t u16()
    {
        // The low byte must be read in its own statement first; within one expression the order of
        // the two calls would not be fixed.
        const std::uint16_t lo = u8();
        const std::uint16_t hi = u8();
        return std::uint16_t(lo | (hi << 8));
    }
    std::uint32_t u32()
    {
        // All four bytes are checked at once, so a short read consumes none of them and gives 0.
        if (!need(4))
            return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(std::uint8_t(data[pos++])) << (8 * i);
        return v;
    }
    std::int32_t i32()
    {
        // Two's complement by definition since C++20.
        return std::int32_t(u32());
    }
    float f32()
    {
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    StoredText string()
    {
        // The prefix grows by escape values: 05 means five bytes, FF 2C 01 means 300, and FF FF FF
        // announces a 32-bit length. The 64-bit variable holds even the largest of these without
        // turning negative.
        qint64 length = u8();
        if (length == 0xFF) {
            length = u16();
            if (length == 0xFFFF)
                length = u32();
        }
        // Checked before mid(), which would quietly return fewer bytes than asked for; a damaged
        // length thus marks the input as truncated.
        if (truncated || !need(length))
            return {};
        StoredText stored;
        stored.bytes = data.mid(pos, length);
        stored.text = TextCodec::fromGbk(stored.bytes);
        pos += length;
        return stored;
    }

private:
    bool need(qint64 count)
    {
        // Comparing with what is left avoids adding an untested length to pos. The flag sticks, so
        // a smaller read after a failed one cannot succeed and shift the fields.
        if (truncated || count > data.size() - pos) {
            truncated = true;
            return false;
        }
        return true;
    }

    // Only a reference is held, so the byte array must outlive the Reader.
    const QByteArray &data;
    qint64 pos = 0;
    bool truncated = false;
};

// Twelve single floats (48 bytes), 41 harmonic pairs (328) and 256 wave pairs (2048) make the 2424
// of InputSectionBytes. A field added here must also go into readInput and that constant, and it
// makes existing files unreadable.
void writeInput(QByteArray &out, const TestRecord &r)
{
    appendFloat(out, r.Athd);
    appendFloat(out, r.Vthd);
    for (float v : {r.Freq, r.Power, r.Ap, r.Vp, r.Armshf, r.Arms, r.Vrms})
        appendFloat(out, v);
    for (float v : {r.startPhase, r.peakPhase, r.endPhase})
        appendFloat(out, v);
    for (int i = 0; i < 41; ++i) {
        appendFloat(out, r.inputCurrentHarmonics[i]);
        appendFloat(out, r.inputVoltageHarmonics[i]);
    }
    for (int j = 0; j < 256; ++j) {
        appendFloat(out, r.inputCurrentWave[j]);
        appendFloat(out, r.inputVoltageWave[j]);
    }
}

void readInput(Reader &in, TestRecord &r)
{
    r.Athd = in.f32();
    r.Vthd = in.f32();
    for (float *v : {&r.Freq, &r.Power, &r.Ap, &r.Vp, &r.Armshf, &r.Arms, &r.Vrms})
        *v = in.f32();
    for (float *v : {&r.startPhase, &r.peakPhase, &r.endPhase})
        *v = in.f32();
    for (int i = 0; i < 41; ++i) {
        r.inputCurrentHarmonics[i] = in.f32();
        r.inputVoltageHarmonics[i] = in.f32();
    }
    for (int j = 0; j < 256; ++j) {
        r.inputCurrentWave[j] = in.f32();
        r.inputVoltageWave[j] = in.f32();
    }
}

// Eighteen floats (72 bytes), 300 samples of eight 32-bit integers (9600) and a last float (4)
// make the 9676 of OutputSectionBytes. The waves are interleaved: sample 0 of all eight curves
// comes first, then sample 1.
void writeOutput(QByteArray &out, const TestRecord &r)
{
    for (float v : {r.Vlrms, r.Afrms, r.Alrms, r.Akrms, r.Vlp, r.Afp, r.Alp, r.Akp})
        appendFloat(out, v);
    for (float v : {r.Vlrmshf, r.Afrmshf, r.Alrmshf, r.Akrmshf, r.Vlcfhf, r.Afcfhf, r.Alcfhf, r.Akcfhf})
        appendFloat(out, v);
    appendFloat(out, r.Pout);
    appendFloat(out, r.oscFreq);
    for (int j = 0; j < 300; ++j)
        for (const std::int32_t *w :
             {r.lampVoltageWaveA, r.filamentCurrentWaveA, r.lampCurrentWaveA, r.cathodeCurrentWaveA,
              r.lampVoltageWaveB, r.filamentCurrentWaveB, r.lampCurrentWaveB, r.cathodeCurrentWaveB})
            appendI32(out, w[j]);
    appendFloat(out, r.lampCurrentValleyDiff);
}

void readOutput(Reader &in, TestRecord &r)
{
    for (float *v : {&r.Vlrms, &r.Afrms, &r.Alrms, &r.Akrms, &r.Vlp, &r.Afp, &r.Alp, &r.Akp})
        *v = in.f32();
    for (float *v :
         {&r.Vlrmshf, &r.Afrmshf, &r.Alrmshf, &r.Akrmshf, &r.Vlcfhf, &r.Afcfhf, &r.Alcfhf, &r.Akcfhf})
        *v = in.f32();
    r.Pout = in.f32();
    r.oscFreq = in.f32();
    for (int j = 0; j < 300; ++j)
        for (std::int32_t *w :
             {r.lampVoltageWaveA, r.filamentCurrentWaveA, r.lampCurrentWaveA, r.cathodeCurrentWaveA,
              r.lampVoltageWaveB, r.filamentCurrentWaveB, r.lampCurrentWaveB, r.cathodeCurrentWaveB})
            w[j] = in.i32();
    r.lampCurrentValleyDiff = in.f32();
}

// Eight floats (32 bytes) and 500 samples of four curves (8000) make the 8032 of
// StartSectionBytes.
void writeStart(QByteArray &out, const TestRecord &r)
{
    for (float v : {r.startVlPeak, r.startAfPeak, r.startAlPeak, r.startAkPeak, r.startVlPeakTime,
                    r.startAfPeakTime, r.startAlPeakTime, r.startAkPeakTime})
        appendFloat(out, v);
    for (int j = 0; j < 500; ++j)
        for (const float *w : {r.startVlWave, r.startAfWave, r.startAlWave, r.startAkWave})
            appendFloat(out, w[j]);
}

void readStart(Reader &in, TestRecord &r)
{
    for (float *v : {&r.startVlPeak, &r.startAfPeak, &r.startAlPeak, &r.startAkPeak, &r.startVlPeakTime,
                     &r.startAfPeakTime, &r.startAlPeakTime, &r.startAkPeakTime})
        *v = in.f32();
    for (int j = 0; j < 500; ++j)
        for (float *w : {r.startVlWave, r.startAfWave, r.startAlWave, r.startAkWave})
            w[j] = in.f32();
}

// Applied on both writing and reading, so other bits of sectionFlags neither reach a file nor come
// from one.
constexpr std::uint8_t storedFlags = SectionInput | SectionStart | SectionOutput;

// The six text fields in file order, the order of ProductRecord::fromDocument.
template <typename Product>
auto textFields(Product &p)
{
    // The array holds pointers into p, const or not as p is, so it serves write() and read() alike
    // and is valid only while p lives.
    return std::array{&p.type, &p.manufacturer, &p.temperature, &p.humidity, &p.inspector, &p.checker};
}

// A text the document gave and nobody changed goes back with its own bytes.
QByteArray textBytes(const ProductRecord &product, int field, const QString &text)
{
    const StoredText &stored = product.fromDocument[field];
    // Null bytes mean that no document supplied this text. Encoding again could give other bytes
    // where the decoding was not reversible, hence the preference for the stored ones.
    if (!stored.bytes.isNull() && stored.text == text)
        return stored.bytes;
    return TextCodec::toGbk(text);
}

} // namespace

void appendString(QByteArray &out, const QByteArray &bytes)
{
    const qint64 length = bytes.size();
    // 254 bytes take the prefix FE, 255 take FF FF 00, and from 65534 on the 32-bit form is used.
    if (length < 0xFF) {
        appendU8(out, std::uint8_t(length));
    } else if (length < 0xFFFE) {
        appendU8(out, 0xFF);
        appendU16(out, std::uint16_t(length));
    } else {
        appendU8(out, 0xFF);
        appendU16(out, 0xFFFF);
        appendU32(out, std::uint32_t(length));
    }
    out.append(bytes);
}

QByteArray write(const ProductRecord &product, const TestRecord &record)
{
    const std::uint8_t flags = record.sectionFlags & storedFlags;
    QByteArray out;
    // Room for all three sections plus 256 bytes for the rest; longer texts only make the array
    // grow.
    out.reserve(256 + InputSectionBytes + OutputSectionBytes + StartSectionBytes);
    const auto texts = textFields(product);
    // The number sits between the first text and the other five, so field 0 is written apart from
    // the loop; read() does the same.
    appendString(out, textBytes(product, 0, *texts[0]));
    appendI32(out, product.number);
    for (int field = 1; field < 6; ++field)
        appendString(out, textBytes(product, field, *texts[field]));
    appendI32(out, product.printNames);
    appendU8(out, flags);
    if (flags & SectionInput)
        writeInput(out, record);
    if (flags & SectionOutput)
        writeOutput(out, record);
    if (flags & SectionStart)
        writeStart(out, record);
    return out;
}

ReadError read(const QByteArray &bytes, ProductRecord &product, TestRecord &record)
{
    // Read into copies and hand them over only when the whole file made sense.
    ProductRecord newProduct;
    // Starts as a copy because absent sections must keep the caller's values.
    auto newRecord = std::make_unique<TestRecord>(record);
    Reader in(bytes);
    newProduct.fromDocument[0] = in.string();
    newProduct.number = in.i32();
    for (int field = 1; field < 6; ++field)
        newProduct.fromDocument[field] = in.string();
    newProduct.printNames = in.i32();
    const auto texts = textFields(newProduct);
    // The decoded text goes into the visible fields while fromDocument keeps text and bytes;
    // textBytes compares the two at the next save.
    for (int field = 0; field < 6; ++field)
        *texts[field] = newProduct.fromDocument[field].text;
    const std::uint8_t flags = in.u8();
    newRecord->sectionFlags = flags & storedFlags;
    if (flags & SectionInput)
        readInput(in, *newRecord);
    if (flags & SectionOutput)
        readOutput(in, *newRecord);
    if (flags & SectionStart)
        readStart(in, *newRecord);
    // Must come before the atEnd() test: a failed read does not move on, so a short file with two
    // bytes left would otherwise be reported as having trailing data.
    if (in.failed())
        return ReadError::Truncated;
    // With no header, the exact length is the main sign of a document: if only the input flag is
    // set, the file must end 2424 bytes after the flags byte.
    if (!in.atEnd())
        return ReadError::TrailingData;
    product = newProduct;
    record = *newRecord;
    return ReadError::None;
}

QString describe(ReadError error)
{
    switch (error) {
    case ReadError::None: return {};
    case ReadError::Truncated:
        return tx("The file ends before all of its data; it is damaged or not an Orvalt document.",
                  "文件在数据结束之前就结束了，文件已损坏或不是 Orvalt 文档。");
    case ReadError::TrailingData:
        return tx("The file holds more data than a document has; it is not an Orvalt document.",
                  "文件包含的数据多于文档应有的数据，不是 Orvalt 文档。");
    }
    return {};
}

bool readFileBytes(const QString &path, QByteArray *bytes, QString *reason)
{
    const QFileInfo info(path);
    // A path that does not exist passes both checks and fails in open(), which supplies the
    // system's reason.
    if (info.isDir()) {
        *reason = tx("It is a folder, not a document.", "这是一个文件夹，不是文档。");
        return false;
    }
    // A device could deliver bytes without end, and opening a pipe waits for a writer.
    if (info.exists() && !info.isFile()) {
        *reason = tx("It is not a file that can hold a document.", "它不是能保存文档的文件。");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    *bytes = file.read(MaxFileBytes + 1);
    // read() returns what it got before an error, so a partial result is told apart only by asking
    // for the error.
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return false;
    }
    // One byte more than the limit was requested, so a larger file shows itself without being read
    // whole.
    if (bytes->size() > MaxFileBytes) {
        *reason = tx("The file is far too large to be an Orvalt document.", "文件太大，不是 Orvalt 文档。");
        return false;
    }
    return true;
}

bool load(const QString &path, ProductRecord &product, TestRecord &record, QString *reason)
{
    QByteArray bytes;
    if (!readFileBytes(path, &bytes, reason))
        return false;
    // A failed read() leaves both records alone, so nothing has to be restored here.
    const ReadError error = read(bytes, product, record);
    if (error != ReadError::None) {
        *reason = describe(error);
        return false;
    }
    return true;
}

} // namespace DocumentFile
