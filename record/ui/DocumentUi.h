#pragma once
#include "record/DocumentController.h"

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

// Lets files be dropped on the window; the first one dropped is opened through the controller.
void AcceptDocumentDrops(QWidget *window, DocumentController &controller);
