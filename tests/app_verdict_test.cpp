/*
 * Runs the windowed program against a simulated instrument and checks how the judgement of a test
 * reaches the operator. A Bench wires the simulator, a temporary limits store and a recording
 * message sink into process-wide hooks, then starts the application on them. The tests issue
 * commands through the frame's command table, or hand a ready-made verdict to the strip, and read
 * back the strip, the status bar pane, the recorded boxes and the history. Since the hooks are
 * global, two benches must not live at once, and what a bench installs has to be in place before
 * InitInstance and be taken out again afterwards.
 */
#include "analysis/InputAnalyzer.h"
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "limits/LimitsStore.h"
#include "limits/Verdict.h"
#include "limits/ui/LimitsDialog.h"
#include "limits/ui/VerdictStrip.h"
#include "pages/PageTable.h"
#include "pages/ui/CVelkView.h"
#include "platform/Language.h"
#include "platform/PortNames.h"
#include "platform/TermiosSerialPort.h"
#include "sim/PtyServer.h"
#include "tests/support/HistoryBackend.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// The program against the simulated mainframe on a pseudo-terminal, with a limits file of its own.
struct Bench {
    // The hooks come first and InitInstance last, so the program meets the simulator, the limits
    // store and the language from its first step. Fatal gtest assertions cannot be used in a
    // constructor, so the outcomes are kept in started and ok for the tests to assert.
    explicit Bench(BallastKind ballast, int english)
    {
        g_english = english;
        if (english) {
            EXPECT_TRUE(translator.load(testsupport::binDir() + "Orvalt_En.qm"));
            QCoreApplication::installTranslator(&translator);
        }
        setLimitsStore(&limits);
        SimOptions options;
        options.paced = false;
        options.scenario.ballast = ballast;
        server = std::make_unique<PtyServer>(options);
        started = server->start();
        // The program goes on opening COM1 by name and is led to the simulator's terminal. The
        // path is taken after start(), when the server has its terminal.
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server->slavePath()));
        setSerialPortFactory([] { return std::make_unique<TermiosSerialPort>(1.0); });
        // The smoothing belongs to the process and not to a bench, so values from an earlier bench
        // could otherwise blend into this one's readings.
        ResetSmoothing();
        app = std::make_unique<CVelkApp>(testsupport::binDir() + "orvalt");
        // The English run passes a German locale, so English texts are expected under a locale
        // that is neither English nor Chinese.
        ok = app->InitInstance({}, english ? QLocale::German : QLocale::Chinese, &store);
    }
    // ExitInstance runs while the stores and the port hooks still stand. The body finishes before
    // any member is destroyed, so the global pointer to limits is cleared before limits itself
    // goes.
    ~Bench()
    {
        app->ExitInstance(0);
        setSerialPortFactory(nullptr);
        clearPortOverrides();
        setLimitsStore(nullptr);
        QCoreApplication::removeTranslator(&translator);
        g_english = 0;
    }
    // Valid only once InitInstance has made the main frame, which is why the tests assert ok
    // before they reach for the frame, the view or the strip.
    CMainFrame &frame() { return *app->mainFrame(); }
    CVelkView &view() { return frame().view(); }
    VerdictStrip &strip() { return *frame().verdictStrip(); }

    // Declaration order matters here. The path of limits comes from dir, and scoped takes the
    // address of sink, so each must follow the member it uses. Members are destroyed in reverse,
    // so app goes before the server it talks to, and dir, with the files in it, goes last.
    QTemporaryDir dir;
    LimitsStore limits{dir.filePath("Orvalt-limits.json")};
    QTranslator translator;
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CVelkApp> app;
    bool started = false;
    bool ok = false;
};

// The voltage band is 220 V plus or minus 10 %: 198 to 242. The power factor has a lower bound
// only: the healthy ballast's 0.98 clears 0.9, the poor one's 0.60 does not.
LimitProfiles t8Limits()
{
    LimitProfiles set;
    LimitProfile t8;
    t8.type = QStringLiteral("T8-36W");
    t8.limit(LimitQuantity::PowerFactor).min = 0.9;
    t8.limit(LimitQuantity::InputVoltage) = Limit{198.0, 242.0};
    set.profiles.push_back(t8);
    return set;
}

