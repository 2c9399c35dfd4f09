#include "record/ui/DocumentUi.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString documentFilter = QStringLiteral("Orvalt Files (*.vlk)");

// A name we changed after the dialog closed is asked about here; the dialog only asked about its own.
bool mayReplace(const QString &path, const QString &caption)
{
    if (!QFileInfo::exists(path))
        return true;
    const MsgResult answer =
        showMessage(tx("%1 already exists.\nDo you want to replace it?", "%1 已存在。\n要替换它吗？")
                        .arg(QDir::toNativeSeparators(path)),
                    caption, MsgIcon::Warning, MsgButtons::YesNo);
    return answer == MsgResult::Yes;
}

} // namespace

QString QtFileDialogs::askOpenPath()
{
    return QFileDialog::getOpenFileName(parentWidget, tx("Open", "打开"), QString(), documentFilter);
}

QString QtFileDialogs::askSavePath(const QString &proposed)
{
    QFileDialog dialog(parentWidget, tx("Save As", "另存为"), QString(), documentFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds the suffix to a name without any and asks before overwriting that name.
    dialog.setDefaultSuffix(QStringLiteral("vlk"));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString path = WithDocumentExtension(chosen);
    // A name with another suffix became a new name, which the dialog has not asked about.
    if (path != chosen && !mayReplace(path, tx("Save As", "另存为")))
        return {};
    return path;
}

QString QtExportDialogs::askExportPath(const QString &proposed, ExportFormat *format)
{
    const QString json = QStringLiteral("JSON (*.json)");
    const QString csv = QStringLiteral("CSV (*.csv)");
    const QString caption = tx("Export Data", "导出数据");
    QFileDialog dialog(parentWidget, caption, QString(), json + QStringLiteral(";;") + csv);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    if (const auto bySuffix = ExportFormatOfPath(chosen)) {
        *format = *bySuffix;
        return chosen;
    }
    *format = dialog.selectedNameFilter() == csv ? ExportFormat::Csv : ExportFormat::Json;
    const QString path =
        chosen + (*format == ExportFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".json"));
    return mayReplace(path, caption) ? path : QString();
}

DocumentSession::DocumentSession(QWidget *window, CVelkDoc &doc, TestRecord &test, ProductRecord &product)
    : files(window), exports(window), editor(window), documentController(doc, files, editor)
{
    doc.setRecords(&test, &product);
}
