#pragma once
#include "record/DocumentController.h"
#include "record/ui/CProductRecordDialog.h"

class QWidget;

// The file dialogs of Open and Save As, filtered to "Orvalt Files (*.vlk)". A name typed without
// ".vlk" gets it.
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget *parent = nullptr) : parentWidget(parent) {}
    QString askOpenPath() override;
    QString askSavePath(const QString &proposed) override;

private:
    QWidget *parentWidget;
};

// What the main window needs for its documents: the Qt file dialogs, the product record dialog
// and the controller working with them on the document and the view's records.
class DocumentSession {
public:
    DocumentSession(QWidget *window, CVelkDoc &doc, TestRecord &test, ProductRecord &product);
    DocumentController &controller() { return documentController; }

private:
    QtFileDialogs files;
    DialogProductRecordEditor editor;
    DocumentController documentController;
};
