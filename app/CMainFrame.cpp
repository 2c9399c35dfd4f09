#include "app/CMainFrame.h"

#include "analysis/Calibration.h"
#include "analysis/ThdMethod.h"
#include "app/CAboutDlg.h"
#include "app/HelpPage.h"
#include "app/LanguageFile.h"
#include "app/LockKeys.h"
#include "app/Resources.h"
#include "app/ToolBarImages.h"
#include "batch/HistoryJudgement.h"
#include "control/CommandIds.h"
#include "control/ContinuousTesting.h"
#include "control/DocumentCommands.h"
#include "control/TestCommands.h"
#include "history/ui/HistoryWindow.h"
#include "limits/Verdict.h"
#include "limits/ui/LimitsDialog.h"
#include "limits/ui/VerdictStrip.h"
#include "link/LinkRunner.h"
#include "link/ui/PortDevicesDialog.h"
#include "link/ui/QtLinkUi.h"
#include "pages/ViewLayout.h"
#include "pages/ui/CVelkView.h"
#include "pages/ui/PreviousUnitMark.h"
#include "pages/ui/ViewCommands.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/PortNames.h"
#include "platform/PortOpenWatch.h"
#include "platform/SettingsStore.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"
#include "record/ui/DocumentUi.h"
#include "report/ui/ReportPrinting.h"
#include "station/ui/StationMode.h"
#include "trust/AuditTrail.h"
#include "trust/CalibrationDue.h"
#include "trust/EngineerAccess.h"
#include "trust/EngineerPassword.h"
#include "trust/GoldenUnit.h"
#include "trust/ProductionGate.h"
#include "trust/ui/EngineerPasswordDialog.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>
#include <algorithm>
#include <vector>

namespace {
// How often the tool bar and the lock-key panes follow state that changed outside a command.
constexpr int kIdleRefreshMs = 250;
// How often the warm-up looks whether a test has ended.
constexpr int kWarmUpWaitMs = 100;
// The product pane shows at most this much of the type, in at most this many characters.
constexpr int kProductPaneTypeWidth = 200;
constexpr int kProductPaneChars = 200;

// The verdict strip: across the view's right part, from just under the lowest control any page
// has there to just above the status bar, at most a line of text high. The left part is left to
// the input-start page's caption, which reaches lower.
constexpr int kStripLeft = 220;
constexpr int kStripRight = 790;
constexpr int kStripGap = 3;
constexpr int kStripMostHeight = 22;

QRect verdictStripPlace(const QSize &view)
{
    int top = 0;
    const auto lower = [&top](const QRect &r) {
        if (r.right() >= kStripLeft && r.left() < kStripRight)
            top = std::max(top, r.bottom() + 1);
    };
    for (const FormControlDef &d : FormControls())
        lower(d.rect);
    for (const CreatedControlDef &d : CreatedControls()) {
        lower(d.english.rect());
        lower(d.chinese.rect());
    }
    top += kStripGap;
    const int height = std::clamp(view.height() - kStripGap - top, 0, kStripMostHeight);
    return QRect(kStripLeft, top, kStripRight - kStripLeft, height);
}
} // namespace

