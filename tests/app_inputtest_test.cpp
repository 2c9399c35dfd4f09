/*
 * Runs the input test command through the real application, down to a fake serial line, and checks
 * the record, the window and the saved settings that come out. The earlier tests use a bench with
 * a simulated mainframe that either answers or stays silent. The later ones install
 * ScriptedMainframe as the serial port factory; it hands out one prepared sample frame per
 * request, so the expected power can be worked out by hand. The factory is set through a free
 * function and not through the app, so the script must be in place before a command opens the
 * port.
 */
#include "analysis/InputAnalyzer.h"
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "limits/Verdict.h"
#include "limits/ui/VerdictStrip.h"
#include "pages/ui/CVelkView.h"
#include "platform/MessageSink.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "platform/TermiosSerialPort.h"
#include "sim/FrameSynth.h"
#include "sim/PtyServer.h"
#include "tests/app_fixture.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/support/TestSupport.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Bench = appfixture::SimulatedBench;

TEST(InputTestEndToEnd, F3AgainstTheSimulatedMainframeShowsTheInputPage)
{
    for (int english : {0, 1}) {
        Bench bench(SimFault::None, english);
        ASSERT_TRUE(bench.started);
        ASSERT_TRUE(bench.ok);
        bench.frame().show();
        EXPECT_TRUE(bench.frame().commands().execute(Cmd::TestInput));
        // The streamed front() is evaluated only when the check fails, that is when a box exists,
        // so an empty list is never read.
        EXPECT_TRUE(bench.sink.boxes.empty()) << bench.sink.boxes.front().text.toStdString();

        const TestRecord &r = bench.view().state().record;
        EXPECT_EQ(r.sectionFlags, SectionInput);
        EXPECT_NEAR(r.Vrms, 220.0f, 5.0f);
        EXPECT_NEAR(r.Freq, 50.0f, 0.2f);
        EXPECT_NEAR(r.Power / (r.Vrms * r.Arms), 0.98f, 0.02f);
        EXPECT_EQ(bench.view().state().displayPage, PageInput);
        EXPECT_TRUE(bench.frame().document().isModified());
        // The healthy simulated ballast passes the default profile's harmonic check.
        EXPECT_EQ(bench.frame().messagePaneText(),
                  english ? QString("PASS (default limits)") : QString::fromUtf8("合格（默认限值）"));
        ASSERT_TRUE(bench.frame().verdictStrip()->isVisible());
        EXPECT_EQ(bench.frame().verdictStrip()->badge()->text(),
                  english ? QString("PASS") : QString::fromUtf8("合格"));
        // The page choice of a later open and the Ctrl+M rule follow the new section.
        EXPECT_TRUE(bench.frame().commands().isEnabled(Cmd::ProductRecord));
        EXPECT_TRUE(bench.frame().commands().isEnabled(Cmd::ViewInput));

        // A picture of the window to look at.
        const QImage shot = bench.frame().grab().toImage();
        EXPECT_TRUE(
            shot.save(testsupport::outputDir() + (english ? "f3_window_en.png" : "f3_window_zh.png")));
    }
}

TEST(InputTestEndToEnd, SilentMainframeShowsItsBoxAndChangesNothing)
{
    Bench bench(SimFault::NoAnswer);
    ASSERT_TRUE(bench.started);
    ASSERT_TRUE(bench.ok);
    // Set by hand so that the zero expected at the end shows that a failed test clears the flag,
    // while the record, page and document stay as they were.
    bench.view().state().continuous.continuousActive = 1;
    const float vrms = bench.view().state().record.Vrms;
    EXPECT_TRUE(bench.frame().commands().execute(Cmd::TestInput));
    ASSERT_EQ(bench.sink.boxes.size(), 1u);
    EXPECT_EQ(bench.sink.boxes[0].text, QString::fromUtf8("主机未连通!请检查通讯口、通讯线和主机电源."));
    EXPECT_EQ(bench.sink.boxes[0].caption, QString::fromUtf8("连接主机 "));
    EXPECT_EQ(bench.view().state().record.sectionFlags, 0);
    EXPECT_EQ(bench.view().state().record.Vrms, vrms);
    EXPECT_EQ(bench.view().state().displayPage, PageNone);
    EXPECT_FALSE(bench.frame().document().isModified());
    EXPECT_EQ(bench.view().state().continuous.continuousActive, 0);
}

