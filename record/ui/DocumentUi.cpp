#include "record/ui/DocumentUi.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString documentFilter = QStringLiteral("Orvalt Files (*.vlk)");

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
    if (path != chosen && QFileInfo::exists(path)) {
        const MsgResult answer =
            showMessage(tx("%1 already exists.\nDo you want to replace it?", "%1 已存在。\n要替换它吗？")
                            .arg(QDir::toNativeSeparators(path)),
                        tx("Save As", "另存为"), MsgIcon::Warning, MsgButtons::YesNo);
        if (answer != MsgResult::Yes)
            return {};
    }
    return path;
}

DocumentSession::DocumentSession(QWidget *window, CVelkDoc &doc, TestRecord &test, ProductRecord &product)
    : files(window), editor(window), documentController(doc, files, editor)
{
    doc.setRecords(&test, &product);
}