CMainFrame::CMainFrame(QWidget *parent) : QMainWindow(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    move(0, 0);
    setWindowIcon(AppIcon());
    setAcceptDrops(true);

    buildMenus();
    buildToolBar();
    buildStatusBar();
    buildAccelerators();

    velkView = new CVelkView(this);
    setCentralWidget(velkView);
    previousMark = new PreviousUnitMark(
        velkView, [](const QSize &view) { return QRect(0, 0, view.width(), verdictStripPlace(view).top()); });

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("ProgressWindow"));
    progress->setProperty("controlId", kProgressWindowId);
    progress->setGeometry(QRect(QPoint(80, 530), QPoint(330, 550) - QPoint(1, 1)));
    progress->hide();
    // Transactions show their progress and prompts on this window.
    link = InstallLinkUi(velkView, statusBar(), progress);
    StartLinkThread();
    // F9 and the stop button can end continuous testing while a test talks to the mainframe.
    link->keepLive(QKeyCombination(Qt::Key_F9));
    if (QAction *stop = toolBarAction(Cmd::StopContinuous))
        link->keepLive(findChild<QToolBar *>()->widgetForAction(stop));
    connect(link, &QtLinkUi::closeRequested, this, [this] { closePending = true; });
    // During a test the tool bar offers what can be used meanwhile: the stop button only.
    connect(link, &QtLinkUi::transferStarted, this, [this] {
        refreshActions(toolActions, false);
        publishBenchState();
    });

    defineCommands();
    commandTable.setAfterCommand([this] {
        refreshCommandUi();
        refreshProductPane();
        updateTitle();
        followHeldState();
        publishBenchState();
        storeChangedSettings();
    });
    // The view has read the settings: they hold what it shows.
    storedSettings = StoredSettingsOf(velkView->state());

    idleTimer = new QTimer(this);
    connect(idleTimer, &QTimer::timeout, this, [this] {
        refreshActions(toolActions, false);
        refreshIndicators();
        refreshProductPane();
        // The port dialog may have moved the port off the simulator, or onto it.
        updateTitle();
        publishBenchState();
        storeChangedSettings();
    });
    idleTimer->start(kIdleRefreshMs);

    updateTitle();
    refreshCommandUi();
    refreshProductPane();
    // Seven days before the calibration is due, and after, the bench says so as it starts.
    if (const QString notice = ReadCalibrationDue(settings(), QDate::currentDate()).message();
        !notice.isEmpty())
        setMessagePaneText(notice);
}

CMainFrame::~CMainFrame()
{
    // The station's panel lives on the view and its rows go into the history: it goes first.
    stationMode.reset();
    recordPendingRows();
    // The last results go out before the bench says it is offline.
    live.reset();
}

bool CMainFrame::enterStationMode(bool remember)
{
    const bool entered = stationMode->enter(remember);
    refreshCommandUi();
    return entered;
}

void CMainFrame::buildMenus()
{
    // The table nests popups between Popup and End; the stack holds the open ones.
    std::vector<QMenu *> open;
    for (const MenuEntry &e : MainMenu()) {
        switch (e.kind) {
        case MenuKind::Popup: {
            QMenu *menu =
                open.empty() ? menuBar()->addMenu(MenuText(e.text)) : open.back()->addMenu(MenuText(e.text));
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::refreshCommandUi);
            open.push_back(menu);
            break;
        }
        case MenuKind::End: open.pop_back(); break;
        case MenuKind::Separator: open.back()->addSeparator(); break;
        case MenuKind::Item: {
            QAction *a = open.back()->addAction(MenuText(e.text));
            const int id = e.id;
            a->setData(id);
            const QString flyBy = FlyByText(PromptString(id));
            a->setStatusTip(flyBy);
            a->setWhatsThis(flyBy);
            connect(a, &QAction::triggered, this, [this, id] { commandTable.execute(id); });
            menuActions.emplace(id, a);
            break;
        }
        }
    }
}

void CMainFrame::buildAccelerators()
{
    for (const Accelerator &acc : Accelerators()) {
        auto *key = new QShortcut(QKeySequence(acc.key), this);
        key->setContext(Qt::WindowShortcut);
        const int id = acc.id;
        connect(key, &QShortcut::activated, this, [this, id] { commandTable.execute(id); });
    }
}

void CMainFrame::buildToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Orvalt"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(kButtonWidth, kButtonHeight));
    for (int id : ToolBarButtons()) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        const QString prompt = PromptString(id);
        QAction *a = bar->addAction(QIcon(QPixmap::fromImage(ToolBarImage(id))), ToolTipText(prompt));
        a->setData(id);
        a->setToolTip(ToolTipText(prompt));
        a->setStatusTip(FlyByText(prompt));
        a->setWhatsThis(FlyByText(prompt));
        connect(a, &QAction::triggered, this, [this, id] { commandTable.execute(id); });
        toolActions.emplace(id, a);
    }
}

