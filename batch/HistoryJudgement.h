#pragma once
#include "history/HistoryRow.h"
#include "limits/Verdict.h"

// What a history row keeps of a test's verdict: its summary, whether it passed (nothing when no
// limit applied), the profile's type pattern ("default" for the built-in profile) and the limits
// file's checksum.
inline HistoryJudgement HistoryJudgementOf(const Verdict &verdict)
{
    HistoryJudgement j(verdict.summary());
    if (verdict.passed())
        j.passed = true;
    else if (verdict.failed())
        j.passed = false;
    j.limitsProfile = verdict.profileType.isEmpty() ? QStringLiteral("default") : verdict.profileType;
    j.limitsSha256 = verdict.limitsSha256;
    return j;
}
