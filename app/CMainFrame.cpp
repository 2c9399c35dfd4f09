#include "app/CMainFrame.h"

#include "platform/Language.h"

#include <QProgressBar>
#include <QStatusBar>

CMainFrame::CMainFrame(QWidget *parent) : QMainWindow(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(800, 600);
    move(0, 0);
    statusBar()->showMessage(tx("Ready", "就绪"));
    progress = new QProgressBar(this);
    progress->setGeometry(80, 530, 250, 20);
    progress->hide();
}
