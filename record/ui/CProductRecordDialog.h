#pragma once
#include "record/DocumentController.h"
#include "record/ProductRecord.h"

#include <QDialog>
#include <QRect>
#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QFont;

// The font's dialog base units: the mean width of the Latin letters and the height.
QSize DialogBaseUnits(const QFont &font);
// Dialog units to pixels: a horizontal unit is a quarter of the base width, a vertical unit an
// eighth of the base height.
QRect DialogUnitsToPixels(const QRect &units, const QFont &font);

// The modal product record dialog. It starts from a copy of the record; OK stores the controls
// into that copy once every rule passes, Escape and the close box leave it as it was. values()
// is what the caller copies back, whichever way the dialog closed.
class CProductRecordDialog : public QDialog {
    Q_OBJECT
public:
    explicit CProductRecordDialog(const ProductRecord &product, QWidget *parent = nullptr);

    const ProductRecord &values() const { return record; }
    // The control with the given id (1018 to 1026, 1 for the button), for tests and focus.
    QWidget *control(int id) const;

    // Runs the dialog on the record and copies its values back.
    static void edit(ProductRecord &product, QWidget *parent = nullptr);

public slots:
    void accept() override;

private:
    QLineEdit *addEdit(int id, const QRect &units);
    QLabel *addLabel(const QString &text, const QRect &units);
    // A label and the edit box it names, kept clear of each other.
    QLineEdit *addField(const QString &text, const QRect &labelUnits, int id, const QRect &editUnits);

    ProductRecord record;
    std::map<int, QWidget *> controls;
    QCheckBox *printNamesBox = nullptr;
};

// The product record editor the document controller runs before every save.
class DialogProductRecordEditor : public ProductRecordEditor {
public:
    explicit DialogProductRecordEditor(QWidget *parent = nullptr) : parentWidget(parent) {}
    void editProductRecord(ProductRecord &product) override
    {
        CProductRecordDialog::edit(product, parentWidget);
    }

private:
    QWidget *parentWidget;
};
