#include "control/TestCommands.h"

#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/ContinuousTesting.h"
#include "control/DisplayPage.h"
#include "control/TestKinds.h"
#include "limits/Verdict.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <map>
#include <memory>
#include <vector>

namespace {

struct Confirmation {
    const char *english;
    const char *chinese;
};

const Confirmation kOutputStartQuestion{
    "Are you sure of beginning \nthe test of output start characteristics?", "确信要测试输出启动特性吗?"};
// The full test asks the same with the blank after the line break.
const Confirmation kFullTestQuestion{"Are you sure of beginning\n the test of output start characteristics?",
                                     "确信要测试输出启动特性吗?"};
const Confirmation kInputStartQuestion{"Are you sure of beginning\n the test of input start characteristics?",
                                       "确信要测试输入启动特性吗?"};

struct LinkFailureBox {
    const char *english;
    const char *englishCaption; // null: the application title
    const char *chinese;
};

constexpr char kLinkTestCaption[] = "Test Input Characteristics";
constexpr char kPortCableAndPower[] = "主机未连通!请检查通讯口、通讯线和主机电源.";

struct TestCommand {
    const Confirmation *confirmation = nullptr; // null: the test starts at once
    // Stops the repeat timer while it runs and arms it again when it succeeds.
    bool continuous = false;
    // A failed link check or analysis switches continuous testing off; without it every failure
    // keeps it on (the input-and-output test).
    bool failureEndsContinuous = false;
    // Each step is one test kind, named by the record section it fills (control/TestKinds.h).
    std::vector<SectionFlags> steps;
    // The output analyzer is made between the input analysis and the copy of its results, not
    // before the output acquisition (the input-and-output test).
    bool outputAnalyzerWithInputAnalysis = false;
    std::uint8_t sections = 0;
    int page = PageNone;
    LinkFailureBox linkFailure;
};

const TestCommand kInputTest{
    .continuous = true,
    .failureEndsContinuous = true,
    .steps = {SectionInput},
    .sections = SectionInput,
    .page = PageInput,
    .linkFailure = {"Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt "
                    "mainframe ;\n2.The linking of communication cable.",
                    kLinkTestCaption, kPortCableAndPower},
};

const TestCommand kOutputTest{
    .continuous = true,
    .failureEndsContinuous = true,
    .steps = {SectionOutput},
    .sections = SectionOutput,
    .page = PageOutput,
    .linkFailure =
        {"Communication Failure! Please check:\n1.the communication cable;\n2.the mainframe;\n3.the "
         "communication port.",
         nullptr, kPortCableAndPower},
};

const LinkFailureBox kStartLinkFailure{
    "Can't get touch with Orvalt mainframe! Please Check:\n1.The power of Orvalt "
    "mainframe;\n2.The linking of communication cable.",
    kLinkTestCaption, kPortCableAndPower};

const TestCommand kStartTest{
    .confirmation = &kOutputStartQuestion,
    .steps = {SectionStart},
    .sections = SectionStart,
    .page = PageStart,
    .linkFailure = kStartLinkFailure,
};

const TestCommand kInputOutputTest{
    .continuous = true,
    .steps = {SectionInput, SectionOutput},
    .outputAnalyzerWithInputAnalysis = true,
    .sections = SectionInput | SectionOutput,
    .page = PageInputOutput,
    .linkFailure = {"Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt "
                    "mainframe;\n2.The linking of communication cable.",
                    kLinkTestCaption, "主机未连通!请检查通讯线和主机电源."},
};

const TestCommand kFullTest{
    .confirmation = &kFullTestQuestion,
    .steps = {SectionStart, SectionOutput, SectionInput},
    .sections = SectionStart | SectionOutput | SectionInput,
    .page = PageInputOutput,
    .linkFailure = kStartLinkFailure,
};

const TestCommand kInputStartTest{
    .confirmation = &kInputStartQuestion,
    .steps = {SectionInputStart},
    .sections = SectionInputStart,
    .page = PageInputStart,
    .linkFailure = {"Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt "
                    "mainframe;\n2.The linking of communication line.",
                    kLinkTestCaption, kPortCableAndPower},
};

// The analyzers of one command, each made when its step calls for it.
struct Analyzers {
    // Makes the analyzer, which reads its calibration file; false when that file was missing.
    bool make(SectionFlags kind)
    {
        const TestKind *row = FindTestKind(kind);
        if (!row)
            return false;
        std::unique_ptr<FrameAnalysis> &analysis = made[kind];
        analysis = row->makeAnalysis();
        return analysis->calibrated();
    }

