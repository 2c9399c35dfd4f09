#pragma once
#include <QByteArray>
#include <QString>

// Documents and the instrument's texts use the 8-bit Chinese code page of the instrument's other
// software: GBK with its one extension, 0x80 for "€". GB18030 writes GBK's bytes for every GBK
// character and still keeps any other character, so nothing typed is ever lost.
namespace TextCodec {
QByteArray toGbk(const QString &text);
// Bytes that are not a character of the code page (a lone lead byte, a bad trail byte, 0xFF)
// read as U+FFFD; a caller that must write them back keeps the bytes themselves.
QString fromGbk(const QByteArray &bytes);
// Length of the text in code-page bytes (a Chinese character counts two).
int gbkLength(const QString &text);
}
