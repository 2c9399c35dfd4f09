#include "pages/ui/CVelkView.h"

#include "control/Options.h"
#include "pages/CursorReadout.h"
#include "pages/PageTable.h"
#include "platform/Language.h"
#include "platform/paint/Fonts.h"
#include "platform/paint/QPainterSurface.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CaptionLabel.h"
#include "platform/ui/GroupBox.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimerEvent>
#include <algorithm>
#include <vector>

namespace {

QWidget *makeControl(ControlKind kind, const QString &caption, QWidget *parent)
{
    QWidget *w = nullptr;
    if (kind == ControlKind::Label) {
        auto *label = new CaptionLabel(parent);
        // Plain text keeps the leading and inner blanks the captions are aligned with.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(caption);
        w = label;
    } else if (kind == ControlKind::GroupBox) {
        w = new GroupBox(caption, parent);
    } else {
        w = new Canvas(CanvasKindOf(kind), parent);
    }
    w->setFocusPolicy(Qt::NoFocus);
    // The view handles the pointer over its pages (the cursor readout): no control keeps it.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->hide();
    return w;
}

// The caption of a label or group box as a page sets it.
class WidgetCaption : public Caption {
public:
    explicit WidgetCaption(QWidget *widget) : w(widget) {}
    void setText(const QString &text) override
    {
        if (auto *label = qobject_cast<QLabel *>(w))
            label->setText(text);
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            group->setTitle(text);
    }

private:
    QWidget *w;
};

} // namespace

CVelkView::CVelkView(QWidget *parent) : QWidget(parent)
{
    ReadSaveSettings(viewState);
    ReadIniSettings(viewState);
    setFont(formFont());
}

void CVelkView::ensureControls() const
{
    if (!children.empty())
        return;
    // Lookups are const; making what they look up changes nothing they promise.
    auto *self = const_cast<CVelkView *>(this);
    self->createFormControls();
    self->OnCreate();
    self->OnActivateView();
}

const std::vector<ViewControl> &CVelkView::controls() const
{
    ensureControls();
    return children;
}

CVelkView::~CVelkView()
{
    // The window goes first, then the view: the "INI" keys, then the "Save" keys.
    ContinuousState &continuous = viewState.continuous;
    if (continuous.testTimer != 0)
        killTimer(continuous.testTimer);
    continuous.testTimer = 0;
    WriteIniSettings(viewState);
    WriteSaveSettings(viewState);
}

void CVelkView::createFormControls()
{
    for (const FormControlDef &d : FormControls()) {
        const QString caption = d.caption ? QCoreApplication::translate("CVelkView", d.caption) : QString();
        QWidget *w = makeControl(d.kind, caption, this);
        w->setObjectName(QString::number(d.id));
        children.push_back(ViewControl{d.id, d.kind, true, w});
    }
}

void CVelkView::OnCreate()
{
    for (const CreatedControlDef &d : CreatedControls()) {
        const QString caption = tx(d.englishCaption, d.chineseCaption);
        QWidget *w = makeControl(d.kind, caption, this);
        w->setGeometry((g_english ? d.english : d.chinese).rect());
        if (IsCaptioned(d.kind))
            w->setFont(toQFont(CreatedCaptionFont()));
        children.push_back(ViewControl{d.id, d.kind, false, w});
    }
}

void CVelkView::OnActivateView()
{
    if (children.empty())
        return;
    // The form controls come first among the children, in the form's order.
    std::size_t i = 0;
    for (const FormControlDef &d : FormControls()) {
        QWidget *w = children[i++].widget;
        w->setGeometry(d.rect);
        w->update();
    }
}

Canvas *CVelkView::canvas(int id) const
{
    ensureControls();
    for (const ViewControl &c : children)
        if (c.id == id && !IsCaptioned(c.kind))
            return static_cast<Canvas *>(c.widget);
    return nullptr;
}

Caption *CVelkView::captionOf(int id)
{
    for (auto &[captionId, caption] : captions)
        if (captionId == id)
            return caption.get();
    QWidget *w = captionControl(id);
    if (!w)
        return nullptr;
    captions.emplace_back(id, std::make_unique<WidgetCaption>(w));
    return captions.back().second.get();
}

QWidget *CVelkView::captionControl(int id) const
{
    ensureControls();
    for (const ViewControl &c : children)
        if (c.id == id && IsCaptioned(c.kind))
            return c.widget;
    return nullptr;
}

void CVelkView::ShowPageControls(int page, bool show)
{
    const PageRow *row = FindPage(page);
    if (!row)
        return;
    ensureControls();
    for (const ViewControl &c : children)
        if (std::find(row->controls.begin(), row->controls.end(), c.id) != row->controls.end())
            c.widget->setVisible(show);
}

void CVelkView::SwitchToPage(int page)
{
    const PageRow *shown = FindPage(viewState.displayPage);
    const PageRow *target = FindPage(page);
    // Pages that show the same controls (output and start) keep them shown.
    if (shown && (!target || shown->controls != target->controls))
        ShowPageControls(viewState.displayPage, false);
    viewState.displayPage = page;
    ShowPageControls(page, true);
}