TEST(InputTestEndToEnd, SettingsAreWrittenBackAtTheEndOfTheRun)
{
    MemorySettingsStore *store = nullptr;
    {
        Bench bench;
        ASSERT_TRUE(bench.ok);
        store = &bench.store;
        bench.frame().commands().execute(Cmd::ThdCsa);
        bench.frame().commands().execute(Cmd::ShowMAW);
        bench.frame().commands().execute(Cmd::PortCom2);
        bench.frame().commands().execute(Cmd::NumberPlusOne);
        bench.app->ExitInstance(0);
        // The fallbacks passed to these reads all differ from the expected values, so a key that
        // was never written fails the check.
        EXPECT_EQ(store->readText("Save", "CalHarm", ""), "CSA");
        EXPECT_EQ(store->readInt("Save", "ShowMAW", 0), 1);
        EXPECT_EQ(store->readText("INI", "Communication Port", ""), "COM2");
        EXPECT_EQ(store->readInt("INI", "Number", 0), 2);
        EXPECT_EQ(store->readText("INI", "Manufacturer", ""), "Kestrum");
        // The next run starts from them.
        CVelkApp next(testsupport::binDir() + "orvalt");
        ASSERT_TRUE(next.InitInstance({}, QLocale::Chinese, store));
        EXPECT_EQ(next.mainFrame()->view().state().commPort, "COM2");
        EXPECT_EQ(next.mainFrame()->view().state().product.number, 2);
        EXPECT_EQ(next.mainFrame()->view().state().showMAW, 1);
        EXPECT_TRUE(next.mainFrame()->commands().isChecked(Cmd::ThdCsa));
        next.ExitInstance(0);
        // The exited app is replaced by a started one, so the bench leaves its scope with a
        // running app.
        bench.app = std::make_unique<CVelkApp>(testsupport::binDir() + "orvalt");
        bench.app->InitInstance({}, QLocale::Chinese, store);
    }
}

// A mainframe that answers every link check and delivers the queued input frames in turn.
struct ScriptedMainframe {
    using Frame = std::array<std::uint8_t, InputAnalyzer::kFrameBytes>;

    // The lambdas capture this, so the object must not move and must outlive the ports made here;
    // the tests declare it before the app. A reopened port is a new ScriptedSerialPort, but the
    // queue position lives in this object and carries on.
    ScriptedMainframe()
    {
        setSerialPortFactory([this] {
            auto port = std::make_unique<ScriptedSerialPort>();
            port->responder = [this](std::uint8_t written, std::deque<std::uint8_t> &reply) {
                // 0xA5 is answered by 'Z', and 0xA0 by '_' followed by one whole frame. Other
                // bytes get no reply, nor does 0xA0 once the queue is used up, so one request too
                // many meets a silent line.
                if (written == 0xA5) {
                    reply.push_back('Z');
                } else if (written == 0xA0 && next < frames.size()) {
                    reply.push_back('_');
                    reply.insert(reply.end(), frames[next].begin(), frames[next].end());
                    ++next;
                }
            };
            return port;
        });
    }
    // Without this reset the factory would keep a dangling this for the next test that opens a
    // port.
    ~ScriptedMainframe() { setSerialPortFactory(nullptr); }

    // 311 V peak mains and a sinusoidal current of `amps` peak (range A), in phase or, for a
    // negative value, in opposition: the power flows back into the mains.
    void queueSine(double amps)
    {
        Frame f{};
        const double pi = 3.14159265358979;
        // The 256 samples span exactly one period. Voltage words fill bytes 0 to 511 and current
        // words bytes 512 to 1023. Voltage has 4 counts per volt, so 311 V gives 1244; current has
        // one count per milliampere, so 0.3 A gives 300 at the peak.
        for (int i = 0; i < 256; ++i) {
            const double s = std::sin(2 * pi * i / 256.0);
            putAdcWord(f.data(), 2 * i, 1244 * s);
            putAdcWord(f.data(), 512 + 2 * i, amps / 0.001 * s);
        }
        putWord(f.data(), 1024, 15000);
        putWord(f.data(), 1026, 2048);
        f[1028] = 0xAA;
        frames.push_back(f);
    }

    std::vector<Frame> frames;
    size_t next = 0;
};