void CMainFrame::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(false);
    // Pane 0 is the bar's own message, so prompts, option texts, the link's texts and the idle
    // text are all drawn at one place; it shows the idle text whenever nothing else is to be said.
    bar->showMessage(ReadyText());
    productPane = new QLabel(bar);
    productPane->setObjectName(QStringLiteral("ProductPane"));
    productPane->setFrameShape(QFrame::Panel);
    productPane->setFrameShadow(QFrame::Sunken);
    bar->addPermanentWidget(productPane);
    for (int i = 0; i < 3; ++i) {
        indicators[i] = new QLabel(bar);
        indicators[i]->setFrameShape(QFrame::Panel);
        indicators[i]->setFrameShadow(QFrame::Sunken);
        indicators[i]->setAlignment(Qt::AlignCenter);
        indicators[i]->setMinimumWidth(
            indicators[i]->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 8);
        bar->addPermanentWidget(indicators[i]);
    }
}

void CMainFrame::refreshIndicators()
{
    // Where the lock states cannot be read (or not yet) the panes stay blank rather than guess.
    const LockStates s = lockKeys && lockKeys->available() ? lockKeys->read() : LockStates{};
    const bool on[3] = {s.caps, s.num, s.scroll};
    for (int i = 0; i < 3; ++i) {
        const QString text = on[i] ? QString::fromLatin1(kIndicatorTexts[i]) : QString();
        if (indicators[i]->text() != text)
            indicators[i]->setText(text);
    }
}

