#include "analysis/InputAnalyzer.h"
#include "analysis/ThdMethod.h"
#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/Options.h"
#include "control/TestCommands.h"
#include "control/ViewState.h"
#include "limits/LimitsStore.h"
#include "limits/Verdict.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"
#include "sim/FrameSynth.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A host whose link answers as scripted and whose acquisitions deliver simulated frames.
class FakeHost : public TestHost {
public:
    ViewState &state() override { return *view; }
    bool runLink(LinkOperation operation) override
    {
        if (operation == LinkOperation::CheckLink) {
            calls.push_back("check");
            boxesAtCheck = sink ? static_cast<int>(sink->boxes.size()) : -1;
            return linkAnswers;
        }
        calls.push_back(operation == LinkOperation::AcquireInput ? "input" : "other");
        if (!acquisitionSucceeds)
            return false;
        synth.inputFrame(view->receiveBuffer);
        return true;
    }
    void beginWaitCursor() override
    {
        ++waitDepth;
        calls.push_back("wait");
    }
    void endWaitCursor() override
    {
        --waitDepth;
        calls.push_back("endwait");
    }
    void switchToPage(int page) override { calls.push_back("switch " + std::to_string(page)); }
    void drawPage(int page) override { calls.push_back("draw " + std::to_string(page)); }
    void setModified() override { modified = true; }
    void testCompleted(SectionFlags section) override
    {
        calls.push_back("completed " + std::to_string(section));
    }
    int setTimer(int id, int ms) override
    {
        calls.push_back("arm " + std::to_string(id) + " " + std::to_string(ms));
        return timerWorks ? 1 : 0;
    }
    void killTimer(int handle) override { calls.push_back("kill " + std::to_string(handle)); }
    void showVerdict(const Verdict &verdict) override
    {
        verdicts.push_back(verdict);
        callsBeforeVerdict = calls;
    }

    std::unique_ptr<ViewState> view = std::make_unique<ViewState>();
    bool linkAnswers = true;
    bool acquisitionSucceeds = true;
    bool timerWorks = true;
    bool modified = false;
    int waitDepth = 0;
    std::vector<std::string> calls;
    std::vector<Verdict> verdicts;
    std::vector<std::string> callsBeforeVerdict;
    FrameSynth synth;
    // The boxes shown before the link check, when a sink is given.
    const RecordingMessageSink *sink = nullptr;
    int boxesAtCheck = -1;
};

class TestCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appDir = testsupport::binDir();
        g_english = 0;
        thdMethod = QStringLiteral("IEC");
        ResetSmoothing();
    }
    void TearDown() override { g_english = 0; }
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    FakeHost host;
    ContinuousState &state = host.view->continuous;
};

TEST_F(TestCommandsTest, InputTestFillsTheRecordAndShowsTheInputPage)
{
    host.view->record.sectionFlags = SectionOutput;
    OnTestInput(host);
    EXPECT_TRUE(sink.boxes.empty());
    // The completed test goes into the results history before the page is shown.
    const std::vector<std::string> expected = {"check",       "wait",     "input", "endwait",
                                               "completed 1", "switch 1", "draw 1"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(host.view->record.sectionFlags, SectionOutput | SectionInput);
    EXPECT_TRUE(host.modified);
    EXPECT_NEAR(host.view->record.Vrms, 220.0f, 10.0f);
    EXPECT_NEAR(host.view->record.Freq, 50.0f, 0.5f);
    EXPECT_GT(host.view->record.Power, 0.0f);
    // Measured now, no longer the new-document 1.0.
    EXPECT_EQ(host.view->record.inputVoltageHarmonics[0], 0.0f);
    EXPECT_GT(host.view->record.inputVoltageHarmonics[2], 250.0f);
    EXPECT_EQ(host.waitDepth, 0);
}

TEST_F(TestCommandsTest, MissingCalibrationFileIsReportedBeforeTheLinkCheckAndTheTestGoesOn)
{
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    g_appDir = empty.path() + QLatin1Char('/');
    host.sink = &sink;
    for (bool linkAnswers : {false, true}) {
        SCOPED_TRACE(linkAnswers);
        sink.boxes.clear();
        host.calls.clear();
        host.linkAnswers = linkAnswers;
        OnTestInput(host);
        // The analyzer is made, and reads dat1.dat, before the mainframe is asked.
        EXPECT_EQ(host.boxesAtCheck, 1);
        ASSERT_FALSE(sink.boxes.empty());
        EXPECT_EQ(sink.boxes[0].text, QString::fromUtf8("文件\"DAT1.DAT\"未找到！"));
        if (!linkAnswers) {
            ASSERT_EQ(sink.boxes.size(), 2u);
            EXPECT_EQ(sink.boxes[1].caption, QString::fromUtf8("连接主机 "));
            EXPECT_EQ(host.view->record.sectionFlags, 0);
        } else {
            EXPECT_EQ(sink.boxes.size(), 1u);
            const std::vector<std::string> expected = {"check",       "wait",     "input", "endwait",
                                                       "completed 1", "switch 1", "draw 1"};
            EXPECT_EQ(host.calls, expected);
            EXPECT_EQ(host.view->record.sectionFlags, SectionInput);
            EXPECT_TRUE(host.modified);
        }
    }
}

TEST_F(TestCommandsTest, ContinuousInputTestStopsAndRearmsTheTimer)
{
    state.continuousActive = 1;
    state.testTimer = 1;
    OnTestInput(host);
    EXPECT_EQ(host.calls.front(), "kill 1");
    EXPECT_EQ(host.calls.back(), "arm 1 50");
    EXPECT_EQ(state.testTimer, 1);
    EXPECT_EQ(state.continuousActive, 1);
}

TEST_F(TestCommandsTest, TimerThatCannotBeArmedEndsContinuousTestingButKeepsTheResults)
{
    for (int english : {0, 1}) {
        g_english = english;
        sink.boxes.clear();
        state = {1, 0};
        host.timerWorks = false;
        OnTestInput(host);
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text, english ? QString("Sorry! Can't test continue!")
                                              : QString::fromUtf8("对不起！不能连续测试！"));
        EXPECT_EQ(sink.boxes[0].caption, QString());
        EXPECT_EQ(sink.boxes[0].icon, MsgIcon::None);
        EXPECT_EQ(state.continuousActive, 0);
        EXPECT_EQ(state.testTimer, 0);
        EXPECT_TRUE(host.view->record.sectionFlags & SectionInput);
    }
}

