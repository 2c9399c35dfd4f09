#pragma once
#include "limits/Verdict.h"
#include "link/LinkRunner.h"
#include "record/TestRecord.h"

#include <functional>

struct ViewState;

// What a test command needs from the program around it. The view provides it in the program;
// tests and a batch run provide their own.
class TestHost {
public:
    virtual ~TestHost() = default;
    // The records, the receive buffer, the cursor and the continuous-testing state.
    virtual ViewState &state() = 0;
    // Runs one link operation (the link check or an acquisition) on the configured port with the
    // transfer indicators; returns the operation's result.
    virtual bool runLink(LinkOperation operation) = 0;
    // The link check and, when it passed, the acquisition of a command's first step: `checked`
    // tells whether the mainframe answered, `checkPassed` runs once it has (before the acquisition
    // ends). Returns the acquisition's result. A host may run the two as one link operation, so
    // that the command follows the answer at once; by default they run one after the other.
    virtual bool runCheckedLink(LinkOperation acquisition, bool &checked,
                                const std::function<void()> &checkPassed)
    {
        checked = runLink(LinkOperation::CheckLink);
        if (!checked)
            return false;
        checkPassed();
        return runLink(acquisition);
    }
    // True when the last link operation ended because the operator cancelled it (Esc or the
    // prompt's Cancel): the test ends without a box.
    virtual bool linkCancelled() { return false; }
    virtual void beginWaitCursor() = 0;
    virtual void endWaitCursor() = 0;
    // Hides the old page's controls and shows the target's, without drawing.
    virtual void switchToPage(int page) = 0;
    // Draws the page at once from the record.
    virtual void drawPage(int page) = 0;
    virtual void setModified() = 0;
    // A test of `section` has completed and its results are in the record: the host adds it to
    // the results history. RunTestStep makes this call for every step that stores results.
    virtual void testCompleted(SectionFlags section) = 0;
    // A test has completed and been judged by its product type's limits: the host shows the
    // verdict (the window in its status bar and verdict strip) or keeps it (a batch run).
    virtual void showVerdict(const Verdict &) {}
    // Window timer 1 of the view, which ticks every `milliseconds` until it is killed: returns
    // its handle, 0 when it could not be armed.
    virtual int setTimer(int id, int milliseconds) = 0;
    virtual void killTimer(int handle) = 0;
    // Why production tests may not run now (an overdue calibration, a golden check due), in the
    // running language; empty when they may. A refused test runs nothing and leaves no row.
    virtual QString productionRefusal() { return {}; }
    // A test was refused for that reason: the window shows it, a batch run keeps it.
    virtual void testRefused(const QString &reason);
    // A test command has ended, whatever its outcome; the program carries out what waited for it.
    virtual void testEnded() {}
};