TEST(VerdictOnScreen, F3ShowsPassOrFailInTheStripAndTheStatusBar)
{
    for (int english : {0, 1}) {
        SCOPED_TRACE(english);
        for (BallastKind ballast : {BallastKind::Healthy, BallastKind::Poor}) {
            Bench bench(ballast, english);
            ASSERT_TRUE(bench.started);
            ASSERT_TRUE(bench.ok);
            QString reason;
            // Saved when the program is already running, so the test also relies on new limits
            // taking effect without a restart.
            ASSERT_TRUE(bench.limits.save(t8Limits(), &reason)) << reason.toStdString();
            bench.view().state().product.type = QStringLiteral("T8-36W");
            bench.frame().show();
            EXPECT_FALSE(bench.strip().isVisible()); // nothing judged yet

            // The command returns when the measurement is over, so the lines below can read its
            // results without waiting.
            ASSERT_TRUE(bench.frame().commands().execute(Cmd::TestInput));
            EXPECT_TRUE(bench.sink.boxes.empty());
            ASSERT_TRUE(bench.strip().isVisible());
            const QString pane = bench.frame().messagePaneText();
            const QString badge = bench.strip().badge()->text();
            if (ballast == BallastKind::Healthy) {
                EXPECT_EQ(badge, english ? QString("PASS") : QString::fromUtf8("合格"));
                EXPECT_EQ(pane, english ? QString("PASS (T8-36W)") : QString::fromUtf8("合格（T8-36W）"));
                EXPECT_TRUE(bench.strip().badge()->styleSheet().contains("#008000"));
            } else {
                // The rectifier without correction: its power factor first, then its harmonics.
                EXPECT_EQ(badge, english ? QString("FAIL") : QString::fromUtf8("不合格"));
                // The harmonic is judged although t8Limits() sets no limit for it. The expected
                // text stops after "H3 90." because the decimals of the simulated reading are not
                // fixed here.
                EXPECT_TRUE(
                    pane.startsWith(english ? QString("FAIL (T8-36W): PF 0.60 < 0.90; H3 90.")
                                            : QString::fromUtf8("不合格（T8-36W）：PF 0.60 < 0.90；H3 90.")))
                    << pane.toStdString();
                EXPECT_TRUE(bench.strip().badge()->styleSheet().contains("#d00000"));
                // The tool tip also carries items further down the list. The blank after H11 keeps
                // a longer number from matching.
                EXPECT_TRUE(bench.strip().toolTip().contains("H11 "))
                    << bench.strip().toolTip().toStdString();
            }
            // The record holds what was measured, whatever the verdict.
            const TestRecord &r = bench.view().state().record;
            // The accepted range, 215 to 225 V, lies well inside the 198 to 242 V of the limits,
            // so the voltage never causes the failure.
            EXPECT_NEAR(r.Vrms, 220.0f, 5.0f);
            EXPECT_EQ(r.sectionFlags, SectionInput);
            EXPECT_TRUE(bench.frame().grab().save(
                testsupport::outputDir() +
                QStringLiteral("verdict_%1_%2.png")
                    .arg(ballast == BallastKind::Healthy ? "pass" : "fail", english ? "en" : "zh")));

            // The measured document shows its modified mark in the title.
            EXPECT_TRUE(testsupport::shownTitle(bench.frame()).contains("* - Orvalt"))
                << testsupport::shownTitle(bench.frame()).toStdString();

            // A new document leaves the last product's verdict behind, in the strip and the
            // status bar.
            bench.sink.answers = {MsgResult::No};
            // The measured record is unsaved, so a new document asks first. The queued No drops
            // the record and lets the call succeed.
            ASSERT_TRUE(bench.frame().newDocument());
            EXPECT_FALSE(bench.strip().isVisible());
            EXPECT_EQ(bench.frame().messagePaneText(),
                      english ? QString("Ready") : QString::fromUtf8("就绪"));
            EXPECT_FALSE(testsupport::shownTitle(bench.frame()).contains("*"));
        }
    }
}

