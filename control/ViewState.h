#pragma once
#include "control/DisplayPage.h"
#include "link/Protocol.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"

#include <QString>
#include <cstdint>

// Which test continuous testing repeats: bit 0 the input test, bit 2 the output test.
enum ContinuousMode : std::uint8_t {
    ModeInput = 1,
    ModeOutput = 4,
    ModeInputOutput = 5,
};

// The state the test commands share with continuous testing. Off: neither flag; Armed: both;
// Testing or Held: continuousActive with the timer stopped (a test runs, or one failed in a way
// that keeps the repetition on until the next successful test or F9).
struct ContinuousState {
    int continuousActive = 0;
    // The handle of the view's repeat timer, 0 while it is not armed.
    int testTimer = 0;
    std::uint8_t continuousMode = ModeInput;
};

// Everything the view holds besides its controls, for the whole run: the records, the receive
// buffer, the page shown, the cursor, the options, the port and continuous testing. The test
// commands, the options and the pages work on it without a window.
struct ViewState {
    TestRecord record;
    ProductRecord product;
    std::uint8_t receiveBuffer[kReceiveBufferSize] = {};
    int displayPage = PageNone;
    int cursorIndex = 0;
    // The display options, 0 or 1: wideBand counts the high-frequency input current and is not
    // stored; showMAW shows harmonic current per watt and is stored.
    int wideBand = 0;
    int showMAW = 0;
    QString commPort = QStringLiteral("COM1");
    ContinuousState continuous;
    // A test command is under way, from its confirmation to its end: a close asked meanwhile
    // waits for it.
    bool testRunning = false;
    // Set by the print job while it prepares and draws a report: a repeat tick then leaves the
    // record alone and waits for the next tick, so every page of the report shows one run.
    bool printing = false;
};