void CMainFrame::defineCommands()
{
    CommandTable &t = commandTable;
    t.define(Cmd::AppAbout, [this] {
        CAboutDlg dlg(this);
        dlg.exec();
    });
    t.define(Cmd::AppExit, [this] { close(); });
    t.define(
        Cmd::LangChinese, [] { StoreLanguageChoice(0); }, {}, [] { return ReadLanguageChoice() == 0; });
    t.define(
        Cmd::LangEnglish, [] { StoreLanguageChoice(1); }, {}, [] { return ReadLanguageChoice() != 0; });
    const auto help = [this] {
        HelpDialog dlg(this);
        dlg.exec();
    };
    t.define(Cmd::Help, help);
    t.define(Cmd::HelpContentsA, help);
    t.define(Cmd::HelpContentsB, help);
    t.define(Cmd::ContextHelp, [] { QWhatsThis::enterWhatsThisMode(); });
    t.define(Cmd::PortDevices, [this] { EditPortDevices(this); });
    // The commands of the document, the view and the tests are defined by their own folders
    // below this line; until then they show disabled.
    documents =
        std::make_unique<DocumentSession>(this, doc, velkView->state().record, velkView->state().product);
    documents->controller().titleChanged = [this] {
        updateTitle();
        refreshCommandUi();
    };
    ResultsHistory::Options historyOptions;
    historyOptions.settings = ReadHistorySettings(settings());
    history = std::make_unique<ResultsHistory>(historyOptions);
    history->setNotices(this);
    if (const LiveSettings liveSettings = ReadLiveSettings(settings()); liveSettings.enabled) {
        LivePublisher::Options liveOptions;
        liveOptions.settings = liveSettings;
        // Said from the publisher's thread; shown by the window's, if the window is still there.
        liveOptions.notice = [this](const QString &text) {
            QMetaObject::invokeMethod(
                this, [this, text] { setMessagePaneText(text); }, Qt::QueuedConnection);
        };
        live = std::make_unique<LivePublisher>(liveOptions);
    }
    velkView->setTestCompletedHandler([this](SectionFlags section) {
        const ViewState &state = velkView->state();
        doc.setSectionSimulated(section, portDeviceSource(state.commPort) == PortSource::Simulator);
        // The results are kept now; the row is made and written once the window is idle.
        history->holdWriter();
        pendingRows.push_back(
            {section, state.record, state.product, state.commPort, QDateTime::currentDateTimeUtc()});
        releaseHistoryWhenIdle();
    });
    documents->controller().saved = [this](const QString &path) {
        recordPendingRows();
        history->documentSaved(path);
    };
    doc.modifiedChanged = [this](bool modified) { setWindowModified(modified); };
    documents->controller().statusNote = [this](const QString &text) { setMessagePaneText(text); };
    documents->controller().recordsReplaced = [this] {
        recordPendingRows();
        history->documentReplaced();
        markPreviousUnit(false);
        if (verdict)
            verdict->clear();
        // The verdict in the status bar belonged to the records that are gone.
        setMessagePaneText(ReadyText());
        velkView->OnInitialUpdate();
        refreshCommandUi();
        refreshProductPane();
        storeChangedSettings();
    };
    t.define(Cmd::ViewHistory, [this] { showHistoryWindow(); });
    StationMode::Hooks stationHooks;
    stationHooks.newDocument = [this] { documents->controller().startNewDocument(); };
    stationHooks.saveModified = [this] { return documents->controller().saveModified(); };
    stationHooks.history = [this]() -> ResultsHistory & { return resultsHistory(); };
    stationHooks.saved = [this](const QString &path) { documents->controller().saved(path); };
    stationHooks.titleChanged = [this] { documents->controller().titleChanged(); };
    stationHooks.refresh = [this] {
        refreshCommandUi();
        refreshProductPane();
    };
    stationMode =
        std::make_unique<StationMode>(this, velkView, velkView->testHost(), doc, std::move(stationHooks));
    t.define(
        Cmd::StationMode,
        [this] {
            if (stationMode->active())
                stationMode->leave(true);
            else
                stationMode->enter(true);
        },
        [this] { return TestCommandsEnabled(velkView->state()); }, [this] { return stationMode->active(); });
    // A new or opened document starts without a repetition that would measure into it.
    documents->controller().leavingDocument = [this] {
        OnStopContinuous(velkView->testHost());
        refreshCommandUi();
    };
    DefineDocumentCommands(t, documents->controller());
    t.define(Cmd::FileExport, [this] { documents->exportData(); });
    ReportPrinting::Hooks printHooks;
    printHooks.editProductRecord = [this] { documents->controller().editProductRecord(); };
    printHooks.askPdfPath = [this] { return documents->askPdfPath(); };
    printHooks.resultsSimulated = [this] { return doc.holdsSimulatedResults(); };
    printing = std::make_unique<ReportPrinting>(this, velkView->state(), std::move(printHooks));
    printing->defineCommands(t);
    DefineViewCommands(t, *velkView, [this](const QString &text) {
        setMessagePaneText(text);
        statusBar()->repaint();
    });
    velkView->setModifiedHandler([this] { doc.setModifiedFlag(true); });
    velkView->setVerdictHandler([this](const Verdict &v) {
        markPreviousUnit(false);
        verdictStrip()->showVerdict(v);
        // The test's page is on the screen already; the strip and the pane follow with the next
        // paint, which comes as soon as the command has ended.
        statusBar()->showMessage(VerdictStatusText(v));
    });
    t.define(
        Cmd::AcceptanceLimits, [this] { EditAcceptanceLimits(this, velkView->state().product.type); },
        [this] { return velkView->state().continuous.testTimer == 0; });
    // A close asked during a test is carried out, with its save question, once the test is over.
    velkView->setTestEndedHandler([this] {
        // A test of the repeat timer ends outside any command.
        followHeldState();
        if (!closePending)
            return;
        closePending = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    canClose = [this] { return documents->controller().saveModified(); };

    access = std::make_unique<EngineerAccess>(engineerPassword());
    t.define(
        Cmd::EngineerLock, [this] { access->lock(); }, [] { return engineerPassword().isSet(); });
    // What changes how a ballast is judged or measured is the engineer's, and goes into the trail.
    const auto asEngineer = [this] {
        return RequireEngineer(this, *access, [this] {
            history->recordAudit(MakeAuditEvent(access->roleName(), QStringLiteral("password"), QString(),
                                                QString(),
                                                QStringLiteral("wrong engineer password refused")));
        });
    };
    t.guard(Cmd::PortDevices, asEngineer);
    t.guard(
        Cmd::AcceptanceLimits,
        [this, asEngineer] {
            limitsStore().refresh();
            limitsBefore = limitsStore().sha256();
            return asEngineer();
        },
        [this] {
            limitsStore().refresh();
            if (limitsStore().sha256() != limitsBefore)
                history->recordAudit(MakeAuditEvent(access->roleName(), QStringLiteral("limits"),
                                                    limitsBefore, limitsStore().sha256(),
                                                    QStringLiteral("acceptance limits saved")));
        });
    for (int id : {Cmd::WideBand, Cmd::ShowMAW, Cmd::ThdIec, Cmd::ThdCsa}) {
        t.guard(
            id,
            [this, asEngineer] {
                optionsBefore = resultOptionsText();
                return asEngineer();
            },
            [this] {
                const QString now = resultOptionsText();
                if (now != optionsBefore)
                    history->recordAudit(MakeAuditEvent(access->roleName(), QStringLiteral("setting"),
                                                        SettingSha256(optionsBefore), SettingSha256(now),
                                                        optionsBefore + QStringLiteral(" -> ") + now));
            });
    }
    t.define(
        Cmd::MakeGolden,
        [this] {
            const ViewState &state = velkView->state();
            const std::uint8_t sections =
                state.record.sectionFlags & (SectionInput | SectionStart | SectionOutput);
            GoldenReference made;
            QString reason;
            if (!goldenStore().makeGolden(state.product.type, state.record, sections, &made, &reason)) {
                showMessage(tx("The golden reference was not made: %1", "标准样品未设定：%1").arg(reason),
                            QString(), MsgIcon::Error, MsgButtons::Ok);
                return;
            }
            history->recordAudit(
                MakeAuditEvent(access->roleName(), QStringLiteral("golden"), QString(), made.uid,
                               made.productType + QStringLiteral(": golden reference made")));
        },
        [this] {
            const ViewState &state = velkView->state();
            return state.continuous.testTimer == 0 && !state.product.type.trimmed().isEmpty() &&
                   (state.record.sectionFlags & (SectionInput | SectionStart | SectionOutput)) != 0;
        });
    t.guard(Cmd::MakeGolden, asEngineer);
    qApp->installEventFilter(this);
    AuditCalibrationFiles(*history, settings(), g_appDir);
    velkView->setRefusalHandler([this] {
        // A calibration file changed behind the program's back is recorded before a test uses it.
        AuditCalibrationFiles(*history, settings(), g_appDir);
        return ProductionRefusal(settings(), QDate::currentDate(), velkView->state().product.type);
    });
}

QString CMainFrame::resultOptionsText() const
{
    const ViewState &state = velkView->state();
    return QStringLiteral("wideBand=%1 showMAW=%2 thd=%3")
        .arg(state.wideBand)
        .arg(state.showMAW)
        .arg(thdMethod);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Only the user's own input keeps the engineer's unlock alive.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        if (access)
            access->activity();
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::releaseHistoryWhenIdle()
{
    // When the window next waits for events, the test's page and the rest of the command's screen
    // work are done (for a step of a combined test, the next step is waiting for the line); a
    // window kept busy lets the writer go a tenth of a second later all the same.
    if (!historyRelease) {
        historyRelease = new QTimer(this);
        historyRelease->setSingleShot(true);
        historyRelease->setInterval(100);
        connect(historyRelease, &QTimer::timeout, this, &CMainFrame::letHistoryGo);
    }
    historyRelease->start();
    connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, historyRelease,
        [this] {
            historyRelease->stop();
            letHistoryGo();
        },
        Qt::SingleShotConnection);
}

void CMainFrame::letHistoryGo()
{
    recordPendingRows();
    history->releaseWriter();
}

void CMainFrame::recordPendingRows()
{
    // Taken out first: judging a test may read the limits file, and nothing must run twice.
    std::vector<PendingRow> rows;
    rows.swap(pendingRows);
    for (const PendingRow &r : rows) {
        const Verdict v = JudgeTest(r.record, r.product.type, r.section);
        HistoryJudgement judgement = HistoryJudgementOf(v);
        MarkTrust(&judgement, settings(), r.product.type, r.completedAt.toLocalTime().date());
        const QString uid =
            history->recordTest(r.section, r.record, r.product, r.port, judgement, r.completedAt);
        if (live) {
            LiveTest test = MakeLiveTest(r.section, r.record, r.product, r.port, v, uid, r.completedAt);
            // A station's unit goes out under the code it was scanned with, as its history row.
            test.serial = history->currentUnitSerial();
            live->publishTest(test);
        }
    }
}

void CMainFrame::publishBenchState()
{
    if (!live)
        return;
    // Between units a station's bench waits for the next scan, which the line's controller sees.
    const BenchState state = BenchStateOf(velkView->state());
    live->setState(state == BenchState::Idle && stationMode && stationMode->active() ? BenchState::Station
                                                                                     : state);
}

void CMainFrame::refreshActions(const std::multimap<int, QAction *> &actions, bool withChecks)
{
    for (const auto &[id, a] : actions) {
        a->setEnabled(commandTable.isEnabled(id));
        if (!withChecks)
            continue;
        // Only a checked item is checkable, so an unchecked one shows no empty check box.
        const bool checked = commandTable.isChecked(id);
        a->setCheckable(checked);
        a->setChecked(checked);
    }
}

void CMainFrame::refreshCommandUi()
{
    refreshActions(menuActions, true);
    refreshActions(toolActions, true);
}

QAction *CMainFrame::menuAction(int id) const
{
    auto it = menuActions.find(id);
    return it == menuActions.end() ? nullptr : it->second;
}

QAction *CMainFrame::toolBarAction(int id) const
{
    auto it = toolActions.find(id);
    return it == toolActions.end() ? nullptr : it->second;
}

void CMainFrame::setMessagePaneText(const QString &text)
{
    statusBar()->showMessage(text);
    statusBar()->repaint();
}

QString CMainFrame::messagePaneText() const
{
    return const_cast<CMainFrame *>(this)->statusBar()->currentMessage();
}

void CMainFrame::refreshProductPane()
{
    const ProductRecord &p = velkView->state().product;
    if (productShown && shownNumber == p.number && shownType == p.type)
        return;
    productShown = true;
    shownNumber = p.number;
    shownType = p.type;
    const QString number = tx("Number: %1", "编号：%1").arg(p.number);
    if (p.type.isEmpty()) {
        productPane->setText(number);
        productPane->setToolTip(QString());
        return;
    }
    // A long type is cut with an ellipsis so that the message pane keeps its room.
    const QString shortType = productPane->fontMetrics().elidedText(p.type.left(kProductPaneChars),
                                                                    Qt::ElideRight, kProductPaneTypeWidth);
    const QString pattern = tx("Type: %1  %2", "型号：%1  %2");
    productPane->setText(pattern.arg(shortType, number));
    productPane->setToolTip(shortType == p.type ? QString()
                                                : pattern.arg(p.type.left(kProductPaneChars), number));
}

void CMainFrame::showReady()
{
    // Held, the idle text would say that all is well: the pane keeps saying what holds it.
    setMessagePaneText(held ? heldText : ReadyText());
}

void CMainFrame::followHeldState()
{
    const bool wasHeld = held;
    held = ContinuousHeld(velkView->state());
    if (held) {
        if (!wasHeld)
            markPreviousUnit(true);
        // Also after a test that failed while held: the link's texts have had the pane meanwhile.
        heldText = HeldStatusText(velkView->state().continuous);
        if (messagePaneText() != heldText)
            setMessagePaneText(heldText);
    } else if (wasHeld && messagePaneText() == heldText) {
        // F9, or a failure that ended the repetition; a test that went on has put its verdict there.
        showReady();
    }
}

void CMainFrame::markPreviousUnit(bool previous)
{
    // A strip not made yet shows no verdict that could be the unit before's.
    if (verdict || previous)
        verdictStrip()->setPrevious(previous);
    // Only over results: an empty page has nothing to mistake.
    const bool shown = previous && velkView->state().record.sectionFlags != 0;
    if (shown == previousMark->isVisible())
        return;
    previousMark->setVisible(shown);
    if (shown) {
        previousMark->raise();
        verdictStrip()->raise();
    }
}

void CMainFrame::showHistoryNotice(const QString &text)
{
    setMessagePaneText(text);
}

void CMainFrame::showHistoryAlarm(const QString &text)
{
    if (!historyAlarmLabel) {
        if (text.isEmpty())
            return;
        historyAlarmLabel = new QLabel(velkView);
        historyAlarmLabel->setObjectName(QStringLiteral("HistoryAlarm"));
        historyAlarmLabel->setWordWrap(true);
        historyAlarmLabel->setMargin(4);
        historyAlarmLabel->setStyleSheet(
            QStringLiteral("QLabel { background: #ffd24d; color: #000000; border: 2px solid #c00000; }"));
    }
    if (text.isEmpty()) {
        historyAlarmLabel->hide();
        historyAlarmLabel->clear();
        return;
    }
    historyAlarmLabel->setText(text);
    // As wide as the page and as tall as its text needs, at the page's foot, so that it is read
    // whole whatever the language and stays clear of the status bar that verdicts write into.
    const int width = velkView->width();
    const int height = std::min(historyAlarmLabel->heightForWidth(width), velkView->height());
    historyAlarmLabel->setGeometry(0, velkView->height() - height, width, height);
    historyAlarmLabel->show();
    historyAlarmLabel->raise();
}

void CMainFrame::showHistoryWindow()
{
    if (historyView) {
        historyView->find();
    } else {
        historyView = new HistoryWindow(
            history->settings(),
            [this](const QString &path) {
                // The program's own open, with its save question and its checks of the file.
                const bool opened = openDocumentFile(path);
                if (opened) {
                    raise();
                    activateWindow();
                }
                return opened;
            },
            this);
        historyView->setAttribute(Qt::WA_DeleteOnClose);
    }
    historyView->show();
    historyView->raise();
    historyView->activateWindow();
}

void CMainFrame::updateTitle()
{
    // While the port tests on the simulated mainframe, no result on the screen is a unit's. "[*]" is
    // where the toolkit shows the modified mark.
    const bool simulator = portDeviceSource(velkView->state().commPort) == PortSource::Simulator;
    const QString title = doc.displayTitle() + QStringLiteral("[*] - Orvalt") +
                          (simulator ? tx(" - SIMULATED mainframe", " - 模拟主机") : QString());
    if (windowTitle() != title)
        setWindowTitle(title);
    setWindowModified(doc.isModified());
}

bool CMainFrame::newDocument()
{
    documents->controller().startNewDocument();
    return true;
}

bool CMainFrame::openDocumentFile(const QString &path)
{
    return documents->controller().openDocumentFile(path);
}

DocumentController &CMainFrame::documentController()
{
    return documents->controller();
}

void CMainFrame::storeChangedSettings()
{
    WriteChangedSettings(velkView->state(), storedSettings);
}

void CMainFrame::endBySignal()
{
    if (endingBySignal)
        return;
    endingBySignal = true;
    // What must outlast the program is on the disk first, whatever the close below meets.
    OnStopContinuous(velkView->testHost());
    documents->controller().keepRecoveryCopy();
    storeChangedSettings();
    if (velkView->state().testRunning) {
        // The test's link operation ends as its Cancel ends it; its end closes the window.
        closePending = true;
        if (link)
            link->requestCancel();
        return;
    }
    close();
    // Every event loop ends, those of open boxes and dialogs too: their callers take them as
    // cancelled.
    QCoreApplication::exit(0);
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (endingBySignal && !velkView->state().testRunning) {
        OnStopContinuous(velkView->testHost());
        // A test that ended meanwhile changed the document again.
        documents->controller().keepRecoveryCopy();
        storeChangedSettings();
        event->accept();
        QCoreApplication::exit(0);
        return;
    }
    if (velkView->state().testRunning) {
        closePending = true;
        event->ignore();
        return;
    }
    // No tick may start a test under the save question, nor after the answer.
    OnStopContinuous(velkView->testHost());
    refreshCommandUi();
    if (canClose && !canClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *event)
{
    // Like the desktop's own drop handling, only the first of several files is opened.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            activateWindow();
            openDocumentFile(url.toLocalFile());
            return;
        }
    }
}

bool CMainFrame::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        // A fly-by prompt ends with the idle text, not with whatever the pane said before it.
        if (static_cast<QStatusTipEvent *>(event)->tip().isEmpty()) {
            showReady();
            return true;
        }
        break;
    case QEvent::Paint:
        // The window is on the screen once this paint is flushed: the warm-up comes after it.
        if (warmUpNext < 0) {
            warmUpNext = 0;
            QTimer::singleShot(0, this, &CMainFrame::warmUpStep);
        }
        break;
    case QEvent::EnterWhatsThisMode: setMessagePaneText(PromptString(Cmd::ContextHelp)); break;
    case QEvent::LeaveWhatsThisMode: showReady(); break;
    default: break;
    }
    return QMainWindow::event(event);
}

