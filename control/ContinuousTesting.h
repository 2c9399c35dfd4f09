#pragma once
#include "control/TestHost.h"
#include "control/ViewState.h"

#include <cstdint>

class CommandTable;

// Continuous testing repeats the input, output or input-and-output test: each tick of the view's
// 50 ms repeat timer runs the test of continuousMode; that test stops the timer while it runs and
// arms it again when it succeeds. F9 stops it.

// Arms the repeat timer. When the platform refuses, says so and switches continuous testing off;
// returns whether the timer runs.
bool ArmRepeatTimer(TestHost &host);
// Stops the timer while a continuous-aware test runs, so no tick can start a second test.
void StopRepeatTimer(TestHost &host);

// The start command: arms and runs the test of the mode at once.
void OnStartContinuous(TestHost &host);
// The three mode commands: choose the test, arm, and run it at once.
void OnContinuousMode(TestHost &host, std::uint8_t mode);
// F9, and everything that must not be repeated over (a new or opened document, closing): stops
// the repetition in every state. Pressed during a test, it takes effect when that test ends: the
// test does not arm the timer again.
void OnStopContinuous(TestHost &host);
// The timer's tick: runs the test of the mode, unless a report is being printed, in which case
// the timer stays armed and the next tick tests.
void OnContinuousTick(TestHost &host);

// F9 is enabled whenever continuous testing is on, also while it is held after a failure and
// while a test runs.
inline bool StopContinuousEnabled(const ContinuousState &state)
{
    return state.continuousActive != 0 || state.testTimer != 0;
}

// Held: continuous testing is on, no tick will come and no test runs, because a test failed in a
// way that keeps the repetition (a failed transfer, any failure of the input-and-output test).
inline bool ContinuousHeld(const ViewState &view)
{
    return view.continuous.continuousActive != 0 && view.continuous.testTimer == 0 && !view.testRunning;
}
// The status bar's text while held, with the key of the mode's test, which goes on when it
// succeeds: "Held: the last test failed; F3 to go on, F9 to stop" (F5 for the output test, F6 for
// the input-and-output test).
QString HeldStatusText(const ContinuousState &state);

// The start, stop and mode commands with their enable and check rules.
void DefineContinuousCommands(CommandTable &table, TestHost &host);
