#pragma once
#include "platform/MessageSink.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a Qt application object, a scratch folder, a message sink that
// treats any box as a finding, and bitwise comparisons of the records.
namespace fuzzsupport {

// Creates the application object and the scratch folder once; call from LLVMFuzzerInitialize.
void initialize(int *argc, char ***argv);
// The scratch folder, ending with the separator (in memory when /dev/shm is there).
const QString &scratchDir();
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Prints what went wrong and aborts, so the fuzzer keeps the input as a finding.
[[noreturn]] void fail(const char *what, const QString &detail = QString());
inline void check(bool ok, const char *what, const QString &detail = QString())
{
    if (!ok)
        fail(what, detail);
}

// A box where none may appear is a finding too.
class NoBoxSink : public MessageSink {
public:
    MsgResult show(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons) override;
};

// The byte ranges of the record's sections, which hold 4-byte values only, so bitwise
// comparisons see every float's bits (NaN payloads and the sign of zero included).
enum class Section { Input, Output, Start, InputStart };
bool sameBits(const TestRecord &a, const TestRecord &b, Section section);
// The whole record: the flags and all four sections.
bool sameBits(const TestRecord &a, const TestRecord &b);
// The product's fields and the texts with the bytes the last opened document gave them.
bool sameProduct(const ProductRecord &a, const ProductRecord &b);

// An open document with every section filled: each value is a different bit pattern (NaNs,
// infinities, negative zero and ordinary numbers among them), the input-start mark is set and the
// texts hold Chinese and text outside the common code page.
void fillOpenDocument(ProductRecord &product, TestRecord &record);

} // namespace fuzzsupport
