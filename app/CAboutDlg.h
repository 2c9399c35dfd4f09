#pragma once
#include <QDialog>

class QLabel;

// The About box: program name, version and copyright.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
    QString versionLine() const;
    QString copyrightLine() const;

private:
    QLabel *version = nullptr;
    QLabel *copyright = nullptr;
};
