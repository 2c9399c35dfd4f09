#pragma once
#include "record/CVelkDoc.h"
#include "record/ProductRecord.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>

// Where the controller asks for file names; the Qt implementation is DocumentFileDialogs in
// record/ui/DocumentUi.h.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The document to open, or empty when the operator cancelled.
    virtual QString askOpenPath() = 0;
    // Where to save, proposing `proposed`; empty when cancelled. The answer carries ".vlk".
    virtual QString askSavePath(const QString &proposed) = 0;
};

// The modal product record dialog, run on the record; the Qt implementation is
// CProductRecordDialog.
class ProductRecordEditor {
public:
    virtual ~ProductRecordEditor() = default;
    virtual void editProductRecord(ProductRecord &product) = 0;
};

// ".vlk" is appended to a name that does not end with it.
QString WithDocumentExtension(const QString &path);

// New, Open, Save, Save As, the save question and the product record commands, against the
// document and the view's records. Files are read whole and checked before anything changes, and
// written through a temporary file, so a bad file or a failed save loses nothing.
class DocumentController {
public:
    DocumentController(CVelkDoc &doc, FileDialogs &files, ProductRecordEditor &editor);

    // The document's name or path changed: the frame updates its title.
    std::function<void()> titleChanged;
    // The records were replaced by New or Open: the view chooses its page and draws it again.
    std::function<void()> recordsReplaced;
    // The document was written to this file (absolute path): Save, Save As or the save question.
    std::function<void(const QString &path)> saved;
    // New or Open is about to ask its questions and replace the records: nothing may measure
    // into them any more (continuous testing stops).
    std::function<void()> leavingDocument;
    // A short note for the status bar (the product number that stays at its limit).
    std::function<void(const QString &text)> statusNote;

    CVelkDoc &document() { return doc; }

    // The first document at start-up (no question asked).
    void startNewDocument();
    // File New; false when the save question was cancelled.
    bool fileNew();
    // File Open: asks for a file, then opens it as openDocumentFile does.
    bool fileOpen();
    // Opens a file from the command line, the Open command or a drop. The file is read and checked
    // first; a bad one is reported and changes nothing. Then the save question, then the records
    // are replaced. Returns whether the document now is that file.
    bool openDocumentFile(const QString &path);
    bool fileSave();
    bool fileSaveAs();
    // The save question before New, Open and close: true when the action may go on.
    bool saveModified();

    // The product record dialog, for Ctrl+M (enabled when at least one test section is present),
    // before every save and before printing. A field changed there marks the document modified;
    // returns whether one was.
    bool editProductRecord();
    bool canEditProductRecord() const;
    // Ctrl+A, always enabled.
    void numberPlusOne();

    // Where a modified document is kept when the program is ended without its save question:
    // "Orvalt-recovery.vlk" beside the settings file.
    static QString recoveryCopyPath();
    // Keeps a modified document there (written safely, in the document format), with the
    // document's own path in the settings; the document then counts as unmodified, so that
    // nothing asks about it any more. False when there was nothing to keep or it could not be
    // written (the reason in `reason`).
    bool keepRecoveryCopy(QString *reason = nullptr);
    // At start-up, when an earlier run left a recovery copy: asks whether to open it. Yes opens it
    // as the document it was (its path, modified, to be saved); No discards it. A copy that
    // cannot be read is reported and discarded. True when it was opened.
    bool offerRecoveryCopy();

private:
    bool saveTo(const QString &path);
    // Reads the whole file and checks that it is a document; reports it when it is not.
    bool readCheckedDocument(const QString &path, QByteArray *bytes);
    void notifyTitle();
    void notifyRecords();
    void notifyLeaving();

    CVelkDoc &doc;
    // The files this run saved from results of the simulated mainframe, with those sections: opened
    // again, their report still says so.
    std::map<QString, std::uint8_t> simulatedFiles;
    FileDialogs &files;
    ProductRecordEditor &editor;
    int saves = 0;
};
