#pragma once
#include <QByteArray>
#include <QString>

// What a report's PDF file says about itself, for a search in an archive of reports.
struct PdfInfo {
    QString title;
    QString author;   // the station that printed it
    QString subject;  // the product's type and number
    QString keywords; // the verdict
};

namespace PdfFile {

// The PDF the toolkit wrote, with its text maps mended and its document information completed.
//
// The toolkit's writer maps each glyph of an embedded font back to the first code point the
// font's character map gives for it. The CJK fonts draw a Kangxi radical or a CJK radical
// supplement form (U+2E80 to U+2FDF) with the glyph of the ideograph it stands for, and these code
// points come before the ideographs, so "高" extracted as "⾼" (U+2F7C) and a search for it in the
// file found nothing. Every such entry of a text map is put back to its ideograph here.
//
// The document information gets the author, subject and keywords the writer has no setting for.
// A file not laid out as the writer lays it out (no cross-reference table where its trailer says,
// a compressed text map) comes back unchanged.
QByteArray finish(const QByteArray &pdf, const PdfInfo &info);

// The ideograph a radical form (U+2E80 to U+2FDF and the like) stands for, or the character itself.
char16_t ideographOf(char16_t c);

} // namespace PdfFile
