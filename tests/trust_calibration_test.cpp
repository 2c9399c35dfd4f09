// The calibration's due date: its notice a week before, the refusal after it, and a date that is
// not one.
#include "tests/support/MemorySettingsStore.h"
#include "trust/CalibrationDue.h"
#include "trust/ProductionGate.h"

#include <gtest/gtest.h>

// Judges date texts against a fixed today of 2027-01-04, checking state, refusal and message
// together, then drives the production gate from a settings store held in memory. Both tests hand
// today in, so the results do not hang on the clock. In the second test just the stored text
// changes between calls, so the gate has to judge the setting afresh each time.
TEST(CalibrationDue, EachDateAgainstTodayAndWhatItRefuses)
{
    using State = CalibrationDue::State;
    const QDate today(2027, 1, 4);
    struct Case {
        const char *text;
        State state;
    };
    // Blanks around a date do not count. The notice begins at seven days: 2027-01-12 is eight days
    // ahead and still InDate.
    const Case cases[] = {
        {"", State::NotSet},
        {"   ", State::NotSet},
        {"2027-01-12", State::InDate},
        {"2027-01-11", State::DueSoon}, // seven days ahead
        {"2027-01-04", State::DueSoon}, // due today: still in date
        {" 2027-01-04 ", State::DueSoon},
        {"2027-01-03", State::Overdue},
        {"1999-12-31", State::Overdue},
        {"2027-02-30", State::Unreadable},
        {"2027/01/12", State::Unreadable},
        {"2027-1-12", State::Unreadable},
        {"2027-01-12T00:00", State::Unreadable},
        {"next week", State::Unreadable},
        {"+2027-01-12", State::Unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const CalibrationDue due = JudgeCalibrationDue(QString::fromUtf8(c.text), today);
        EXPECT_EQ(due.state, c.state);
        // NotSet does not refuse and counts as in date, while a text that is no date refuses just
        // as a past date does.
        const bool refuses = c.state == State::Overdue || c.state == State::Unreadable;
        EXPECT_EQ(due.refusesTests(), refuses);
        EXPECT_EQ(due.inDate(), !refuses);
        EXPECT_EQ(due.message().isEmpty(), c.state == State::NotSet || c.state == State::InDate);
    }
    EXPECT_EQ(JudgeCalibrationDue("2027-01-10", today).message(), "校准将于 2027-01-10 到期。");
}

TEST(CalibrationDue, TheGateReadsTheTrustSection)
{
    MemorySettingsStore store;
    const QDate today(2027, 1, 4);
    EXPECT_TRUE(ProductionRefusal(store, today).isEmpty());
    store.writeText("Trust", "calibrationDue", "2027-01-03");
    EXPECT_EQ(ProductionRefusal(store, today),
              "校准已于 2027-01-03 到期：在工程师设定新的日期之前，不能进行生产测试。");
    // An engineer's new date opens the bench again.
    store.writeText("Trust", "calibrationDue", "2028-01-03");
    EXPECT_TRUE(ProductionRefusal(store, today).isEmpty());
}
