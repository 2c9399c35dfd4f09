#pragma once
#include "limits/LimitProfile.h"
#include "limits/LimitsStore.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;

// "Acceptance Limits": the profiles of the limits file, offered with the default profile first,
// added, removed and edited (the type, each limit's minimum and maximum, blank for none, and the
// harmonic check). It works on a copy; OK checks every box and saves the file safely, and a
// failure keeps the dialog open with the reason. Cancel leaves the file as it was.
class LimitsDialog : public QDialog {
    Q_OBJECT
public:
    // `productType` is the current product's: the dialog says which profile judges it, and Add
    // offers it as the new profile's type.
    LimitsDialog(LimitsStore &store, const QString &productType, QWidget *parent = nullptr);

    // The profiles as edited so far; the boxes of the profile shown count once another is chosen
    // or OK is pressed.
    const LimitProfiles &profiles() const { return working; }

    QComboBox *profileList() const { return list; }
    QLineEdit *typeEdit() const { return type; }
    QCheckBox *harmonicBox() const { return harmonic; }
    QLineEdit *minEdit(LimitQuantity q) const { return minEdits[std::size_t(q)]; }
    QLineEdit *maxEdit(LimitQuantity q) const { return maxEdits[std::size_t(q)]; }
    QPushButton *addButton() const { return add; }
    QPushButton *removeButton() const { return remove; }
    QLabel *fileLabel() const { return fileState; }
    QLabel *matchLabel() const { return match; }

public slots:
    void accept() override;

private:
    // The row of the profile list: 0 the default profile, then the file's in order.
    LimitProfile &profileAt(int row);
    QString rowText(int row) const;
    void showProfile(int row);
    // Reads the boxes into the profile shown; false, with the box in question focused and a box
    // saying why, when one holds no number or a minimum above its maximum.
    bool takeBoxes();
    void chooseRow(int row);
    void addProfile();
    void removeProfile();
    void updateMatch();

    LimitsStore &store;
    QString productType;
    LimitProfiles working;
    int shownRow = 0;

    QComboBox *list = nullptr;
    QLineEdit *type = nullptr;
    QCheckBox *harmonic = nullptr;
    std::array<QLineEdit *, kLimitQuantityCount> minEdits{};
    std::array<QLineEdit *, kLimitQuantityCount> maxEdits{};
    QPushButton *add = nullptr;
    QPushButton *remove = nullptr;
    QLabel *fileState = nullptr;
    QLabel *match = nullptr;
};

// Runs the dialog on the program's limits file; true when the profiles were saved.
bool EditAcceptanceLimits(QWidget *parent, const QString &productType);
