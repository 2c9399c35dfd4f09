#pragma once
#include "control/CommandTable.h"

#include <QMainWindow>

class QProgressBar;

// The program's only top-level window: fixed 800 x 600 with menu, tool bar and status bar.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget *parent = nullptr);
    CommandTable &commands() { return commandTable; }
    QProgressBar *progressWindow() const { return progress; }

private:
    CommandTable commandTable;
    QProgressBar *progress = nullptr;
};