TEST(VerdictOnScreen, ADamagedLimitsFileJudgesNoUnit)
{
    // The line's limits with one trailing comma: the unit (power factor 0.98) would fail them, and
    // must not pass by the built-in default instead.
    const QByteArray damaged = "{\n  \"profiles\": [\n    {\"type\": \"T8-36W\", \"limits\": {\"PF\": "
                               "{\"min\": 0.99}}},\n  ]\n}\n";
    for (int english : {0, 1}) {
        SCOPED_TRACE(english);
        // The window's history in a folder of this run's own.
        QTemporaryDir data;
        // Set before the bench is built, so that the program finds this folder when it sets up its
        // history.
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        Bench bench(BallastKind::Healthy, english);
        ASSERT_TRUE(bench.started);
        ASSERT_TRUE(bench.ok);
        // Written straight to the store's path, since save() would produce a well-formed file.
        ASSERT_TRUE(testsupport::writeFile(bench.limits.path(), damaged));
        bench.view().state().product.type = QStringLiteral("T8-36W");
        bench.frame().show();

        // The box count must be 1 after the first round and still 1 after the second, while strip
        // and pane are checked in both.
        for (int test = 0; test < 2; ++test) {
            ASSERT_TRUE(bench.frame().commands().execute(Cmd::TestInput));
            // The box says it once; the strip and the status bar at every test.
            ASSERT_EQ(bench.sink.boxes.size(), 1u);
            EXPECT_TRUE(
                bench.sink.boxes[0].text.contains(english ? "NOT JUDGED" : QString::fromUtf8("未判定")));
            ASSERT_TRUE(bench.strip().isVisible());
            EXPECT_EQ(bench.strip().badge()->text(),
                      english ? QString("NOT JUDGED") : QString::fromUtf8("未判定"));
            EXPECT_TRUE(bench.strip().badge()->styleSheet().contains("#ffb000"));
            EXPECT_TRUE(bench.strip().details()->text().contains(
                english ? "line 4, column 4" : QString::fromUtf8("第 4 行第 4 列")));
            const QString pane = bench.frame().messagePaneText();
            EXPECT_TRUE(pane.startsWith(
                english ? QString("NOT JUDGED: the limits file cannot be used: line 4, column 4: ")
                        : QString::fromUtf8("未判定: 限值文件无法使用：第 4 行第 4 列：")))
                << pane.toStdString();
        }
        EXPECT_TRUE(
            bench.frame().grab().save(testsupport::outputDir() +
                                      QStringLiteral("verdict_notjudged_%1.png").arg(english ? "en" : "zh")));
        // The history keeps the one text of every language.
        ResultsHistory &history = bench.frame().resultsHistory();
        // Rows are written in the background, so they may be queried only once the history is
        // idle.
        ASSERT_TRUE(history.waitUntilIdle(20000));
        HistoryBackend probe;
        probe.settings = history.settings();
        const auto rows = probe.rows(QStringLiteral("SELECT verdict FROM results ORDER BY recorded_at"));
        ASSERT_EQ(rows.size(), 2u);
        for (const QVariantList &row : rows)
            EXPECT_TRUE(row[0].toString().startsWith(
                "NOT JUDGED: the limits file cannot be used: line 4, column 4: "))
                << row[0].toString().toStdString();

        // Mended, the unit is judged by its type's limits again.
        ASSERT_TRUE(
            testsupport::writeFile(bench.limits.path(), QByteArray(damaged).replace("}},\n", "}}\n")));
        // The replacement removes just the stray comma and keeps the minimum of 0.99, so a
        // measured 0.98 now fails. No restart lies between, so the file must be read anew.
        ASSERT_TRUE(bench.frame().commands().execute(Cmd::TestInput));
        EXPECT_EQ(bench.strip().badge()->text(), english ? QString("FAIL") : QString::fromUtf8("不合格"));
        EXPECT_TRUE(bench.frame().messagePaneText().contains("PF 0.98 < 0.99"))
            << bench.frame().messagePaneText().toStdString();
        qunsetenv("XDG_DATA_HOME");
    }
}