    std::map<SectionFlags, std::unique_ptr<FrameAnalysis>> made;
};

// One step of a command; the first also checks the link (`checked`), the others pass null.
StepFailure RunStep(TestHost &host, Analyzers &a, SectionFlags kind, bool makeOutputAnalyzer, bool *checked)
{
    const TestKind *row = FindTestKind(kind);
    FrameAnalysis *analysis = a.made[kind].get();
    if (!row || !analysis)
        return StepFailure::Analysis;
    ViewState &view = host.state();
    return RunTestStep(
        host, row->acquisition,
        [&](const std::uint8_t *frame) {
            return analysis->analyze(frame) && (!makeOutputAnalyzer || a.make(SectionOutput));
        },
        [&] {
            analysis->carryOver();
            analysis->store(view.record, view.cursorIndex);
        },
        checked);
}

// Marks the whole command, its boxes included, as under way, and tells the host when it is over.
class TestUnderWay {
public:
    explicit TestUnderWay(TestHost &host) : host(host), outer(host.state().testRunning)
    {
        host.state().testRunning = true;
    }
    ~TestUnderWay()
    {
        host.state().testRunning = outer;
        if (!outer)
            host.testEnded();
    }
    TestUnderWay(const TestUnderWay &) = delete;
    TestUnderWay &operator=(const TestUnderWay &) = delete;

private:
    TestHost &host;
    bool outer;
};

void RunCommand(TestHost &host, const TestCommand &test)
{
    TestUnderWay underWay(host);
    if (const QString refusal = host.productionRefusal(); !refusal.isEmpty()) {
        // A repetition would only be refused again.
        if (host.state().continuous.continuousActive)
            StopRepeatTimer(host);
        host.state().continuous.continuousActive = 0;
        host.testRefused(refusal);
        return;
    }
    if (test.confirmation &&
        showMessage(tx(test.confirmation->english, test.confirmation->chinese), tx("MAKE SURE", "动作确定"),
                    MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;

    ContinuousState &state = host.state().continuous;
    if (test.continuous && state.continuousActive)
        StopRepeatTimer(host);
    const auto failureEndsContinuous = [&] {
        if (test.continuous && test.failureEndsContinuous)
            state.continuousActive = 0;
    };

    Analyzers analyzers;
    // Without its calibration file a step would store zeros over valid results: the box has
    // been shown, and the test ends as a failed analysis.
    if (!analyzers.make(test.steps.front())) {
        failureEndsContinuous();
        return;
    }
    // The link check goes with the first step, whose acquisition follows it.
    bool checked = false;
    bool copied = false;
    for (std::size_t i = 0; i < test.steps.size(); ++i) {
        const SectionFlags kind = test.steps[i];
        const bool madeAlready = i == 0 || (kind == SectionOutput && test.outputAnalyzerWithInputAnalysis);
        const StepFailure failure =
            !madeAlready && !analyzers.make(kind)
                ? StepFailure::Analysis
                : RunStep(host, analyzers, kind, kind == SectionInput && test.outputAnalyzerWithInputAnalysis,
                          i == 0 ? &checked : nullptr);
        if (i == 0 && !checked) {
            // The operator who cancelled knows why the test ended.
            if (!host.linkCancelled()) {
                const LinkFailureBox &box = test.linkFailure;
                showMessage(tx(box.english, box.chinese),
                            g_english ? QString::fromUtf8(box.englishCaption) : QStringLiteral("连接主机 "),
                            MsgIcon::Error, MsgButtons::Ok);
                failureEndsContinuous();
            }
            return;
        }
        if (failure != StepFailure::None) {
            if (failure == StepFailure::Analysis)
                failureEndsContinuous();
            // The results of the steps before stay in the record; a close or a new document must
            // ask before they are lost.
            if (copied)
                host.setModified();
            return;
        }
        copied = true;
    }

    ViewState &view = host.state();
    view.record.sectionFlags |= test.sections;
    host.switchToPage(test.page);
    host.drawPage(test.page);
    host.setModified();
    host.showVerdict(JudgeTest(view.record, view.product.type, test.sections));
    if (test.continuous && state.continuousActive)
        ArmRepeatTimer(host);
}

} // namespace

StepFailure RunTestStep(TestHost &host, LinkOperation acquire,
                        const std::function<bool(const std::uint8_t *)> &analyze,
                        const std::function<void()> &store, bool *checked)
{
    bool got = false;
    if (checked) {
        // The wait cursor comes up with the acquisition, once the mainframe has answered.
        got = host.runCheckedLink(acquire, *checked, [&host] { host.beginWaitCursor(); });
        if (!*checked)
            return StepFailure::Acquisition;
    } else {
        host.beginWaitCursor();
        got = host.runLink(acquire);
    }
    if (!got) {
        host.endWaitCursor();
        return StepFailure::Acquisition;
    }
    const bool valid = analyze(host.state().receiveBuffer);
    host.endWaitCursor();
    if (!valid)
        return StepFailure::Analysis;
    store();
    const TestKind *kind = FindTestKind(acquire);
    host.testCompleted(kind ? kind->section : SectionInput);
    return StepFailure::None;
}

void OnTestInput(TestHost &host)
{
    RunCommand(host, kInputTest);
}

void OnTestOutput(TestHost &host)
{
    RunCommand(host, kOutputTest);
}

void OnTestStart(TestHost &host)
{
    RunCommand(host, kStartTest);
}

void OnTestInputOutput(TestHost &host)
{
    RunCommand(host, kInputOutputTest);
}

void OnTestFull(TestHost &host)
{
    RunCommand(host, kFullTest);
}

void OnTestInputStart(TestHost &host)
{
    RunCommand(host, kInputStartTest);
}

void DefineTestCommands(CommandTable &table, TestHost &host)
{
    const struct {
        int id;
        void (*run)(TestHost &);
    } commands[] = {
        {Cmd::TestInput, OnTestInput},   {Cmd::TestStart, OnTestStart},
        {Cmd::TestOutput, OnTestOutput}, {Cmd::TestInputOutput, OnTestInputOutput},
        {Cmd::TestFull, OnTestFull},     {Cmd::TestInputStart, OnTestInputStart},
    };
    for (const auto &c : commands)
        table.define(
            c.id, [&host, run = c.run] { run(host); }, [&host] { return TestCommandsEnabled(host.state()); });
}

void TestHost::testRefused(const QString &reason)
{
    showMessage(reason, QString(), MsgIcon::Warning, MsgButtons::Ok);
}