TEST_F(TestCommandsTest, SilentMainframeShowsTheLinkBoxAndChangesNothing)
{
    const char *english =
        "Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt "
        "mainframe ;\n2.The linking of communication cable.";
    for (int lang : {0, 1}) {
        g_english = lang;
        sink.boxes.clear();
        host.calls.clear();
        host.linkAnswers = false;
        state = {1, 1};
        const float vrmsBefore = host.view->record.Vrms;
        OnTestInput(host);
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text,
                  lang ? QString(english) : QString::fromUtf8("主机未连通!请检查通讯口、通讯线和主机电源."));
        EXPECT_EQ(sink.boxes[0].caption,
                  lang ? QString("Test Input Characteristics") : QString::fromUtf8("连接主机 "));
        EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error);
        EXPECT_EQ(sink.boxes[0].buttons, MsgButtons::Ok);
        const std::vector<std::string> expected = {"kill 1", "check"};
        EXPECT_EQ(host.calls, expected);
        EXPECT_EQ(state.continuousActive, 0);
        EXPECT_EQ(state.testTimer, 0);
        EXPECT_EQ(host.view->record.sectionFlags, 0);
        EXPECT_EQ(host.view->record.Vrms, vrmsBefore);
        EXPECT_FALSE(host.modified);
    }
}

TEST_F(TestCommandsTest, FailedAcquisitionKeepsContinuousTestingWithTheTimerStopped)
{
    host.acquisitionSucceeds = false;
    state = {1, 1};
    OnTestInput(host);
    EXPECT_TRUE(sink.boxes.empty()); // the acquisition reports its own failure
    EXPECT_EQ(state.continuousActive, 1);
    EXPECT_EQ(state.testTimer, 0);
    EXPECT_EQ(host.view->record.sectionFlags, 0);
    EXPECT_FALSE(host.modified);
    EXPECT_EQ(host.waitDepth, 0);
    // A test that did not complete leaves no row in the results history.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "completed 1"), 0);
}

TEST_F(TestCommandsTest, TestStepCopiesNothingWhenTheAnalysisFails)
{
    bool stored = false;
    EXPECT_EQ(RunTestStep(
                  host, LinkOperation::AcquireInput, [](const std::uint8_t *) { return false; },
                  [&] { stored = true; }),
              StepFailure::Analysis);
    EXPECT_FALSE(stored);
    EXPECT_EQ(host.waitDepth, 0);
    EXPECT_EQ(RunTestStep(
                  host, LinkOperation::AcquireInput, [](const std::uint8_t *) { return true; },
                  [&] { stored = true; }),
              StepFailure::None);
    EXPECT_TRUE(stored);
}

