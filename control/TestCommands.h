#pragma once
#include "control/TestHost.h"
#include "control/ViewState.h"

#include <functional>

class CommandTable;

// One test step: the acquisition, the analysis of the received frame and, only when both
// succeed, the copy of the results into the record and host.testCompleted() for its section, so
// every completed step lands in the results history. `analyze` reports whether the frame was
// valid; `store` copies the results.
enum class StepFailure { None, Acquisition, Analysis };
StepFailure RunTestStep(TestHost &host, LinkOperation acquire,
                        const std::function<bool(const std::uint8_t *)> &analyze,
                        const std::function<void()> &store);

// The input test (F3).
void OnTestInput(TestHost &host);

// All six test commands share this rule: enabled exactly while the repeat timer is not armed.
inline bool TestCommandsEnabled(const ContinuousState &state)
{
    return state.testTimer == 0;
}

// Defines the test commands that exist so far in the command table.
void DefineTestCommands(CommandTable &table, TestHost &host);