void CMainFrame::warmUpStep()
{
    // A test lets the event loop run while it talks to the mainframe; the rest waits for its end.
    if (velkView->state().testRunning) {
        QTimer::singleShot(kWarmUpWaitMs, this, &CMainFrame::warmUpStep);
        return;
    }
    const int step = warmUpNext++;
    if (step == 0) {
        // The lock key panes read the keyboard through a second connection to the display.
        lockKeys = std::make_unique<LockKeyReader>();
        refreshIndicators();
        // The first test finds out at once whether another program holds its line, and finds
        // the calibration files read.
        PortOpenWatch::instance().lookAhead(portDevicePath(velkView->state().commPort));
        PreloadCalibrationFiles();
    }
    if (step == 0 || velkView->WarmUpStep(step - 1)) {
        QTimer::singleShot(0, this, &CMainFrame::warmUpStep);
        return;
    }
    // A verdict on the screen has had its first show.
    if (!verdictStrip()->isVisible())
        verdict->warmUp();
    // The cursors a test and its prompts set: each is made once, when first set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QApplication::restoreOverrideCursor();
    QApplication::restoreOverrideCursor();
    if (!progress->isVisible()) {
        progress->show();
        QImage scratch(progress->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        progress->render(&scratch);
        progress->hide();
    }
}

VerdictStrip *CMainFrame::verdictStrip()
{
    // Hidden until the first verdict, the strip is made after the window is up.
    if (!verdict)
        verdict = new VerdictStrip(velkView, verdictStripPlace);
    return verdict;
}

QMenu *CMainFrame::createPopupMenu()
{
    // The tool bar and the status bar cannot be hidden, so there is nothing to offer.
    return nullptr;
}

void CMainFrame::changeEvent(QEvent *event)
{
    // The window keeps its size: a request to maximize or fill the screen is turned back.
    if (event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        resize(kWidth, kHeight);
    }
    QMainWindow::changeEvent(event);
}