TEST_F(TestCommandsTest, EveryCompletedStepReportsItsSectionAndOnlyThen)
{
    const struct {
        LinkOperation acquire;
        SectionFlags section;
    } cases[] = {
        {LinkOperation::AcquireInput, SectionInput},
        {LinkOperation::AcquireOutput, SectionOutput},
        {LinkOperation::AcquireStart, SectionStart},
        {LinkOperation::AcquireInputStart, SectionInputStart},
    };
    for (const auto &c : cases) {
        for (bool valid : {false, true}) {
            SCOPED_TRACE(std::to_string(c.section) + (valid ? " valid" : " invalid"));
            host.calls.clear();
            RunTestStep(
                host, c.acquire, [valid](const std::uint8_t *) { return valid; }, [] {});
            const std::string completed = "completed " + std::to_string(c.section);
            EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), completed), valid ? 1 : 0);
        }
    }
}

TEST_F(TestCommandsTest, TestCommandIsDisabledWhileTheRepeatTimerIsArmed)
{
    CommandTable table;
    DefineTestCommands(table, host);
    state.testTimer = 3;
    EXPECT_FALSE(table.execute(Cmd::TestInput));
    EXPECT_TRUE(host.calls.empty());
    state.testTimer = 0;
    EXPECT_TRUE(table.execute(Cmd::TestInput));
    EXPECT_EQ(host.view->record.sectionFlags, SectionInput);
}

TEST_F(TestCommandsTest, ACompletedTestIsJudgedOnceByItsProductTypesLimits)
{
    const QTemporaryDir dir;
    LimitsStore limits(dir.filePath("Orvalt-limits.json"));
    setLimitsStore(&limits);
    LimitProfiles set;
    LimitProfile t8;
    t8.type = QStringLiteral("T8-36W");
    t8.limit(LimitQuantity::PowerFactor).min = 0.99;
    set.profiles.push_back(t8);
    QString reason;
    ASSERT_TRUE(limits.save(set, &reason)) << reason.toStdString();

    // The simulated ballast's power factor of 0.98 fails the type's limit; any other type is judged
    // by the default profile, whose harmonic check it passes.
    host.view->product.type = QStringLiteral("T8-36W");
    OnTestInput(host);
    ASSERT_EQ(host.verdicts.size(), 1u);
    EXPECT_TRUE(host.verdicts[0].failed());
    EXPECT_EQ(host.verdicts[0].profileType, QStringLiteral("T8-36W"));
    EXPECT_EQ(host.verdicts[0].summary(), QStringLiteral("FAIL: PF 0.98 < 0.99"));
    // Judged once the page shows the results.
    EXPECT_EQ(host.callsBeforeVerdict.back(), "draw 1");

    host.view->product.type = QStringLiteral("T5-28W");
    OnTestInput(host);
    ASSERT_EQ(host.verdicts.size(), 2u);
    EXPECT_TRUE(host.verdicts[1].passed());
    EXPECT_TRUE(host.verdicts[1].profileType.isEmpty());

    // A test that did not complete has no verdict.
    host.linkAnswers = false;
    OnTestInput(host);
    host.linkAnswers = true;
    host.acquisitionSucceeds = false;
    OnTestInput(host);
    EXPECT_EQ(host.verdicts.size(), 2u);
    setLimitsStore(nullptr);
}

struct OptionsFixture : ::testing::Test {
    void SetUp() override
    {
        g_english = 0;
        thdMethod = QStringLiteral("IEC");
        optionsHost.setStatusText = [this](const QString &t) { status.push_back(t); };
        optionsHost.invalidate = [this] { ++invalidations; };
        DefineOptionCommands(table, *view, optionsHost);
    }
    void TearDown() override
    {
        g_english = 0;
        thdMethod = QStringLiteral("IEC");
    }
    std::unique_ptr<ViewState> view = std::make_unique<ViewState>();
    OptionsHost optionsHost;
    CommandTable table;
    std::vector<QString> status;
    int invalidations = 0;
};

