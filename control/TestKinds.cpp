/*
 * Builds the table of test kinds and looks up its rows by section, acquisition or name. A row's
 * makeAnalysis creates a wrapper that puts one concrete analyzer behind FrameAnalysis, so callers
 * can run analyze, carryOver and store without knowing its type.
 */
#include "control/TestKinds.h"

#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "control/CommandIds.h"
#include "control/DisplayPage.h"

namespace {

template <typename Analyzer>
void carryNothing(Analyzer &)
{}

// Store and Carry are template arguments, so each kind becomes a class of its own.
template <typename Analyzer, void (*Store)(const Analyzer &, TestRecord &, int &),
          void (*Carry)(Analyzer &) = carryNothing<Analyzer>>
class AnalysisOf final : public FrameAnalysis {
public:
    std::unique_ptr<FrameAnalysis> clone() const override { return std::make_unique<AnalysisOf>(*this); }
    void renew(const FrameAnalysis &fresh) override
    {
        // The cast is unchecked: `fresh` must come from the same kind, otherwise the behaviour is
        // undefined.
        analyzer = static_cast<const AnalysisOf &>(fresh).analyzer;
    }
    bool calibrated() const override { return analyzer.calibrated(); }
    bool analyze(const std::uint8_t *frame) override { return analyzer.Analyze(frame); }
    // Separate from store(), which is const, because smoothing changes the analyzer.
    void carryOver() override { Carry(analyzer); }
    void store(TestRecord &record, int &cursorIndex) const override { Store(analyzer, record, cursorIndex); }

    static std::unique_ptr<FrameAnalysis> make() { return std::make_unique<AnalysisOf>(); }

private:
    Analyzer analyzer;
};

// Drops the cursor, which the input results do not set, to fit the signature the template expects.
void storeInput(const InputAnalyzer &a, TestRecord &record, int &)
{
    StoreSmoothedInputResults(a, record);
}
void storeOutput(const OutputAnalyzer &a, TestRecord &record, int &)
{
    StoreOutputResults(a, record);
}

using InputAnalysis = AnalysisOf<InputAnalyzer, storeInput, SmoothInputReadings>;
using OutputAnalysis = AnalysisOf<OutputAnalyzer, storeOutput>;
using StartAnalysis = AnalysisOf<StartAnalyzer, StoreStartResults>;
using InputStartAnalysis = AnalysisOf<CInStartchar, StoreInputStartResults>;

// clang-format off
const TestKind kKinds[] = {
    {"input", SectionInput, LinkOperation::AcquireInput, InputAnalyzer::kFrameBytes,
     InputAnalysis::make, PageInput, Cmd::TestInput, false, false},
    {"output", SectionOutput, LinkOperation::AcquireOutput, OutputAnalyzer::kFrameBytes,
     OutputAnalysis::make, PageOutput, Cmd::TestOutput, false, false},
    {"start", SectionStart, LinkOperation::AcquireStart, StartAnalyzer::kFrameBytes,
     StartAnalysis::make, PageStart, Cmd::TestStart, true, true},
    {"input-start", SectionInputStart, LinkOperation::AcquireInputStart, CInStartchar::kFrameBytes,
     InputStartAnalysis::make, PageInputStart, Cmd::TestInputStart, true, false},
};
// clang-format on

} // namespace

// The table is static, so the span and the row pointers stay valid and are not the caller's to
// free.
std::span<const TestKind> TestKinds()
{
    return kKinds;
}

// Compares for equality, not by bit: input and output combined match no row.
const TestKind *FindTestKind(SectionFlags section)
{
    for (const TestKind &kind : kKinds)
        if (kind.section == section)
            return &kind;
    return nullptr;
}

// The link check has no row and gives null.
const TestKind *FindTestKind(LinkOperation acquisition)
{
    for (const TestKind &kind : kKinds)
        if (kind.acquisition == acquisition)
            return &kind;
    return nullptr;
}

// Compares the whole text and its case: "input" does not find "input-start", and "Input" gives
// null.
const TestKind *FindTestKind(std::string_view name)
{
    for (const TestKind &kind : kKinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}