TEST(VerdictOnScreen, TheStripCoversNoControlOfAnyPage)
{
    for (int english : {0, 1}) {
        SCOPED_TRACE(english);
        Bench bench(BallastKind::Healthy, english);
        ASSERT_TRUE(bench.ok);
        bench.frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.frame()));
        Verdict v;
        v.outcome = VerdictOutcome::Fail;
        // Odd harmonics 3 to 39 make 19 failures, far more than one line holds. Each is a reading
        // of 20.0 against an upper limit of 3.0 with one decimal, as in "H39 20.0 % > 3.0 %".
        for (int n = 3; n <= 39; n += 2)
            v.failures.push_back(MakeVerdictItem(QStringLiteral("H%1").arg(n), 20.0, 3.0, true, " %", 1));
        bench.strip().showVerdict(v);
        CVelkView &view = bench.view();
        const QRect strip = bench.strip().geometry();
        // Inside the view, a line of text high, and clear of every control any page shows.
        EXPECT_TRUE(view.rect().contains(strip)) << strip.bottom() << " " << view.height();
        EXPECT_GE(strip.height(), bench.strip().fontMetrics().height());
        EXPECT_GE(strip.width(), 500);
        bench.view().state().record.sectionFlags = SectionInput | SectionOutput | SectionStart;
        for (const PageRow &row : PageTable()) {
            SCOPED_TRACE(row.page);
            view.SwitchToPage(row.page);
            // Drawn directly, so the page's controls are up to date without waiting for a repaint.
            view.OnDraw();
            int shown = 0;
            for (const ViewControl &c : view.controls()) {
                if (!c.widget->isVisible())
                    continue;
                ++shown;
                EXPECT_FALSE(c.widget->geometry().intersects(strip)) << c.id;
            }
            // Guards the loop above: a page with no visible control would pass the overlap check
            // without testing anything.
            EXPECT_GT(shown, 0);
            EXPECT_TRUE(bench.strip().isVisible());
            EXPECT_TRUE(bench.frame().grab().save(
                testsupport::outputDir() +
                QStringLiteral("verdict_page%1_%2.png").arg(row.page).arg(english ? "en" : "zh")));
        }
        // Too many items for the strip: cut with an ellipsis, all of them in the tool tip.
        EXPECT_TRUE(bench.strip().details()->text().endsWith(QChar(0x2026)));
        EXPECT_TRUE(bench.strip().toolTip().contains("H39 20.0 % > 3.0 %"));
    }
}

TEST(VerdictOnScreen, TheEditMenuOpensTheLimitsWhileNoRepeatTimerRuns)
{
    Bench bench(BallastKind::Healthy, 0);
    ASSERT_TRUE(bench.ok);
    QString reason;
    ASSERT_TRUE(bench.limits.save(t8Limits(), &reason));
    // Written in lower case on purpose: the dialog must still open on the profile "T8-36W".
    bench.view().state().product.type = QStringLiteral("t8-36w");
    CommandTable &commands = bench.frame().commands();
    EXPECT_TRUE(commands.isEnabled(Cmd::AcceptanceLimits));
    // Any value but 0 stands for a running timer, so 7 has no meaning of its own.
    bench.view().state().continuous.testTimer = 7;
    EXPECT_FALSE(commands.isEnabled(Cmd::AcceptanceLimits));
    bench.view().state().continuous.testTimer = 0;

    bool shown = false;
    // Queued before the command, because execute() does not return while the modal dialog is open;
    // the dialog's own event loop runs this. If no limits dialog is up, shown stays false and the
    // check after the command fails.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<LimitsDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        // It opens on the profile that judges the current product.
        EXPECT_EQ(dialog->profileList()->currentText(), QStringLiteral("T8-36W"));
        dialog->minEdit(LimitQuantity::PowerFactor)->setText("0.99");
        dialog->accept();
    });
    ASSERT_TRUE(commands.execute(Cmd::AcceptanceLimits));
    EXPECT_TRUE(shown);
    EXPECT_EQ(bench.limits.profiles().profiles.at(0).limit(LimitQuantity::PowerFactor).min, 0.99);
}

} // namespace
