/*
 * Writes the open document's records as text to a file the operator picks. ExportDocumentData gets
 * path and format from the dialog, WriteExportFile builds the whole text in memory before the file
 * is replaced, and a failure is reported in a message box.
 */
#include "record/DocumentExport.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>

QString ProposedExportPath(const CVelkDoc &doc, const char *suffix)
{
    QString base = doc.pathName().isEmpty() ? doc.displayTitle() : doc.pathName();
    // "d/a.vlk" gives "d/a.json"; a name without ".vlk" only gains the suffix, so "a.dat" gives
    // "a.dat.json".
    if (base.endsWith(QLatin1String(".vlk"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QLatin1String(suffix);
}

bool WriteExportFile(const QString &path, ExportFormat format, const ProductRecord &product,
                     const TestRecord &record, QString *reason)
{
    const std::string text = ExportDocument(format, product, record);
    return ReplaceFileSafely(path, QByteArray::fromStdString(text), reason);
}

bool ExportDocumentData(CVelkDoc &doc, ExportDialogs &dialogs)
{
    // Stays JSON unless the dialog sets another format through the pointer.
    ExportFormat format = ExportFormat::Json;
    const QString path = dialogs.askExportPath(ProposedExportPath(doc), &format);
    if (path.isEmpty())
        return false;
    QString reason;
    if (!WriteExportFile(path, format, doc.productRecord(), doc.testRecord(), &reason)) {
        showMessage(tx("Cannot export the data to \"%1\".\n%2", "无法把数据导出到“%1”。\n%2")
                        .arg(QDir::toNativeSeparators(path), reason),
                    QString(), MsgIcon::Error, MsgButtons::Ok);
        return false;
    }
    return true;
}
