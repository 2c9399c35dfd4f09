#pragma once
#include <QDialog>
#include <QString>

// The built-in help page in the running language.
QString HelpPageHtml();

class HelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit HelpDialog(QWidget *parent = nullptr);
};
