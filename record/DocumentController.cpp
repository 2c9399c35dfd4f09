/*
 * Carries out the file commands on one document and tells the frame and view through optional
 * callbacks. New and Open announce that the document is being left, then go through saveModified,
 * which may lead by way of fileSave to saveTo, where every ordinary save ends. Open checks a file
 * on scratch records before it replaces the real ones. A separate path keeps a recovery copy of
 * unsaved work and offers it later, without touching the document's own file.
 */
#include "record/DocumentController.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "record/DocumentFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

// The key of a file in the list of those saved from simulated results: one file however its path
// is spelt (a link, "..").
QString fileKey(const QString &path)
{
    const QFileInfo info(path);
    // The canonical path is empty for a file that does not exist, hence the fallback.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

void reportOpenFailure(const QString &path, const QString &reason)
{
    showMessage(tx("Cannot open the document \"%1\".\n%2", "无法打开文档“%1”。\n%2")
                    .arg(QDir::toNativeSeparators(path), reason),
                QString(), MsgIcon::Error, MsgButtons::Ok);
}

} // namespace

QString WithDocumentExtension(const QString &path)
{
    // An empty path stays empty, so a cancelled dialog does not turn into a file called ".vlk".
    // "a.VLK" is kept and "a" becomes "a.vlk".
    if (path.isEmpty() || path.endsWith(QStringLiteral(".vlk"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".vlk");
}

// Only references are kept, so the document, the dialogs and the editor must outlive the
// controller.
DocumentController::DocumentController(CVelkDoc &document, FileDialogs &fileDialogs,
                                       ProductRecordEditor &recordEditor)
    : doc(document), files(fileDialogs), editor(recordEditor)
{}

void DocumentController::notifyTitle()
{
    if (titleChanged)
        titleChanged();
}

void DocumentController::notifyRecords()
{
    if (recordsReplaced)
        recordsReplaced();
}

void DocumentController::notifyLeaving()
{
    if (leavingDocument)
        leavingDocument();
}

void DocumentController::startNewDocument()
{
    // The document is reset before the callbacks run, so they already see the new state.
    doc.OnNewDocument();
    notifyTitle();
    notifyRecords();
}

bool DocumentController::fileNew()
{
    // Sent before the question, and not taken back if the operator then cancels.
    notifyLeaving();
    if (!saveModified())
        return false;
    startNewDocument();
    return true;
}

bool DocumentController::fileOpen()
{
    // openDocumentFile sends this notice again, so one Open can call the handler twice; it must
    // tolerate that.
    notifyLeaving();
    const QString path = files.askOpenPath();
    if (path.isEmpty())
        return false;
    return openDocumentFile(path);
}

bool DocumentController::openDocumentFile(const QString &path)
{
    // The file is checked on scratch copies first, so that a bad file neither asks the save
    // question nor touches the document.
    QByteArray bytes;
    if (!readCheckedDocument(path, &bytes))
        return false;
    notifyLeaving();
    // saveTo raises this counter after each successful write. If the operator reopens the current
    // file and answers Yes, the bytes read above are out of date, and loading them would undo the
    // save just made.
    const int savesBefore = saves;
    if (!saveModified())
        return false;
    // Saving in answer to the question may have written this very file.
    if (saves != savesBefore && !readCheckedDocument(path, &bytes))
        return false;
    // The same bytes that were just accepted; this cannot fail.
    doc.SerializeLoad(bytes);
    doc.setPathName(QFileInfo(path).absoluteFilePath());
    // The path must be set before this lookup, because the key is made from it. A file not in the
    // map gets 0.
    const auto simulated = simulatedFiles.find(fileKey(doc.pathName()));
    doc.setSimulatedSections(simulated == simulatedFiles.end() ? 0 : simulated->second);
    doc.setModifiedFlag(false);
    notifyTitle();
    notifyRecords();
    return true;
}

bool DocumentController::readCheckedDocument(const QString &path, QByteArray *bytes)
{
    QString reason;
    if (!DocumentFile::readFileBytes(path, bytes, &reason)) {
        reportOpenFailure(path, reason);
        return false;
    }
    // The scratch copies start from the current records, so the check begins from the same state
    // as the later load.
    ProductRecord product = doc.productRecord();
    auto record = std::make_unique<TestRecord>(doc.testRecord());
    const DocumentFile::ReadError error = DocumentFile::read(*bytes, product, *record);
    if (error != DocumentFile::ReadError::None) {
        reportOpenFailure(path, DocumentFile::describe(error));
        return false;
    }
    return true;
}

bool DocumentController::fileSave()
{
    if (doc.pathName().isEmpty())
        return fileSaveAs();
    return saveTo(doc.pathName());
}

bool DocumentController::fileSaveAs()
{
    // A document without a path proposes its title or the untitled word.
    const QString proposed = doc.pathName().isEmpty() ? doc.displayTitle() : doc.pathName();
    const QString path = WithDocumentExtension(files.askSavePath(proposed));
    if (path.isEmpty())
        return false;
    return saveTo(path);
}

bool DocumentController::saveTo(const QString &path)
{
    // Every save confirms the product record first; what the dialog leaves is what is written,
    // and a change there keeps the document modified should the write fail.
    editProductRecord();
    // Taken after the dialog so that its edits are in the bytes. It also clears the input-start
    // bits that are read again below.
    const QByteArray bytes = doc.SerializeStore();

    // The old file is replaced only once the new one is completely on disk.
    QString reason;
    const bool ok = ReplaceFileSafely(path, bytes, &reason);
    if (!ok) {
        showMessage(tx("Cannot save the document \"%1\".\n%2\nThe document has not been saved.",
                       "无法保存文档“%1”。\n%2\n文档没有保存。")
                        .arg(QDir::toNativeSeparators(path), reason),
                    QString(), MsgIcon::Error, MsgButtons::Ok);
        return false;
    }
    // Counted only after the write has succeeded, since openDocumentFile takes a change as proof
    // that a file was written.
    ++saves;
    doc.setPathName(QFileInfo(path).absoluteFilePath());
    // The key is made once the file exists, so its canonical path can be found. Only bits of
    // sections present are kept: simulated bits 011 with section flags 110 store 010. The other
    // branch removes an entry left by an earlier save to the same path.
    if (doc.holdsSimulatedResults())
        simulatedFiles[fileKey(doc.pathName())] = doc.simulatedSections() & doc.testRecord().sectionFlags;
    else
        simulatedFiles.erase(fileKey(doc.pathName()));
    doc.setModifiedFlag(false);
    notifyTitle();
    if (saved)
        saved(doc.pathName());
    return true;
}

bool DocumentController::saveModified()
{
    if (!doc.isModified())
        return true;
    const MsgResult answer = showMessage(tx("Save changes to %1?", "是否保存对 %1 的修改？")
                                             .arg(QDir::toNativeSeparators(doc.saveQuestionName())),
                                         QString(), MsgIcon::Question, MsgButtons::YesNoCancel);
    if (answer == MsgResult::Cancel)
        return false;
    // A failed write or a cancelled Save As stops the calling action just as Cancel does.
    if (answer == MsgResult::Yes && !fileSave())
        return false;
    // After No, nothing was written but the flag still drops: the operator has given up the
    // changes, and a second call will not ask again.
    doc.setModifiedFlag(false);
    return true;
}

bool DocumentController::editProductRecord()
{
    // The editor returns no result, so a change is found by comparing with this copy. An unchanged
    // record leaves the flag as it was, even if it was already set.
    const ProductRecord before = doc.productRecord();
    editor.editProductRecord(doc.productRecord());
    const bool changed = !SameProductFields(before, doc.productRecord());
    if (changed)
        doc.setModifiedFlag(true);
    return changed;
}

bool DocumentController::canEditProductRecord() const
{
    return doc.testRecord().sectionFlags != 0;
}

void DocumentController::numberPlusOne()
{
    if (doc.OnNumberPlusOne() == NumberStep::AtLimit && statusNote)
        statusNote(NumberAtLimitText());
}

namespace {
const QString kRecoverySection = QStringLiteral("Recovery");
const QString kRecoveryDocumentKey = QStringLiteral("Document");

void discardRecoveryCopy()
{
    // offerRecoveryCopy looks for the file first, so once it is gone a leftover settings entry
    // asks nothing.
    QFile::remove(DocumentController::recoveryCopyPath());
    settings().writeText(kRecoverySection, kRecoveryDocumentKey, QString());
    settings().sync();
}
} // namespace

QString DocumentController::recoveryCopyPath()
{
    return QFileInfo(IniSettingsStore::defaultPath()).absolutePath() + QStringLiteral("/Orvalt-recovery.vlk");
}

bool DocumentController::keepRecoveryCopy(QString *reason)
{
    if (!doc.isModified())
        return false;
    // The records are copied: storing clears the input-start mark, and the window is still up.
    ProductRecord product = doc.productRecord();
    auto record = std::make_unique<TestRecord>(doc.testRecord());
    // The same clearing that SerializeStore does, made here on the copy.
    record->sectionFlags &= std::uint8_t(~SectionInputStart);
    const QString path = recoveryCopyPath();
    QString why;
    // The settings folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!ReplaceFileSafely(path, DocumentFile::write(product, *record), &why)) {
        if (reason)
            *reason = why;
        return false;
    }
    // Recorded only once the copy is written. An untitled document stores an empty path, which
    // offerRecoveryCopy shows as the untitled word.
    settings().writeText(kRecoverySection, kRecoveryDocumentKey, doc.pathName());
    settings().sync();
    // Reached only on success, so a failed copy leaves the document marked as modified.
    doc.setModifiedFlag(false);
    return true;
}

bool DocumentController::offerRecoveryCopy()
{
    const QString path = recoveryCopyPath();
    if (!QFileInfo(path).isFile())
        return false;
    const QString original = settings().readText(kRecoverySection, kRecoveryDocumentKey, QString());
    QByteArray bytes;
    QString reason;
    bool readable = DocumentFile::readFileBytes(path, &bytes, &reason);
    if (readable) {
        ProductRecord product;
        auto record = std::make_unique<TestRecord>();
        const DocumentFile::ReadError error = DocumentFile::read(bytes, product, *record);
        // Read into scratch records, so an unreadable copy leaves the open document alone.
        readable = error == DocumentFile::ReadError::None;
        if (!readable)
            reason = DocumentFile::describe(error);
    }
    const QString name = original.isEmpty() ? tx("Untitled", "无标题") : QDir::toNativeSeparators(original);
    if (!readable) {
        showMessage(
            tx("The recovery copy of \"%1\" that Orvalt kept when it was ended cannot be read, and has "
               "been discarded.\n%2",
               "Orvalt 结束时保留的“%1”的恢复副本无法读取，已丢弃。\n%2")
                .arg(name, reason),
            QString(), MsgIcon::Warning, MsgButtons::Ok);
        // Discarded after the report, so that the next start does not repeat it.
        discardRecoveryCopy();
        return false;
    }
    const MsgResult answer = showMessage(
        tx("Orvalt was ended while \"%1\" had changes that were not saved; a recovery copy was "
           "kept.\n\nOpen the recovery copy? No discards it.",
           "Orvalt 结束时“%1”有尚未保存的修改，已保留一份恢复副本。\n\n是否打开恢复副本？选“否”将丢弃它。")
            .arg(name),
        QString(), MsgIcon::Question, MsgButtons::YesNo);
    const bool open = answer == MsgResult::Yes;
    if (open) {
        // saveModified is not called on this path, so whatever the document holds is replaced
        // without a question; call it before the operator has work open.
        notifyLeaving();
        // The bytes were checked above; this cannot fail.
        doc.SerializeLoad(bytes);
        doc.setPathName(original.isEmpty() ? QString() : QFileInfo(original).absoluteFilePath());
        // The records may differ from the file at the original path, so the document has to count
        // as unsaved.
        doc.setModifiedFlag(true);
        notifyTitle();
        notifyRecords();
    }
    // Reached after either answer, and with Yes only once the records are loaded.
    discardRecoveryCopy();
    return open;
}
