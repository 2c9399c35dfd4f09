#include "link/ui/QtLinkUi.h"

#include "link/ui/PromptWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QWindow>
#include <algorithm>

QtLinkUi::QtLinkUi(QWidget *view, QStatusBar *statusBar, QProgressBar *progress, QObject *parent)
    : QObject(parent), view(view), status(statusBar), progress(progress)
{
    // The instrument's progress bar is a plain bar without a percentage.
    if (progress)
        progress->setTextVisible(false);
}

QtLinkUi::~QtLinkUi()
{
    if (&linkUi() == this)
        setLinkUi(nullptr);
    if (filtering)
        qApp->removeEventFilter(this);
    delete prompt.data();
    if (arrowPushed)
        QApplication::restoreOverrideCursor();
}

void QtLinkUi::setStatusText(const QString &message)
{
    if (!status)
        return;
    // The event loop runs while the link talks, so the next paint, which shows the test's page
    // with it, comes at once. The message asks for a paint of its own pane only: the panes
    // beside it stay as they are.
    status->showMessage(message);
}

QRect QtLinkUi::statusPaneRect() const
{
    if (!status)
        return QRect();
    int right = status->width();
    // The panes beside the message sit at the right end; the message pane ends where the first
    // one starts.
    for (QObject *child : status->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && w->isVisible() && w != progress && w->x() > 0)
            right = std::min(right, w->x() - 2);
    }
    const QRect local(0, 0, right, status->height());
    return QRect(status->mapToGlobal(local.topLeft()), local.size());
}

void QtLinkUi::placeProgress()
{
    if (!progress || !status)
        return;
    const QRect pane = statusPaneRect();
    // Inset from the pane as on the instrument's original screen: 80 from the left, 20 from the
    // right, one pixel from top and bottom; but never over the pane's text ("Communicating..."
    // is wider than 80 pixels), which the status bar draws 6 pixels in.
    const int textEnd = 6 + status->fontMetrics().horizontalAdvance(status->currentMessage()) + 8;
    const int left = std::max(80, textEnd);
    QRect target(pane.left() + left, pane.top() + 1, pane.width() - left - 20, pane.height() - 2);
    if (target.width() < 1)
        target.setWidth(1);
    if (target.height() < 1)
        target.setHeight(1);
    QWidget *parent = progress->parentWidget();
    if (parent)
        target.moveTopLeft(parent->mapFromGlobal(target.topLeft()));
    progress->setGeometry(target);
    progress->raise();
    progress->repaint();
}

void QtLinkUi::showProgress(bool visible)
{
    // The link check hides a bar that is not shown.
    if (!progress || progress->isVisible() == visible)
        return;
    progress->setVisible(visible);
    if (visible)
        progress->repaint();
    else if (progress->parentWidget())
        progress->parentWidget()->update(progress->geometry());
}

void QtLinkUi::setProgressRange(int low, int high)
{
    if (progress)
        progress->setRange(low, high);
}

void QtLinkUi::setProgressStep(int s)
{
    step = s;
}

void QtLinkUi::setProgressPosition(int position)
{
    if (progress)
        progress->setValue(position);
}

void QtLinkUi::stepProgress()
{
    if (!progress)
        return;
    // Past the maximum the bar starts over from its minimum, as a stepped progress control does.
    int next = progress->value() + step;
    if (next > progress->maximum())
        next = progress->minimum();
    progress->setValue(next);
    progress->repaint();
}

void QtLinkUi::setPromptText(const QString &t)
{
    text = t;
}

void QtLinkUi::showPrompt()
{
    // The cancel request is not reset here but only when an operation begins: an Esc that came
    // while the mainframe acknowledged, just before the prompt, still ends the test.
    if (prompt || !view)
        return;
    auto *w = new PromptWindow(
        view, [this] { return text; }, [this] { requestCancel(); });
    w->move(PromptWindow::centredIn(view->rect()));
    w->show();
    w->raise();
    w->setFocus();
    w->repaint();
    prompt = w;
    // The operator is asked to act: an arrow over the test's wait cursor while the prompt is up.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    arrowPushed = true;
}

void QtLinkUi::repaintPrompt()
{
    if (prompt)
        prompt->repaint();
}

void QtLinkUi::removePrompt()
{
    if (!prompt)
        return;
    delete prompt.data();
    prompt = nullptr;
    if (arrowPushed) {
        QApplication::restoreOverrideCursor();
        arrowPushed = false;
    }
    if (view && view->window())
        view->window()->repaint();
}

void QtLinkUi::beep()
{
    QApplication::beep();
}

void QtLinkUi::beginTransaction()
{
    cancel = false;
    // The tool bar follows once the operation is under way: the command byte does not wait for it.
    QMetaObject::invokeMethod(this, &QtLinkUi::transferStarted, Qt::QueuedConnection);
    if (!filtering) {
        qApp->installEventFilter(this);
        filtering = true;
    }
}

void QtLinkUi::endTransaction()
{
    if (filtering) {
        qApp->removeEventFilter(this);
        filtering = false;
    }
}

void QtLinkUi::keepLive(QKeyCombination key)
{
    liveKeys.push_back(key);
}

void QtLinkUi::keepLive(QWidget *control)
{
    liveControls.push_back(control);
}

bool QtLinkUi::isLiveKey(const QEvent *event) const
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    return std::find(liveKeys.begin(), liveKeys.end(), pressed) != liveKeys.end();
}

bool QtLinkUi::isLiveControl(const QWidget *w) const
{
    for (const QPointer<QWidget> &control : liveControls)
        if (control && (w == control || control->isAncestorOf(w)))
            return true;
    return false;
}

bool QtLinkUi::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *mainWindow = view ? view->window() : nullptr;
    if (!mainWindow)
        return false;
    // With no focus widget the shortcut check goes to the main window's platform window itself.
    if (event->type() == QEvent::ShortcutOverride && watched == mainWindow->windowHandle()) {
        if (isLiveKey(event))
            return false;
        event->accept();
        return true;
    }
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != mainWindow)
        return false;
    switch (event->type()) {
    case QEvent::Close:
        if (w == mainWindow) {
            event->ignore();
            emit closeRequested();
            return true;
        }
        return false;
    case QEvent::ShortcutOverride:
        // No menu key or accelerator may start another command while the link is busy; a live
        // key goes on to its shortcut.
        if (isLiveKey(event))
            return false;
        event->accept();
        return true;
    case QEvent::StatusTip: // a fly-by prompt would overwrite "Communicating..." in the status pane
    case QEvent::DragEnter: // a dropped document would be opened under the running test
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    case QEvent::KeyPress:
        // Esc gives up the operation at any point: at a prompt, during the transfer or while
        // waiting for an answer that does not come.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            requestCancel();
            return true;
        }
        [[fallthrough]];
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        if (prompt && (w == prompt || prompt->isAncestorOf(w)))
            return false;
        return !isLiveControl(w);
    default: return false;
    }
}

QtLinkUi *InstallLinkUi(QWidget *view, QStatusBar *statusBar, QProgressBar *progress)
{
    auto *ui = new QtLinkUi(view, statusBar, progress, view);
    setLinkUi(ui);
    return ui;
}
