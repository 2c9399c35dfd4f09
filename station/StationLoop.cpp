/*
 * Guards the station's cycle: each call acts in one state only and moves the loop on from there. A
 * scan out of turn is refused with a reason, while the other calls are silently ignored.
 */
#include "station/StationLoop.h"

#include "platform/Language.h"

bool StationLoop::scan(const QString &code, const QString &currentType, QString *reason)
{
    switch (current) {
    case State::Ready: break;
    case State::Halted:
        *reason = tx("The last unit's files were not all made: acknowledge that first.",
                     "上一个产品的文件没有全部生成：请先确认。");
        return false;
    default: *reason = tx("A unit is being tested.", "正在测试一个产品。"); return false;
    }
    ScannedUnit unit;
    if (!pattern.read(code, currentType, &unit, reason))
        return false;
    // Reached only once the code has been read, so a refused scan leaves the previous unit and its
    // failures in place.
    scanned = unit;
    lastFailures.clear();
    current = State::Testing;
    return true;
}

void StationLoop::testsEnded(const StationVerdict &verdict)
{
    if (current != State::Testing)
        return;
    lastVerdict = verdict;
    // Without a tested unit there are no files to wait for, so Keeping is skipped.
    current = verdict.outcome == StationOutcome::NotTested ? State::Ready : State::Keeping;
}

void StationLoop::filesKept(const QStringList &failures)
{
    if (current != State::Keeping)
        return;
    lastFailures = failures;
    current = failures.isEmpty() ? State::Ready : State::Halted;
}

void StationLoop::acknowledge()
{
    if (current == State::Halted)
        current = State::Ready;
}
