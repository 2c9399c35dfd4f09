#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace TextCodec {

namespace {

constexpr char16_t kEuro = 0x20AC;
constexpr unsigned char kEuroByte = 0x80;

bool isLead(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}
bool isDigit(unsigned char b)
{
    return b >= 0x30 && b <= 0x39;
}

QByteArray encodeRun(QStringView text)
{
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        return text.toUtf8();
    return encoder.encode(text);
}

QString decodeRun(QByteArrayView bytes)
{
    QStringDecoder decoder("GB18030");
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    // A character cut off at the end would vanish into the decoder's state; a blank after it,
    // which no character can take in, makes it read as a replacement character instead.
    QString text = decoder.decode(bytes.toByteArray() + ' ');
    text.chop(1);
    return text;
}

// The number of bytes of the character at i. Only the shape of the code page matters here (one
// byte below 0x80, a lead byte with one trail byte, or with three more in the four-byte form), so
// that a 0x80 inside a character, where it is an ordinary trail byte, is not taken for the euro.
qsizetype characterLength(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const qsizetype left = bytes.size() - i;
    if (!isLead(at(i)) || left < 2)
        return 1;
    const unsigned char second = at(i + 1);
    if (isDigit(second))
        return left >= 4 && isLead(at(i + 2)) && isDigit(at(i + 3)) ? 4 : 2;
    return second >= 0x40 && second != 0x7F && second != 0xFF ? 2 : 1;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    QByteArray out;
    qsizetype run = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QChar(kEuro))
            continue;
        out += encodeRun(QStringView(text).mid(run, i - run));
        if (i < text.size())
            out += char(kEuroByte);
        run = i + 1;
    }
    return out;
}

QString fromGbk(const QByteArray &bytes)
{
    QString out;
    qsizetype run = 0;
    qsizetype i = 0;
    while (i <= bytes.size()) {
        const bool end = i == bytes.size();
        if (!end && static_cast<unsigned char>(bytes[i]) != kEuroByte) {
            i += characterLength(bytes, i);
            continue;
        }
        out += decodeRun(QByteArrayView(bytes).sliced(run, i - run));
        if (end)
            break;
        out += QChar(kEuro);
        run = ++i;
    }
    return out;
}

int gbkLength(const QString &text)
{
    return int(toGbk(text).size());
}

} // namespace TextCodec