// The expected power is half the product of the peaks: 311 * 0.6235 / 2 = 96.95 W. The third
// reading weighs the old value three to one: (3 * 95.52 + 95.01) / 4 = 95.40, where a plain mean
// of 95.27 would miss the tolerance of 0.1. The fourth, 311 * 0.3215 / 2 = 49.99, comes through
// unaveraged.
TEST(InputTestEndToEnd, PowerOfTheOtherSignStartsTheAverageAfresh)
{
    ScriptedMainframe mainframe;
    // About +97 W, then the current reversed at about -95.5 W, then readings close to it, then a
    // large fall that stays negative.
    for (double amps : {0.6235, -0.6143, -0.6110, -0.3215})
        mainframe.queueSine(amps);
    // The smoothing is reset before the app exists, as a reading left by an earlier test could
    // otherwise weigh on the first one here.
    ResetSmoothing();
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(testsupport::binDir() + "orvalt");
    ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese, &store));
    CMainFrame &frame = *app.mainFrame();
    frame.show();

    std::vector<float> shown;
    for (size_t i = 0; i < mainframe.frames.size(); ++i) {
        ASSERT_TRUE(frame.commands().execute(Cmd::TestInput));
        ASSERT_TRUE(sink.boxes.empty()) << sink.boxes.front().text.toStdString();
        ASSERT_EQ(frame.view().state().displayPage, PageInput);
        shown.push_back(frame.view().state().record.Power);
    }
    ASSERT_EQ(mainframe.next, 4u);
    EXPECT_NEAR(shown[0], 96.95f, 0.1f);
    // Not the +48.8 W that averaging across the sign change gave.
    EXPECT_NEAR(shown[1], -95.53f, 0.1f);
    // Within 5 %: averaged with the reading before, three times over.
    EXPECT_NEAR(shown[2], -95.40f, 0.1f);
    // A fall to half is a jump even though both readings are negative.
    EXPECT_NEAR(shown[3], -50.0f, 0.1f);
    app.ExitInstance(0);
}

// Counts the pixels that differ. Images of different sizes cannot be compared point by point and
// count as differing over the whole area of a.
int differentPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Notes what the status bar showed when the progress bar came up.
struct ProgressWatch : QObject {
    // The watch must be created before the command that shows the progress window. Qt removes the
    // filter by itself when the watch is destroyed.
    explicit ProgressWatch(CMainFrame &f) : frame(f) { f.progressWindow()->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            QStatusBar *bar = frame.statusBar();
            text = bar->currentMessage();
            textRight = testsupport::rightmostInk(bar->grab().toImage(), frame.productRecordPane()->x());
            // Going through global coordinates gives a position in the status bar's own system,
            // whatever the progress window's parent is, so it can be compared with textRight.
            barLeft = bar->mapFromGlobal(frame.progressWindow()->mapToGlobal(QPoint(0, 0))).x();
        }
        return false;
    }
    CMainFrame &frame;
    QString text;
    // Stays at -1 if no Show event arrives, which the test's check for a value above 0 then
    // catches.
    int textRight = -1;
    int barLeft = -1;
};

TEST(InputTestEndToEnd, TheStatusPaneAroundATest)
{
    for (int english : {0, 1}) {
        SCOPED_TRACE(english);
        ScriptedMainframe mainframe;
        mainframe.queueSine(0.3);
        MemorySettingsStore store;
        RecordingMessageSink sink;
        ScopedMessageSink scoped(&sink);
        CVelkApp app(testsupport::binDir() + "orvalt");
        ASSERT_TRUE(app.InitInstance({}, english ? QLocale::German : QLocale::Chinese, &store));
        CMainFrame &frame = *app.mainFrame();
        frame.show();
        // The window has to be laid out before the idle picture is taken, or the final pixel
        // comparison could pick up moved widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        const auto messagePane = [&frame] {
            QStatusBar *bar = frame.statusBar();
            return bar->grab(QRect(0, 0, frame.productRecordPane()->x(), bar->height())).toImage();
        };
        const QImage idle = messagePane();

        ProgressWatch watch(frame);
        ASSERT_TRUE(frame.commands().execute(Cmd::TestInput));
        ASSERT_TRUE(sink.boxes.empty());
        // "Communicating..." is wider than the 80 pixels the bar leaves in Chinese.
        EXPECT_EQ(watch.text, english ? QStringLiteral("Communicating...") : QStringLiteral("通讯中..."));
        ASSERT_GT(watch.textRight, 0);
        EXPECT_GT(watch.barLeft, watch.textRight) << "the bar covers the end of the text";

        // The verdict follows the link's "Ready"; the idle text that comes back after it is drawn
        // at the same place as before the test.
        EXPECT_EQ(frame.messagePaneText(),
                  VerdictStatusText(JudgeTest(frame.view().state().record, frame.view().state().product.type,
                                              SectionInput)));
        frame.showReady();
        EXPECT_EQ(differentPixels(messagePane(), idle), 0);
        app.ExitInstance(0);
    }
}

} // namespace
