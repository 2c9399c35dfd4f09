#include "record/ui/DocumentUi.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

const QString documentFilter = QStringLiteral("Orvalt Files (*.vlk)");

QString firstLocalFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

class DropOpener : public QObject {
public:
    DropOpener(QWidget *window, DocumentController &controller) : QObject(window), controller(controller) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::DragEnter) {
            auto *drag = static_cast<QDragEnterEvent *>(event);
            if (!firstLocalFile(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QString path = firstLocalFile(drop->mimeData());
            if (!path.isEmpty()) {
                drop->acceptProposedAction();
                controller.openDocumentFile(path);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DocumentController &controller;
};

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
        const MsgResult answer = showMessage(
            tx("%1 already exists.\nDo you want to replace it?", "%1 已存在。\n要替换它吗？")
                .arg(QDir::toNativeSeparators(path)),
            tx("Save As", "另存为"), MsgIcon::Warning, MsgButtons::YesNo);
        if (answer != MsgResult::Yes)
            return {};
    }
    return path;
}

void AcceptDocumentDrops(QWidget *window, DocumentController &controller)
{
    window->setAcceptDrops(true);
    window->installEventFilter(new DropOpener(window, controller));
}
