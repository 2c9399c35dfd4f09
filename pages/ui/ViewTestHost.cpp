#include "pages/ui/ViewTestHost.h"

#include "pages/ui/CVelkView.h"

#include <QApplication>

ViewState &ViewTestHost::state()
{
    return view.state();
}

bool ViewTestHost::runLink(LinkOperation operation)
{
    ViewState &s = view.state();
    return RunLinkOperation(operation, s.commPort, s.receiveBuffer);
}

bool ViewTestHost::runCheckedLink(LinkOperation acquisition, bool &checked,
                                  const std::function<void()> &checkPassed)
{
    ViewState &s = view.state();
    return RunCheckedAcquisition(acquisition, s.commPort, s.receiveBuffer, checked, checkPassed);
}

bool ViewTestHost::linkCancelled()
{
    return linkUi().cancelRequested();
}

void ViewTestHost::beginWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void ViewTestHost::endWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void ViewTestHost::switchToPage(int page)
{
    view.SwitchToPage(page);
}

void ViewTestHost::drawPage(int page)
{
    // The command has just switched to this page, so drawing the current page draws it.
    if (view.state().displayPage != page)
        return;
    view.OnDraw();
    view.PaintNow();
}

void ViewTestHost::setModified()
{
    if (markModified)
        markModified();
}

void ViewTestHost::testCompleted(SectionFlags section)
{
    if (recordCompleted)
        recordCompleted(section);
}

void ViewTestHost::showVerdict(const Verdict &verdict)
{
    if (verdictShown)
        verdictShown(verdict);
}

int ViewTestHost::setTimer(int id, int milliseconds)
{
    // Window timers are known by their number; Qt hands out its own, which is never 0 on success.
    Q_UNUSED(id);
    // Precise: the pause between two continuous tests is what the operator waits for.
    return view.startTimer(milliseconds, Qt::PreciseTimer);
}

void ViewTestHost::killTimer(int handle)
{
    view.killTimer(handle);
}

void ViewTestHost::testEnded()
{
    if (afterTest)
        afterTest();
}
