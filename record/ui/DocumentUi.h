#pragma once
#include "record/DocumentController.h"
#include "record/DocumentExport.h"
#include "record/ui/CProductRecordDialog.h"

class QWidget;

// The file dialogs of Open and Save As, filtered to "Orvalt Files (*.vlk)" (Open also offers all
// files). A name typed without ".vlk" gets it. Every file dialog of the program starts in the
// folder last used in one, or in the user's documents folder.
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget *parent = nullptr) : parentWidget(parent) {}
    QString askOpenPath() override;
    QString askSavePath(const QString &proposed) override;

private:
    QWidget *parentWidget;
};

// The file dialog of Export Data, offering "JSON (*.json)" and "CSV (*.csv)". The suffix of the
// name picks the format; a name without either suffix gets the one of the chosen filter.
class QtExportDialogs : public ExportDialogs {
public:
    explicit QtExportDialogs(QWidget *parent = nullptr) : parentWidget(parent) {}
    QString askExportPath(const QString &proposed, ExportFormat *format) override;
    // The file of Export PDF, offering "PDF (*.pdf)"; a name without ".pdf" gets it. Empty when
    // cancelled.
    QString askPdfPath(const QString &proposed);

private:
    QWidget *parentWidget;
};

// What the main window needs for its documents: the Qt file dialogs, the product record dialog
// and the controller working with them on the document and the view's records.
class DocumentSession {
public:
    DocumentSession(QWidget *window, CVelkDoc &doc, TestRecord &test, ProductRecord &product);
    DocumentController &controller() { return documentController; }
    // File > Export Data for the open document.
    bool exportData() { return ExportDocumentData(documentController.document(), exports); }
    // Where File > Export PDF writes the open document's report; empty when cancelled.
    QString askPdfPath()
    {
        return exports.askPdfPath(ProposedExportPath(documentController.document(), ".pdf"));
    }

private:
    QtFileDialogs files;
    QtExportDialogs exports;
    DialogProductRecordEditor editor;
    DocumentController documentController;
};
