// Which sweep the live values belong to: the grid of the sweep in force
// against the rows the scan engine really reports, and what a new range
// leaves current. (Complete sweeps: touchstone_writer_test.)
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
    for (const engine::DataRecord& r : rows)
        EXPECT_TRUE(OnSweepGrid(*s, r.Idx, r.rf)) << "row " << r.Idx << " at " << r.rf;
    // The same rows are not rows of a sweep one step longer, nor of one
    // starting a tenth of a hertz higher.
    for (const SweepGrid& other : {SweepGrid{start, end, 38}, SweepGrid{start + 1, end, 37}}) {
        SetSweepGrid(*s, other.start, other.end, other.steps);
        int off = 0;
        for (const engine::DataRecord& r : rows)
            off += OnSweepGrid(*s, r.Idx, r.rf) ? 0 : 1;
        EXPECT_GT(off, static_cast<int>(rows.size()) / 2);
    }
}

TEST(SweepGeneration, ANewRangeLeavesNothingCurrentAndStandardsAreNoSweep) {
    auto s = std::make_unique<MeasureState>();
    const int16_t p = InsertLive(*s, 10000000);
    s->SdataHead[0].S21 = kSLive;
    LiveMeasured(*s, p, 1);
    ASSERT_TRUE(LiveCurrent(*s, p, 1));
    SetSweepGrid(*s, 50000000, 70000000, 2);
    InitLiv(*s);
    EXPECT_EQ(s->SdataHead[0].S21, kSAbsent) << "the header still names the old trace";
    const int16_t again = InsertLive(*s, 50000000);
    ASSERT_EQ(again, p);
    EXPECT_FALSE(LiveCurrent(*s, again, 1)) << "a reused record's value of the old range";
    // Readings of the standards during a scan calibration are shown, but
    // they are no sweep of the device to save.
    SetSweepGrid(*s, 0, 0, 0);  // a sweep of the one point
    s->Smessure = 1;
    SweepBegins(*s);
    s->ScanCalState = 3;
    LiveMeasured(*s, again, 1);
    EXPECT_TRUE(LiveCurrent(*s, again, 1));
    EXPECT_FALSE(SweepEnds(*s));
    s->ScanCalState = 0;
    SweepBegins(*s);
    LiveMeasured(*s, again, 1);
    EXPECT_TRUE(SweepEnds(*s)) << "the same pass without the scan calibration";
}

} // namespace
