#pragma once
#include "link/PromptText.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QPushButton;

// The operator prompt of the start tests: a captioned 300 x 150 child window in the middle of the
// view. It paints the current prompt text on two lines and offers Cancel (and Esc), which ends
// the wait for the lamp switching.
class PromptWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 150;
    static constexpr int kCaptionHeight = 22;

    // `text` gives the prompt text at every paint; `onCancel` runs when the operator cancels.
    PromptWindow(QWidget *view, std::function<QString()> text, std::function<void()> onCancel);

    QString caption() const;
    // The client area as it is painted now, and the layout of its text.
    QImage renderClient() const;
    PromptLayout layout() const;
    QRect clientRect() const { return QRect(0, kCaptionHeight, kWidth, kHeight - kCaptionHeight); }
    QPushButton *cancelButton() const { return cancel; }
    void requestCancel();

    // Top-left corner of a prompt centred in a parent client rectangle.
    static QPoint centredIn(const QRect &client);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<QString()> textSource;
    std::function<void()> cancelled;
    QPushButton *cancel = nullptr;
};
