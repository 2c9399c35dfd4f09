#include "control/TestCommands.h"

#include "analysis/InputAnalyzer.h"
#include "analysis/StoreResults.h"
#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/DisplayPage.h"
#include "limits/Verdict.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"

namespace {

// Stops the repeat timer while a continuous-aware test runs, so no tick can start a second test.
void StopRepeatTimer(TestHost &host, ContinuousState &state)
{
    if (!state.continuousActive)
        return;
    if (state.testTimer != 0)
        host.killTimer(state.testTimer);
    state.testTimer = 0;
}

void RearmRepeatTimer(TestHost &host, ContinuousState &state)
{
    if (!state.continuousActive)
        return;
    state.testTimer = host.setTimer(1, 50);
    if (state.testTimer == 0) {
        showMessage(tx("Sorry! Can't test continue!", "对不起！不能连续测试！"), QString(), MsgIcon::None,
                    MsgButtons::Ok);
        state.continuousActive = 0;
    }
}

// The record section an acquisition fills.
SectionFlags SectionOf(LinkOperation acquire)
{
    switch (acquire) {
    case LinkOperation::AcquireOutput: return SectionOutput;
    case LinkOperation::AcquireStart: return SectionStart;
    case LinkOperation::AcquireInputStart: return SectionInputStart;
    default: return SectionInput;
    }
}

void Finish(TestHost &host, std::uint8_t bits, int page)
{
    host.state().record.sectionFlags |= bits;
    host.switchToPage(page);
    host.drawPage(page);
    host.setModified();
}

} // namespace

StepFailure RunTestStep(TestHost &host, LinkOperation acquire,
                        const std::function<bool(const std::uint8_t *)> &analyze,
                        const std::function<void()> &store)
{
    host.beginWaitCursor();
    if (!host.runLink(acquire)) {
        host.endWaitCursor();
        return StepFailure::Acquisition;
    }
    const bool valid = analyze(host.state().receiveBuffer);
    host.endWaitCursor();
    if (!valid)
        return StepFailure::Analysis;
    store();
    host.testCompleted(SectionOf(acquire));
    return StepFailure::None;
}

void OnTestInput(TestHost &host)
{
    ContinuousState &state = host.state().continuous;
    StopRepeatTimer(host, state);
    InputAnalyzer analyzer;
    if (!host.runLink(LinkOperation::CheckLink)) {
        showMessage(tx("Can't get touch with Orvalt mainframe! Please Check:\n1.The power supply of Orvalt "
                       "mainframe ;\n2.The linking of communication cable.",
                       "主机未连通!请检查通讯口、通讯线和主机电源."),
                    tx("Test Input Characteristics", "连接主机 "), MsgIcon::Error, MsgButtons::Ok);
        state.continuousActive = 0;
        return;
    }
    const StepFailure failure = RunTestStep(
        host, LinkOperation::AcquireInput, [&](const std::uint8_t *frame) { return analyzer.Analyze(frame); },
        [&] { StoreInputResults(analyzer, host.state().record); });
    if (failure == StepFailure::Analysis)
        state.continuousActive = 0;
    if (failure != StepFailure::None)
        return;
    Finish(host, SectionInput, PageInput);
    host.showVerdict(JudgeTest(host.state().record, host.state().product.type, SectionInput));
    RearmRepeatTimer(host, state);
}

void DefineTestCommands(CommandTable &table, TestHost &host)
{
    table.define(
        Cmd::TestInput, [&host] { OnTestInput(host); },
        [&host] { return TestCommandsEnabled(host.state().continuous); });
}
