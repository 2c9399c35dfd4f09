#pragma once
#include <QByteArray>
#include <QString>

// Documents and the instrument's texts use the 8-bit Chinese code page. GB18030 writes GBK's bytes
// for every GBK character and still keeps any other character, so nothing typed is ever lost.
namespace TextCodec {
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);
// Length of the text in code-page bytes (a Chinese character counts two).
int gbkLength(const QString &text);
}
