#pragma once
#include "control/DisplayPage.h"
#include "control/TestHost.h"
#include "link/Protocol.h"
#include "pages/ViewTestHost.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class Canvas;
class QLabel;

// What a child control of the view is.
enum class ControlKind {
    Label,
    GroupBox,
    ValueBox,        // raised double frame, the page draws its text
    CentredValueBox, // the same, with its text centred
    ThinValueBox,    // thin raised frame
    DrawingArea,     // sunken edge, white background
    EdgedArea,       // thin sunken edge
    TextArea,        // no frame, the page writes into it
    PlotWindow,      // sunken client edge, white background
};

// One child control: its tag, its kind, whether it belongs to the form or was created with the
// window, the pages that show it, and the widget itself.
struct ViewControl {
    int id;
    ControlKind kind;
    bool formControl;
    unsigned pages; // bit n set: shown on page n
    QWidget *widget;
};

// The form view: owns the records, the options, the receive buffer and the page being shown.
// It lives for the whole run; new and opened documents reuse it. Pages draw into the canvases
// of its child controls at once, outside any paint event.
class CVelkView : public QWidget {
    Q_OBJECT
public:
    explicit CVelkView(QWidget *parent = nullptr);
    ~CVelkView() override;

    TestRecord &testRecord() { return *record; }
    const TestRecord &testRecord() const { return *record; }
    ProductRecord &productRecord() { return product; }

    // Hides the current page's controls when the target's differ, sets displayPage and shows the
    // target's controls. Draws nothing.
    void SwitchToPage(int page);
    // Shows or hides the control set of a page.
    void ShowPageControls(int page, bool show);
    // Draws the page of displayPage at once; nothing for PageNone or an unknown value.
    void OnDraw();
    // Asks for the current page to be drawn again on the next repaint.
    void InvalidateView();
    // After a document was created or opened: the page its sections call for.
    void OnInitialUpdate();
    // Puts the form controls at their places and has each repainted.
    void OnActivateView();

    void DrawInputPage();

    // The canvas of a form control or of a created value box or plot window, by its tag; null
    // for labels, group boxes and unknown tags.
    Canvas *canvas(int id) const;
    // A label or group box by its tag; the created label 124 (Vrms), not the lamp voltage box.
    QWidget *captionControl(int id) const;
    const std::vector<ViewControl> &controls() const { return children; }

    // The page chosen for a document with these section flags.
    static int PageForSections(std::uint8_t flags);

    int displayPage = PageNone;
    int cursorIndex = 0;
    int wideBand = 0;
    int showMAW = 0;
    QString commPort = QStringLiteral("COM1");
    std::uint8_t receiveBuffer[kReceiveBufferSize] = {};
    // Shared by the test commands and continuous testing.
    ContinuousState continuous;
    TestHost &testHost() { return host; }
    // Called when a test has changed the record, so the document counts as modified.
    void setModifiedHandler(std::function<void()> handler) { host.markModified = std::move(handler); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createFormControls();
    // The controls made with the window; the stored settings are read after them.
    void OnCreate();
    void add(int id, ControlKind kind, bool form, unsigned pages, QWidget *widget);

    std::unique_ptr<TestRecord> record;
    ProductRecord product;
    ViewTestHost host{*this};
    std::vector<ViewControl> children;
    bool drawPending = false;
};
