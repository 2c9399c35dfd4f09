/*
 * Keeps the document's path, title and simulated-section bits beside two records it only borrows,
 * and hands those to DocumentFile for reading and writing. Loading or numbering does not touch the
 * modified flag; that is left to the caller.
 */
#include "record/CVelkDoc.h"

#include "platform/Language.h"

#include <QFileInfo>

void CVelkDoc::setPathName(const QString &value)
{
    path = value;
    // An empty path empties the title too, so displayTitle falls back to the untitled word.
    docTitle = value.isEmpty() ? QString() : QFileInfo(value).fileName();
}

QString CVelkDoc::displayTitle() const
{
    return docTitle.isEmpty() ? tx("Untitled", "无标题") : docTitle;
}

QString CVelkDoc::saveQuestionName() const
{
    return path.isEmpty() ? displayTitle() : path;
}

void CVelkDoc::setRecords(TestRecord *testRecord, ProductRecord *productRecord)
{
    test = testRecord;
    product = productRecord;
}

bool CVelkDoc::OnNewDocument()
{
    setPathName(QString());
    setModifiedFlag(false);
    simulated = 0;
    ResetTestRecord(*test);
    return true;
}

QByteArray CVelkDoc::SerializeStore()
{
    test->sectionFlags &= std::uint8_t(~SectionInputStart);
    simulated &= std::uint8_t(~SectionInputStart);
    return DocumentFile::write(*product, *test);
}

DocumentFile::ReadError CVelkDoc::SerializeLoad(const QByteArray &bytes)
{
    const DocumentFile::ReadError error = DocumentFile::read(bytes, *product, *test);
    // After a failed read the old results remain, so their simulated bits must remain too.
    if (error == DocumentFile::ReadError::None)
        simulated = 0;
    return error;
}

void CVelkDoc::setSectionSimulated(SectionFlags section, bool fromSimulator)
{
    if (fromSimulator)
        simulated |= section;
    else
        simulated &= std::uint8_t(~section);
}

NumberStep CVelkDoc::OnNumberPlusOne()
{
    return ProductNumberPlusOne(*product);
}
