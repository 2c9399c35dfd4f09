#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks the operator's name once when station mode starts, and again when the name in the status
// bar is clicked. The name is the record's inspector, so it follows the product record's rule: at
// most 10 characters.
class OperatorDialog : public QDialog {
    Q_OBJECT
public:
    explicit OperatorDialog(const QString &name, QWidget *parent = nullptr);
    QString name() const;
    QLineEdit *nameField() const { return field; }

private:
    QLineEdit *field = nullptr;
    QPushButton *ok = nullptr;
};

// Asks for the name; false when the operator cancelled, and `name` stays as it was.
bool AskOperatorName(QWidget *parent, QString *name);
