#pragma once
#include "station/StationVerdict.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// What station mode shows above the pages: the unit field a scanner types into, a refusal beside
// it, the last test of the unit before, and the large verdict with the unit's code and its failing
// items; under them, in red, what could not be kept of the last unit, with the button that
// acknowledges it.
class StationPanel : public QWidget {
    Q_OBJECT
public:
    explicit StationPanel(QWidget *parent = nullptr);

    QLineEdit *unitField() const { return field; }
    QLabel *refusalLabel() const { return refusal; }
    QLabel *previousLabel() const { return previous; }
    QLabel *verdictLabel() const { return verdict; }
    QLabel *codeLabel() const { return code; }
    QLabel *itemsLabel() const { return items; }
    QLabel *failureLabel() const { return failure; }
    QPushButton *acknowledgeButton() const { return acknowledge; }

    // A code that was refused, in red beside the field; the field is cleared for the next scan.
    void showRefusal(const QString &reason);
    // A problem of the settings that refuses every code, until station mode starts again.
    void showProblem(const QString &problem);
    void showTesting(const QString &unitCode, const QString &previousText);
    void showVerdict(const StationVerdict &result, const QString &unitCode, const QString &previousText);
    // The unit's last test before this one, when the history's answer comes after the verdict.
    void showPrevious(const QString &previousText);
    // What of the last unit could not be kept; the loop waits for the button.
    void showFailures(const QStringList &failures);
    // Ready for the next scan: the field cleared and focused.
    void readyForScan();

    // Draws every verdict once off the screen, so the glyphs of the large letters are there before
    // the first unit's verdict needs them. Shows nothing.
    void warmUp();

    // The colour of an outcome's verdict.
    static QColor outcomeColor(StationOutcome outcome);

signals:
    void scanned(const QString &code);
    void acknowledged();

private:
    QLineEdit *field = nullptr;
    QLabel *refusal = nullptr;
    QLabel *problem = nullptr;
    QLabel *previous = nullptr;
    QLabel *verdict = nullptr;
    QLabel *code = nullptr;
    QLabel *items = nullptr;
    QLabel *failure = nullptr;
    QPushButton *acknowledge = nullptr;
};
