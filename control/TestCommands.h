#pragma once
#include "control/TestHost.h"
#include "control/ViewState.h"

#include <functional>

class CommandTable;

// One test step: the acquisition, the analysis of the received frame and, only when both
// succeed, the copy of the results into the record and host.testCompleted() for its section, so
// every completed step lands in the results history. `analyze` reports whether the frame was
// valid; `store` copies the results. A command's first step is given `checked`: the link check
// goes with its acquisition, and `checked` tells whether the mainframe answered it.
enum class StepFailure { None, Acquisition, Analysis };
StepFailure RunTestStep(TestHost &host, LinkOperation acquire,
                        const std::function<bool(const std::uint8_t *)> &analyze,
                        const std::function<void()> &store, bool *checked = nullptr);

// The six tests. Each checks the link, runs its steps and, when all of them succeed, sets its
// sections, shows its page and marks the document modified. The input, output and input-and-output
// tests also serve continuous testing: they stop the repeat timer while they run and arm it again
// when they succeed. A calibration file that cannot be found ends the test as a failed analysis.
void OnTestInput(TestHost &host);       // F3
void OnTestOutput(TestHost &host);      // F5
void OnTestStart(TestHost &host);       // F4, after its confirmation
void OnTestInputOutput(TestHost &host); // F6
void OnTestFull(TestHost &host);        // F7: start, output, input, after its confirmation
void OnTestInputStart(TestHost &host);  // after its confirmation

// The six test commands, the start of continuous testing and its three modes share this rule:
// enabled while the repeat timer is not armed and no test is under way.
inline bool TestCommandsEnabled(const ViewState &state)
{
    return state.continuous.testTimer == 0 && !state.testRunning;
}

// Defines the six test commands in the command table.
void DefineTestCommands(CommandTable &table, TestHost &host);
