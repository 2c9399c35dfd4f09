#pragma once
#include "control/TestHost.h"

#include <functional>

class CVelkView;

// The view as the test commands see it: its state, its port, its pages, window timer 1 and the
// document's modified flag.
class ViewTestHost : public TestHost {
public:
    explicit ViewTestHost(CVelkView &view) : view(view) {}

    ViewState &state() override;
    bool runLink(LinkOperation operation) override;
    bool runCheckedLink(LinkOperation acquisition, bool &checked,
                        const std::function<void()> &checkPassed) override;
    bool linkCancelled() override;
    void beginWaitCursor() override;
    void endWaitCursor() override;
    void switchToPage(int page) override;
    void drawPage(int page) override;
    void setModified() override;
    void testCompleted(SectionFlags section) override;
    void showVerdict(const Verdict &verdict) override;
    int setTimer(int id, int milliseconds) override;
    void killTimer(int handle) override;
    void testEnded() override;
    QString productionRefusal() override { return refusalAsked ? refusalAsked() : QString(); }

    // The document whose modified flag a successful test sets.
    std::function<void()> markModified;
    // Where a completed test goes: the results history.
    std::function<void(SectionFlags)> recordCompleted;
    // Where the window shows a completed test's verdict.
    std::function<void(const Verdict &)> verdictShown;
    // What waited for the end of a test (a close of the main window).
    std::function<void()> afterTest;
    // Why production tests may not run now; none when empty.
    std::function<QString()> refusalAsked;

private:
    CVelkView &view;
};
