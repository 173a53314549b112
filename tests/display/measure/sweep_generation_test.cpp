// Which sweep the live values belong to: the grid of the sweep in force
// against the rows the scan engine really reports, and the last complete
// sweep against unfinished and old ones.
#include "display/measure/point_list.h"
#include "display/measure/sweep_generation.h"
#include "server/engine/sim_harness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SweepGeneration, TheEnginesRowsLieOnTheGridOfTheirSweepAndNoOtherOne) {
    // A range whose step is no whole number of tenths of a hertz: the
    // frequencies are rounded, as the engine rounds them.
    harness::SimRig rig({.noise = false});
    ASSERT_TRUE(rig.ok()) << rig.error();
    const int32_t start = 10000003, end = 160000017;
    ASSERT_EQ(rig.vna().SetUpScan(0, 37, start, end, 3, 1, 24, 0, 0, 0, 0, 0),
              engine::VnaResult::Ok);
    const auto rows = rig.Run(0, 1);
    ASSERT_EQ(rows.size(), 2u * 39);
    auto s = std::make_unique<MeasureState>();
    SetSweepGrid(*s, start, end, 37);
    int off = 0;
    for (const engine::DataRecord& r : rows)
        EXPECT_TRUE(OnSweepGrid(*s, r.Idx, r.rf)) << "row " << r.Idx << " at " << r.rf;
    // The same rows are not rows of a sweep one step longer, nor of one
    // starting a tenth of a hertz higher.
    for (const SweepGrid& other : {SweepGrid{start, end, 38}, SweepGrid{start + 1, end, 37}}) {
        SetSweepGrid(*s, other.start, other.end, other.steps);
        off = 0;
        for (const engine::DataRecord& r : rows)
            off += OnSweepGrid(*s, r.Idx, r.rf) ? 0 : 1;
        EXPECT_GT(off, static_cast<int>(rows.size()) / 2);
    }
}

/// One pass over `freqs` measuring parameter k with values `value + i`;
/// `ends` false leaves it unfinished.
void Pass(MeasureState& s, const std::vector<int32_t>& freqs, int k, double value, bool ends,
          bool* kept = nullptr) {
    s.Smessure = static_cast<int16_t>(k);
    SweepBegins(s);
    for (size_t i = 0; i < freqs.size(); ++i) {
        const int16_t p = InsertLive(s, freqs[i]);
        s.Sdata[0][p].S[static_cast<size_t>(k)].MA = {value + double(i), 0.5};
        LiveMeasured(s, p, k);
    }
    if (ends) {
        const bool k2 = SweepEnds(s);
        if (kept)
            *kept = k2;
    }
}

TEST(SweepGeneration, OnlyACompleteSweepOfTheCurrentPointsIsKept) {
    auto s = std::make_unique<MeasureState>();
    SetSweepGrid(*s, 10000000, 30000000, 2);
    InitLiv(*s);
    const std::vector<int32_t> grid{10000000, 20000000, 30000000};
    bool kept = false;
    Pass(*s, grid, 1, 1.0, true, &kept);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(CompleteCurrent(*s, 1));
    EXPECT_EQ(s->LastComplete[1].Length, 3);
    EXPECT_EQ(s->LastComplete[1].Qrg[2], 30000000);
    EXPECT_EQ(s->LastComplete[1].MA[2], Cplx(3.0, 0.5));

    // A pass under way changes the live values, not the kept ones.
    Pass(*s, {10000000}, 1, 9.0, false);
    EXPECT_EQ(s->LastComplete[1].MA[0], Cplx(1.0, 0.5));
    EXPECT_TRUE(SweepEnds(*s) == false) << "a pass of one point out of three is no sweep";
    EXPECT_EQ(s->LastComplete[1].MA[0], Cplx(1.0, 0.5));

    // S12 measured after S21 on the same points: both current.
    Pass(*s, grid, 2, 5.0, true, &kept);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(CompleteCurrent(*s, 1) && CompleteCurrent(*s, 2));

    // A new range: nothing is current any more, the header says so, and a
    // pass that began before it does not count.
    SweepBegins(*s);
    SetSweepGrid(*s, 50000000, 70000000, 2);
    InitLiv(*s);
    EXPECT_FALSE(CompleteCurrent(*s, 1) || CompleteCurrent(*s, 2));
    EXPECT_EQ(s->SdataHead[0].S21, kSAbsent);
    EXPECT_EQ(s->SdataHead[0].S12, kSAbsent);
    const int16_t p = InsertLive(*s, 50000000);
    EXPECT_FALSE(LiveCurrent(*s, p, 1)) << "a reused record's old value";
    LiveMeasured(*s, p, 2);
    EXPECT_FALSE(SweepEnds(*s));

    // A scan calibration's readings of the standards are never current.
    s->ScanCalState = 3;
    LiveMeasured(*s, p, 2);
    EXPECT_FALSE(LiveCurrent(*s, p, 2));
}

} // namespace