PageAreas CVelkView::areasOf(const PageRow &row)
{
    PageAreas areas;
    for (int id : row.controls) {
        if (Canvas *area = canvas(id))
            areas.add(id, *area);
        if (Caption *caption = captionOf(id))
            areas.addCaption(id, *caption);
    }
    return areas;
}

void CVelkView::OnDraw()
{
    const PageRow *row = FindPage(viewState.displayPage);
    if (!row || !row->draw)
        return;
    row->draw(areasOf(*row), PageContextOf(viewState));
}

bool CVelkView::WarmUpStep(int step)
{
    std::vector<const PageRow *> written;
    for (const PageRow &row : PageTable())
        if (row.draw)
            written.push_back(&row);
    if (step == int(written.size())) {
        // A measurement's numbers bring digits the record drawn so far may not have had.
        QPainterSurface::warmUpTexts();
        return true;
    }
    if (step < 0 || step > int(written.size()))
        return false;
    const PageRow &row = *written[std::size_t(step)];
    int cursor = viewState.cursorIndex;
    row.draw(areasOf(row), PageContext{viewState.record, viewState.wideBand, viewState.showMAW, cursor});
    if (row.page == viewState.displayPage)
        return true;
    // The page's controls shown as the window will show them, rendered into a scratch picture;
    // the page on the screen gets its controls back, and its pictures where the two share some.
    QImage scratch(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    ShowPageControls(row.page, true);
    render(&scratch);
    ShowPageControls(row.page, false);
    if (const PageRow *shown = FindPage(viewState.displayPage)) {
        ShowPageControls(shown->page, true);
        const bool shares = std::any_of(row.controls.begin(), row.controls.end(), [shown](int id) {
            return std::find(shown->controls.begin(), shown->controls.end(), id) != shown->controls.end();
        });
        if (shares)
            OnDraw();
    }
    return true;
}

void CVelkView::PaintNow()
{
    // A control that was just shown asks for its paint through a posted event; taken now, it is
    // painted with the rest instead of in a second paint of the window a moment later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    // What needs painting is one posted request of the window: the dirty parts, nothing more.
    if (QWidget *top = window())
        QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
}

void CVelkView::InvalidateView()
{
    drawPending = true;
    update();
}

void CVelkView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Canvases keep their pictures, so only a request to redraw draws the page again; an
    // uncovered window just shows them.
    if (drawPending) {
        drawPending = false;
        OnDraw();
    }
}

void CVelkView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    OnActivateView();
}

void CVelkView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == viewState.continuous.testTimer && tick) {
        tick();
        return;
    }
    QWidget::timerEvent(event);
}

int CVelkView::PageForSections(std::uint8_t flags)
{
    switch (flags) {
    case 7:
    case 5: return PageInputOutput;
    case 6:
    case 4: return PageOutput;
    case 2: return PageStart;
    case 3:
    case 1: return PageInput;
    default: return PageNone;
    }
}

void CVelkView::OnInitialUpdate()
{
    ShowPageControls(viewState.displayPage, false);
    viewState.displayPage = PageForSections(viewState.record.sectionFlags);
    if (viewState.displayPage == PageStart)
        viewState.cursorIndex =
            CursorIndexFrom(static_cast<double>(viewState.record.startAlPeakTime) * 100.0);
    ShowPageControls(viewState.displayPage, true);
    drawPending = false;
    OnDraw();
    update();
}

unsigned CVelkView::MouseFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MouseLeft;
    if (buttons & Qt::RightButton)
        flags |= MouseRight;
    if (buttons & Qt::MiddleButton)
        flags |= MouseMiddle;
    if (buttons & ~(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))
        flags |= MouseOtherButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= MouseShift;
    if (modifiers & Qt::ControlModifier)
        flags |= MouseControl;
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        flags |= MouseAlt;
    return flags;
}

void CVelkView::OnMouseMove(unsigned flags, QPoint point)
{
    // Only a page that is drawn has a cursor to move; the readout knows which pages have one.
    const PageRow *row = FindPage(viewState.displayPage);
    if (!row || !row->draw)
        return;
    CursorDrag(areasOf(*row), PageContextOf(viewState), viewState.displayPage, flags, point.x(), point.y());
}

void CVelkView::OnLButtonDown(unsigned, QPoint point)
{
    const QRect strip = CursorClick(viewState.displayPage, viewState.cursorIndex, point.x());
    if (strip.isEmpty())
        return;
    // The repaint of the strip draws the whole page again, with the cursor at its new sample.
    drawPending = true;
    update(strip);
}

void CVelkView::mouseMoveEvent(QMouseEvent *event)
{
    OnMouseMove(MouseFlagsOf(event->buttons(), event->modifiers()), event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CVelkView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(MouseFlagsOf(event->buttons(), event->modifiers()), event->position().toPoint());
    QWidget::mousePressEvent(event);
}
