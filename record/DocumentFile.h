#pragma once
#include "record/ProductRecord.h"
#include "record/TestRecord.h"

#include <QByteArray>
#include <QString>

// The ".vlk" file: the product fields, the flags byte and the input, output and start sections,
// with no header. Integers and floats are little-endian; texts are archive strings in the Chinese
// code page.
namespace DocumentFile {

constexpr int InputSectionBytes = 2424;
constexpr int OutputSectionBytes = 9676;
constexpr int StartSectionBytes = 8032;
// Nothing this large is a document; reading it whole would only waste memory.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

// An archive string: its length prefix (one byte, 0xFF and a 16-bit word, or 0xFF, 0xFFFF and a
// 32-bit word) followed by the bytes, without terminator.
void appendString(QByteArray &out, const QByteArray &bytes);

// The file's bytes; flag bits 3 to 7 are never written, printNames is written as it is.
QByteArray write(const ProductRecord &product, const TestRecord &record);

enum class ReadError { None, Truncated, TrailingData };

// Reads a file into the records. On success the whole product record is replaced (with the
// bytes of its texts, which write() uses again for every text that has not changed),
// record.sectionFlags becomes the stored flags (bits 0 to 2) and the stored sections are
// overwritten; fields of absent sections keep their values. On failure neither record changes.
ReadError read(const QByteArray &bytes, ProductRecord &product, TestRecord &record);

// A sentence for the message box.
QString describe(ReadError error);

// The whole file at `path`, for read(). A folder, a device or a pipe, a file that cannot be read
// and one larger than MaxFileBytes give false with the reason in the running language.
bool readFileBytes(const QString &path, QByteArray *bytes, QString *reason);
// Reads and decodes the file at `path` into the records as read() does; on failure neither record
// changes and *reason says why.
bool load(const QString &path, ProductRecord &product, TestRecord &record, QString *reason);

} // namespace DocumentFile
