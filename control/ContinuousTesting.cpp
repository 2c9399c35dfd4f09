/*
 * Repeats a test on a timer until it is stopped. Starting arms the timer, marks the run active and
 * tests once; each tick then tests again, unless a test or a printout is under way. The mode, the
 * timer and the active flag live in the host's ContinuousState, which the handlers share with the
 * menu rules set up by DefineContinuousCommands().
 */
#include "control/ContinuousTesting.h"

#include "control/CommandIds.h"
#include "control/CommandTable.h"
#include "control/TestCommands.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"

namespace {

constexpr int kRepeatTimerId = 1;
constexpr int kRepeatMilliseconds = 50;

// Both bits are checked first, since either alone would also match a combined mode. A mode with
// neither bit runs nothing.
void RunModeTest(TestHost &host)
{
    const std::uint8_t mode = host.state().continuous.continuousMode;
    const bool input = mode & ModeInput;
    const bool output = mode & ModeOutput;
    if (input && output)
        OnTestInputOutput(host);
    else if (input)
        OnTestInput(host);
    else if (output)
        OnTestOutput(host);
}

} // namespace

bool ArmRepeatTimer(TestHost &host)
{
    ContinuousState &state = host.state().continuous;
    state.testTimer = host.setTimer(kRepeatTimerId, kRepeatMilliseconds);
    if (state.testTimer != 0)
        return true;
    showMessage(tx("Sorry! Can't test continue!", "对不起！不能连续测试！"), QString(), MsgIcon::None,
                MsgButtons::Ok);
    // Clears the flag as well, so a failed start does not leave an earlier run marked active.
    state.continuousActive = 0;
    return false;
}

void StopRepeatTimer(TestHost &host)
{
    ContinuousState &state = host.state().continuous;
    if (state.testTimer != 0)
        host.killTimer(state.testTimer);
    // 0 means no timer: it makes a second stop harmless and lets OnContinuousTick() drop a late
    // tick.
    state.testTimer = 0;
}

void OnStartContinuous(TestHost &host)
{
    if (!ArmRepeatTimer(host))
        return;
    // Set before the first test, which runs at once instead of waiting 50 ms for a tick.
    host.state().continuous.continuousActive = 1;
    RunModeTest(host);
}

void OnContinuousMode(TestHost &host, std::uint8_t mode)
{
    // The mode is stored before starting, because RunModeTest() reads it from there; it stays
    // chosen even if the timer cannot be armed.
    host.state().continuous.continuousMode = mode;
    OnStartContinuous(host);
}

void OnStopContinuous(TestHost &host)
{
    StopRepeatTimer(host);
    host.state().continuous.continuousActive = 0;
}

void OnContinuousTick(TestHost &host)
{
    const ViewState &view = host.state();
    // A tick of a timer stopped meanwhile, or one that arrives inside a running test, starts nothing.
    if (!view.continuous.continuousActive || view.continuous.testTimer == 0 || view.testRunning)
        return;
    // The report shows one run on every page: the timer stays armed, and a later tick tests.
    if (view.printing)
        return;
    RunModeTest(host);
}

QString HeldStatusText(const ContinuousState &state)
{
    // The key named is the one for the mode in use; a mode with neither bit gets the input text.
    const bool input = state.continuousMode & ModeInput;
    const bool output = state.continuousMode & ModeOutput;
    if (input && output)
        return tx("Held: the last test failed; F6 to go on, F9 to stop",
                  "暂停：上次测试未通过；F6 继续，F9 停止");
    if (output)
        return tx("Held: the last test failed; F5 to go on, F9 to stop",
                  "暂停：上次测试未通过；F5 继续，F9 停止");
    return tx("Held: the last test failed; F3 to go on, F9 to stop",
              "暂停：上次测试未通过；F3 继续，F9 停止");
}

void DefineContinuousCommands(CommandTable &table, TestHost &host)
{
    const auto idle = [&host] { return TestCommandsEnabled(host.state()); };
    table.define(
        Cmd::StartContinuous, [&host] { OnStartContinuous(host); }, idle);
    table.define(
        Cmd::StopContinuous, [&host] { OnStopContinuous(host); },
        [&host] { return StopContinuousEnabled(host.state().continuous); });
    const struct {
        int id;
        std::uint8_t mode;
    } modes[] = {
        {Cmd::ContinuousInput, ModeInput},
        {Cmd::ContinuousOutput, ModeOutput},
        {Cmd::ContinuousInputOutput, ModeInputOutput},
    };
    // The mode is captured by value because the array ends with this function, while host is held
    // by reference and must outlive the table's use.
    for (const auto &m : modes)
        table.define(
            m.id, [&host, mode = m.mode] { OnContinuousMode(host, mode); }, idle,
            [&host, mode = m.mode] {
                // The bits must match exactly, so at most one of the three items is checked: with
                // both set, only the combined one.
                const std::uint8_t current = host.state().continuous.continuousMode;
                const bool input = current & ModeInput;
                const bool output = current & ModeOutput;
                return mode == ModeInputOutput ? input && output
                       : mode == ModeInput     ? input && !output
                                               : output && !input;
            });
}
