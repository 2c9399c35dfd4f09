#pragma once
#include "link/LinkRunner.h"
#include "record/TestRecord.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

// The kinds of test step the mainframe knows, one row each in control/TestKinds.cpp: what the
// link acquires, how the frame is analyzed and where its results go. The test commands, the batch
// runs and orvalt-analyze all take them from there, so a new kind is one row.

// The analysis of one frame of a kind.
class FrameAnalysis {
public:
    virtual ~FrameAnalysis() = default;
    // A copy that has read its calibration already, as fresh as this one was made.
    virtual std::unique_ptr<FrameAnalysis> clone() const = 0;
    // Makes this one a copy of `fresh`, an analysis of the same kind.
    virtual void renew(const FrameAnalysis &fresh) = 0;
    // Whether the calibration file was found; without it a step would store zeros.
    virtual bool calibrated() const = 0;
    // Analyzes the first frameBytes bytes of the frame; false for a frame that is not valid.
    virtual bool analyze(const std::uint8_t *frame) = 0;
    // The part that carries over from one test to the next, taken in the order of the tests
    // before store(): the input test's smoothing of Vrms, Arms and Power. Nothing for the others.
    virtual void carryOver() {}
    // Copies the results into the kind's section of the record; the start kinds set the cursor.
    virtual void store(TestRecord &record, int &cursorIndex) const = 0;
};

struct TestKind {
    // "input", "output", "start", "input-start": on command lines, in orvalt-analyze and as the
    // results history's kind.
    const char *name;
    // The record section its results fill.
    SectionFlags section;
    // The acquisition of its frame.
    LinkOperation acquisition;
    // The frame's length in bytes.
    int frameBytes;
    // Makes its analyzer, which reads its calibration file from g_appDir.
    std::unique_ptr<FrameAnalysis> (*makeAnalysis)();
    // The page that shows its results (DisplayPage), and the test command that runs it alone.
    int page;
    int command;
    // Its store sets the cursor; the start page shows a preheat time computed from its results.
    bool setsCursor;
    bool preheatTime;
};

// One row per kind.
std::span<const TestKind> TestKinds();
// The kind whose results fill this section, its acquisition or its name; null for none.
const TestKind *FindTestKind(SectionFlags section);
const TestKind *FindTestKind(LinkOperation acquisition);
const TestKind *FindTestKind(std::string_view name);
