#include "record/ui/DocumentUi.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString documentFilter = QStringLiteral("Orvalt Files (*.vlk)");

// The folder of the last file chosen in a file dialog of this run.
QString g_lastFolder;

// Where a file dialog starts: the folder last used, else the user's documents folder (the home
// folder when there is none), never the working directory the program was started from.
QString startFolder()
{
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir())
        return g_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// A proposed name without a folder is proposed in the start folder.
QString inStartFolder(const QString &proposed)
{
    if (proposed.isEmpty())
        return startFolder();
    return QFileInfo(proposed).isAbsolute() ? proposed : QDir(startFolder()).filePath(proposed);
}

// The first file the dialog chose, remembering its folder; empty when it was cancelled.
QString chosenFile(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    g_lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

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
    QFileDialog dialog(parentWidget, tx("Open", "打开"), startFolder(),
                       documentFilter + QStringLiteral(";;") + tx("All files (*)", "所有文件 (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenFile(dialog);
}

QString QtFileDialogs::askSavePath(const QString &proposed)
{
    QFileDialog dialog(parentWidget, tx("Save As", "另存为"), startFolder(), documentFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds the suffix to a name without any and asks before overwriting that name.
    dialog.setDefaultSuffix(QStringLiteral("vlk"));
    dialog.selectFile(inStartFolder(proposed));
    const QString chosen = chosenFile(dialog);
    if (chosen.isEmpty())
        return {};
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
    const QString csvLong = tx("CSV, one table (*.csv)", "CSV，一张表 (*.csv)");
    const QString caption = tx("Export Data", "导出数据");
    QFileDialog dialog(parentWidget, caption, startFolder(),
                       json + QStringLiteral(";;") + csv + QStringLiteral(";;") + csvLong);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(inStartFolder(proposed));
    const QString chosen = chosenFile(dialog);
    if (chosen.isEmpty())
        return {};
    const bool oneTable = dialog.selectedNameFilter() == csvLong;
    if (const auto bySuffix = ExportFormatOfPath(chosen)) {
        *format = *bySuffix == ExportFormat::Csv && oneTable ? ExportFormat::CsvLong : *bySuffix;
        return chosen;
    }
    *format = oneTable                             ? ExportFormat::CsvLong
              : dialog.selectedNameFilter() == csv ? ExportFormat::Csv
                                                   : ExportFormat::Json;
    const QString path =
        chosen + (*format == ExportFormat::Json ? QStringLiteral(".json") : QStringLiteral(".csv"));
    return mayReplace(path, caption) ? path : QString();
}

QString QtExportDialogs::askPdfPath(const QString &proposed)
{
    const QString caption = tx("Export PDF", "导出PDF");
    QFileDialog dialog(parentWidget, caption, startFolder(), QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds the suffix to a name without any and asks before overwriting that name.
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(inStartFolder(proposed));
    const QString chosen = chosenFile(dialog);
    if (chosen.isEmpty() || chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return chosen;
    const QString path = chosen + QStringLiteral(".pdf");
    return mayReplace(path, caption) ? path : QString();
}

DocumentSession::DocumentSession(QWidget *window, CVelkDoc &doc, TestRecord &test, ProductRecord &product)
    : files(window), exports(window), editor(window), documentController(doc, files, editor)
{
    doc.setRecords(&test, &product);
}
