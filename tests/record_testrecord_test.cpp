/*
 * Pins the values a TestRecord holds when constructed, and which of them ResetTestRecord puts back
 * or leaves alone. The second test dirties a record, resets it, then reads the touched fields
 * again.
 */
#include "record/TestRecord.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(TestRecord, NewDocumentValues)
{
    auto r = std::make_unique<TestRecord>();
    EXPECT_EQ(r->sectionFlags, 0);
    EXPECT_FLOAT_EQ(r->Vrms, 0.01f);
    EXPECT_FLOAT_EQ(r->Arms, 0.00001f);
    EXPECT_FLOAT_EQ(r->Vlrms, 0.01f);
    EXPECT_FLOAT_EQ(r->Afrms, 0.0001f);
    EXPECT_FLOAT_EQ(r->Alrms, 0.0001f);
    EXPECT_FLOAT_EQ(r->Akrms, 0.0001f);
    // The harmonics start at 1.0 rather than zero, entries 0 to 40 alike.
    for (int k = 0; k < 41; ++k) {
        EXPECT_EQ(r->inputCurrentHarmonics[k], 1.0f);
        EXPECT_EQ(r->inputVoltageHarmonics[k], 1.0f);
    }
}

TEST(TestRecord, ResetKeepsInputStartScalarsAndClearsTheRest)
{
    auto r = std::make_unique<TestRecord>();
    r->sectionFlags = SectionInput | SectionOutput | SectionInputStart;
    r->Vrms = 230;
    r->inputCurrentHarmonics[2] = 0.3f;
    r->cathodeCurrentWaveB[299] = 77;
    r->startAkWave[499] = 1;
    r->inStartVoltageWave[524] = 5;
    // These four are outside the reset: they must come back with exactly the values set here,
    // while the input start waveform above is zeroed.
    r->inStartVp = 311;
    r->inStartAp = 12;
    r->inStartVpTime = 5.3f;
    r->inStartApTime = 1.7f;
    ResetTestRecord(*r);
    EXPECT_EQ(r->sectionFlags, 0);
    // A reset scalar returns to its constructed value, not to zero: 230 becomes 0.01.
    EXPECT_FLOAT_EQ(r->Vrms, 0.01f);
    EXPECT_EQ(r->inputCurrentHarmonics[2], 1.0f);
    EXPECT_EQ(r->cathodeCurrentWaveB[299], 0);
    EXPECT_EQ(r->startAkWave[499], 0.0f);
    EXPECT_EQ(r->inStartVoltageWave[524], 0.0f);
    EXPECT_EQ(r->inStartVp, 311.0f);
    EXPECT_EQ(r->inStartAp, 12.0f);
    EXPECT_EQ(r->inStartVpTime, 5.3f);
    EXPECT_EQ(r->inStartApTime, 1.7f);
    // A plain value: a copy is independent.
    TestRecord copy = *r;
    copy.Vrms = 1;
    EXPECT_FLOAT_EQ(r->Vrms, 0.01f);
    EXPECT_FLOAT_EQ(copy.Vrms, 1.0f);
}

} // namespace