TEST_F(OptionsFixture, MethodsRecomputeTheStoredThdAndRestoreIt)
{
    // A square wave's odd harmonics 1/3, 1/5, ... on a fundamental of 1.
    for (int k = 0; k < 41; ++k)
        view->record.inputVoltageHarmonics[k] = view->record.inputCurrentHarmonics[k] = 0.0f;
    view->record.inputVoltageHarmonics[2] = view->record.inputCurrentHarmonics[2] = 1.0f;
    for (int h = 3; h <= 39; h += 2)
        view->record.inputVoltageHarmonics[h + 1] = view->record.inputCurrentHarmonics[h + 1] =
            1.0f / float(h);

    ASSERT_TRUE(table.execute(Cmd::ThdCsa));
    EXPECT_EQ(thdMethod, "CSA");
    EXPECT_NEAR(view->record.Vthd, 0.425600, 1e-5); // sqrt(S / (1 + S)), S = sum of 1/h² for odd h to 39
    EXPECT_TRUE(table.isChecked(Cmd::ThdCsa));
    EXPECT_FALSE(table.isChecked(Cmd::ThdIec));
    const float csa = view->record.Athd;

    g_english = 1;
    ASSERT_TRUE(table.execute(Cmd::ThdIec));
    EXPECT_NEAR(view->record.Vthd, 0.470322, 1e-5); // sqrt(S)
    EXPECT_GT(view->record.Athd, csa);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0], QString::fromUtf8("CSA方法测试总谐波。"));
    EXPECT_EQ(status[1], "Using ICE method to test total harmonious.");
    EXPECT_EQ(invalidations, 2);

    ASSERT_TRUE(table.execute(Cmd::ThdCsa));
    EXPECT_EQ(view->record.Athd, csa);
}

TEST_F(OptionsFixture, ZeroSpectraGiveZeroWithBothMethods)
{
    for (int k = 0; k < 41; ++k)
        view->record.inputVoltageHarmonics[k] = view->record.inputCurrentHarmonics[k] = 0.0f;
    view->record.inputCurrentHarmonics[3] = 0.5f; // harmonics without a fundamental
    for (int cmd : {Cmd::ThdIec, Cmd::ThdCsa}) {
        table.execute(cmd);
        EXPECT_EQ(view->record.Vthd, 0.0f);
        if (cmd == Cmd::ThdIec) {
            EXPECT_EQ(view->record.Athd, 0.0f);
        }
    }
}

TEST_F(OptionsFixture, TogglesAndTheirCheckMarks)
{
    EXPECT_FALSE(table.isChecked(Cmd::WideBand));
    table.execute(Cmd::WideBand);
    EXPECT_EQ(view->wideBand, 1);
    EXPECT_TRUE(table.isChecked(Cmd::WideBand));
    table.execute(Cmd::WideBand);
    EXPECT_EQ(view->wideBand, 0);
    table.execute(Cmd::ShowMAW);
    EXPECT_TRUE(table.isChecked(Cmd::ShowMAW));
    EXPECT_EQ(invalidations, 3);
    // A method text from outside the program marks neither item.
    thdMethod = QStringLiteral("iec");
    EXPECT_FALSE(table.isChecked(Cmd::ThdIec));
    EXPECT_FALSE(table.isChecked(Cmd::ThdCsa));
}

TEST(StoredSettings, DefaultsAndRoundTrip)
{
    MemorySettingsStore store;
    setSettingsStore(&store);
    auto state = std::make_unique<ViewState>();
    state->showMAW = 5;
    state->wideBand = 1;
    ReadSaveSettings(*state);
    EXPECT_EQ(thdMethod, "IEC");
    EXPECT_EQ(state->showMAW, 0);
    EXPECT_EQ(state->wideBand, 0);
    state->commPort = "x";
    ProductRecord &product = state->product;
    product.manufacturer = "none";
    ReadIniSettings(*state);
    EXPECT_EQ(state->commPort, "COM1");
    EXPECT_EQ(product.manufacturer, "Kestrum");
    EXPECT_EQ(product.number, 1);
    EXPECT_EQ(product.temperature, "25");
    EXPECT_EQ(product.humidity, "75");
    EXPECT_TRUE(product.type.isEmpty());
    EXPECT_TRUE(product.inspector.isEmpty());

    // An unknown method stays in effect and goes back unchanged.
    store.writeText("Save", "CalHarm", "XYZ");
    ReadSaveSettings(*state);
    EXPECT_EQ(thdMethod, "XYZ");
    EXPECT_FALSE(ThdMethodIsIec());
    state->showMAW = 1;
    WriteSaveSettings(*state);
    EXPECT_EQ(store.values["save"]["CalHarm"], "XYZ");
    EXPECT_EQ(store.values["save"]["ShowMAW"], "1");

    product.number = 42;
    product.type = QString::fromUtf8("T8 36W 镇流器");
    state->commPort = "COM2";
    WriteIniSettings(*state);
    auto again = std::make_unique<ViewState>();
    again->commPort.clear();
    ReadIniSettings(*again);
    EXPECT_EQ(again->commPort, "COM2");
    EXPECT_EQ(again->product.number, 42);
    EXPECT_EQ(again->product.type, product.type);
    setSettingsStore(nullptr);
    thdMethod = QStringLiteral("IEC");
}

} // namespace
