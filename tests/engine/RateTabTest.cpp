/*
 * Checks mireo::rateTab: which table row an arbitrary rate selects, the rate, factor, tap counts
 * and filter tables each row holds, and that each row's latency equals the resampler's delay plus
 * half the linear FIR plus at most one sample.
 */
#include "mireo/RateTab.h"
#include "mireo/Tables.h"

#include <gtest/gtest.h>

#include <limits>

using namespace mireo_tab;

// Rates pick the nearest row, a tie goes to the lower row, and zero, negative, NaN and infinite
// rates fall back to 44100. 46050 is exactly midway between 44100 and 48000; 72000 is 16200 from
// 88200 but 24000 from 48000.
TEST(RateTab, SelectsTheNearestRow)
{
    struct Case
    {
        double in;
        int32_t rate;
    };
    const Case cases[] = {
        {44100.0, 44100},
        {48000.0, 48000},
        {88200.0, 88200},
        {96000.0, 96000},
        {176400.0, 176400},
        {192000.0, 192000},
        {46050.0, 44100}, // a tie keeps the lower row
        {46050.5, 48000},
        {32000.0, 44100},
        {22050.0, 44100},
        {64000.0, 48000},
        {72000.0, 88200},
        {92100.0, 88200},
        {184200.0, 176400},
        {384000.0, 192000},
        {0.0, 44100},
        {-48000.0, 44100},
        {std::numeric_limits<double>::quiet_NaN(), 44100},
        {std::numeric_limits<double>::infinity(), 44100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mireo::rateTab(c.in).rate, c.rate) << c.in;
}

TEST(RateTab, RowsHoldTheirSets)
{
    struct Row
    {
        int32_t rate, base, factor, latency, rsTaps, linTaps;
        const double *lin, *hp, *rs;
    };
    const Row rows[] = {
        {44100, 44100, 1, 87, 1, 175, kLin44100, kHp44100, kRs44100},
        {48000, 48000, 1, 87, 1, 175, kLin48000, kHp48000, kRs48000},
        {88200, 44100, 2, 119, 71, 99, kLin88200, kHp88200, kRs88200},
        {96000, 48000, 2, 119, 71, 99, kLin96000, kHp96000, kRs96000},
        {176400, 44100, 4, 152, 91, 123, kLin176400, kHp176400, kRs176400},
        {192000, 48000, 4, 152, 91, 123, kLin192000, kHp192000, kRs192000},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.rate);
        const mireo::RateTab& t = mireo::rateTab(r.rate);
        EXPECT_EQ(t.rate, r.rate);
        EXPECT_EQ(t.baseRate, r.base);
        EXPECT_EQ(t.factor, r.factor);
        // The host rate is always the base rate times the oversampling factor.
        EXPECT_EQ(t.rate, t.baseRate * t.factor);
        EXPECT_EQ(t.latency, r.latency);
        EXPECT_EQ(t.rsTaps, r.rsTaps);
        EXPECT_EQ(t.linTaps, r.linTaps);
        EXPECT_EQ(t.scSections, 3);
        EXPECT_EQ(t.satSections, 1);
        EXPECT_EQ(t.lin, r.lin);
        EXPECT_EQ(t.hp, r.hp);
        EXPECT_EQ(t.rs, r.rs);
        // The sidechain, saturation and cap tables depend only on the base family, not on the
        // factor.
        const bool fam44 = r.base == 44100;
        EXPECT_EQ(t.sc, fam44 ? kSc44100 : kSc48000);
        EXPECT_EQ(t.sat, fam44 ? kSat44100 : kSat48000);
        EXPECT_EQ(t.cap, fam44 ? kCap44100 : kCap48000);
    }
}

TEST(RateTab, LatencyCoversResamplerAndToneFilter)
{
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        const mireo::RateTab& t = mireo::rateTab(rate);
        // At 88200: 2 × 35 = 70 plus (99 - 1) / 2 = 49 gives 119, remainder 0. At 176400: 2 × 45 =
        // 90 plus 61 gives 151, one short of 152. At the base rates there is no resampler, and 87
        // is all FIR.
        const int d = t.factor > 1 ? 2 * ((t.rsTaps - 1) / 2) : 0;
        EXPECT_EQ(t.latency - d - (t.linTaps - 1) / 2, t.factor == 4 ? 1 : 0) << rate;
    }
}
