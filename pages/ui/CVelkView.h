#pragma once
#include "control/ViewState.h"
#include "pages/PageAreas.h"
#include "pages/ViewLayout.h"
#include "pages/ui/ViewTestHost.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Canvas;
class PageAreas;
struct PageRow;

// One child control: its tag, its kind, whether it belongs to the form or was created with the
// window, and the widget itself.
struct ViewControl {
    int id;
    ControlKind kind;
    bool formControl;
    QWidget *widget;
};

// The form view: owns the view's state and the controls of every page, and draws the pages of the
// page table into them. It lives for the whole run; new and opened documents reuse it. Pages draw
// into the canvases of its child controls at once, outside any paint event.
class CVelkView : public QWidget {
    Q_OBJECT
public:
    explicit CVelkView(QWidget *parent = nullptr);
    ~CVelkView() override;

    ViewState &state() { return viewState; }
    const ViewState &state() const { return viewState; }

    // Hides the current page's controls when the target's differ, sets displayPage and shows the
    // target's controls. Draws nothing.
    void SwitchToPage(int page);
    // Shows or hides the control set of a page.
    void ShowPageControls(int page, bool show);
    // Draws the page of displayPage at once; nothing for PageNone, an unknown value or a page
    // that is not written yet.
    void OnDraw();
    // Puts what was drawn and shown since the last paint on the screen now, instead of when the
    // event loop comes round to it: a test's page is up before the test's remaining work runs.
    void PaintNow();
    // Asks for the current page to be drawn again on the next repaint.
    void InvalidateView();
    // One step of readying what the first test's page uses for the first time, so that it comes
    // up as fast as any later one; the window stays live between steps. Step i draws the i-th
    // written page once into its controls and renders them off screen (fonts, glyphs, styles),
    // the step after them readies the glyphs new values bring. The page shown stays as it is,
    // and no state changes. False when there is no such step.
    bool WarmUpStep(int step);
    // After a document was created or opened: the page its sections call for.
    void OnInitialUpdate();
    // Puts the form controls at their places and has each repainted (once they are made).
    void OnActivateView();

    // The canvas of a form control or of a created value box or plot window, by its tag; null
    // for labels, group boxes and unknown tags.
    Canvas *canvas(int id) const;
    // A label or group box by its tag; the created label 124 (Vrms), not the lamp voltage box.
    QWidget *captionControl(int id) const;
    const std::vector<ViewControl> &controls() const;

    // The page chosen for a document with these section flags.
    static int PageForSections(std::uint8_t flags);

    // The cursor readout, given the pointer in view pixels and the MouseFlag bits of the buttons
    // and keys held: a drag over the start or input-start plots moves the cursor; a click beside
    // the start plots steps it and has the page drawn again.
    void OnMouseMove(unsigned flags, QPoint point);
    void OnLButtonDown(unsigned flags, QPoint point);
    // The MouseFlag bits of a pointer event.
    static unsigned MouseFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    TestHost &testHost() { return host; }
    // Called when a test has changed the record, so the document counts as modified.
    void setModifiedHandler(std::function<void()> handler) { host.markModified = std::move(handler); }
    // Called when a test has completed, so its results go into the results history.
    void setTestCompletedHandler(std::function<void(SectionFlags)> handler)
    {
        host.recordCompleted = std::move(handler);
    }
    // Called with the verdict of every completed test.
    void setVerdictHandler(std::function<void(const Verdict &)> handler)
    {
        host.verdictShown = std::move(handler);
    }
    // Called when a test command has ended: what waited for it is carried out.
    void setTestEndedHandler(std::function<void()> handler) { host.afterTest = std::move(handler); }
    void setRefusalHandler(std::function<QString()> handler) { host.refusalAsked = std::move(handler); }
    // Called on every tick of the repeat timer (window timer 1).
    void setTickHandler(std::function<void()> handler) { tick = std::move(handler); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // The pages' controls are made when first asked for (a page shown or drawn, a control looked
    // up, the warm-up): the empty view of start-up shows none, and the window is up sooner.
    void ensureControls() const;
    void createFormControls();
    // The canvases of a page's row, by their tags.
    PageAreas areasOf(const PageRow &row);
    // The controls made in code, after the form's.
    void OnCreate();

    // The caption of a label or group box as its page sets it, made when first asked for.
    Caption *captionOf(int id);

    ViewState viewState;
    ViewTestHost host{*this};
    std::vector<ViewControl> children;
    std::vector<std::pair<int, std::unique_ptr<Caption>>> captions;
    bool drawPending = false;
    std::function<void()> tick;
};
