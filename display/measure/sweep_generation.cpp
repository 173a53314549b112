/*
 * Keeps the generation counter that decides which live values are current: MarkValuesOld raises it
 * and blanks the live table's header, LiveMeasured stamps a point's value with it, and
 * SweepBegins, LiveMeasured and SweepEnds count one pass so that a pass covering every live point
 * is copied into LastComplete. SetSweepGrid and OnSweepGrid check rows against the sweep the
 * server was given, whose entry frequencies GridQrg recomputes. SweepBegins must come before a
 * pass's LiveMeasured calls for them to be counted.
 */
#include "display/measure/sweep_generation.h"

#include "display/measure/point_list.h"
#include "link/text_rules.h"

#include <algorithm>
#include <limits>

namespace {

bool ValidParameter(int k) { return k >= 0 && k <= 3; }
bool ValidPoint(int p) { return p >= 2 && p < kQrgPointCount; }

} // namespace

void MarkValuesOld(MeasureState& s) {
    ++s.Generation;
    // Unsigned wrap past 4294967295 would land on 0, the value the zero-initialised SGen and
    // LastComplete entries hold.
    if (s.Generation == 0)
        s.Generation = 1;  // 0 marks values that never are current
    // The pass under way started in the old generation, so SweepEnds must refuse it.
    s.PassGeneration = 0;
    if (s.Livestable >= 0 && s.Livestable < kSdataTables)
        for (int k = 0; k < 4; ++k)
            s.SdataHead[static_cast<size_t>(s.Livestable)].State(k) = kSAbsent;
}

bool LiveCurrent(const MeasureState& s, int p, int k) {
    return ValidPoint(p) && ValidParameter(k) &&
           s.QrgPoints[static_cast<size_t>(p)].SGen[static_cast<size_t>(k)] == s.Generation;
}

void LiveMeasured(MeasureState& s, int16_t p, int k) {
    if (!ValidPoint(p) || !ValidParameter(k))
        return;
    s.QrgPoints[static_cast<size_t>(p)].SGen[static_cast<size_t>(k)] = s.Generation;
    if (s.ScanCalState != 0)
        s.PassGeneration = 0;  // readings of the standards: drawn, never a sweep to save
    else if (s.PassGeneration == s.Generation && k == s.PassParameter)
        ++s.PassCount;  // each point of a sweep is corrected once per pass
}

void SetSweepGrid(MeasureState& s, int32_t start, int32_t end, int16_t steps) {
    if (s.Grid.start == start && s.Grid.end == end && s.Grid.steps == steps)
        return;
    s.Grid = SweepGrid{start, end, steps};
    MarkValuesOld(s);
}

int32_t GridQrg(const SweepGrid& g, int entry) {
    if (g.steps <= 0)
        return 0;
    // Example: start 1000000, end 2000000, steps 100 gives step 10000; entry 0 is 990000, entry 1
    // is 1000000, entry 101 is 2000000.
    const double step = (static_cast<double>(g.end) - static_cast<double>(g.start)) / g.steps;
    const double f = txt::RoundHalfEven(static_cast<double>(g.start) + entry * step - step);
    return static_cast<int32_t>(std::clamp<double>(f, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

bool OnSweepGrid(const MeasureState& s, int16_t idx, int32_t qrg) {
    if (s.Grid.steps <= 0)
        return true;
    // Rows 2i and 2i + 1 share entry i, e.g. idx 7 is entry 3; entries run 0..steps + 1.
    const int entry = idx / 2;
    return idx >= 0 && entry <= s.Grid.steps + 1 && qrg == GridQrg(s.Grid, entry);
}

void SweepBegins(MeasureState& s) {
    s.PassGeneration = s.Generation;
    s.PassParameter = s.Smessure;
    s.PassCount = 0;
}

bool SweepEnds(MeasureState& s) {
    const int k = s.PassParameter;
    // The pass counts once per corrected point, so it must match the live points without the two
    // end records and, with a known grid, steps + 1 (101 for 100 steps).
    const bool whole = s.PassGeneration == s.Generation && k == s.Smessure &&
                       ValidParameter(k) && s.PassCount > 0 &&
                       s.PassCount == s.LiveCount - 2 &&
                       (s.Grid.steps <= 0 || s.PassCount == s.Grid.steps + 1) &&
                       s.Livestable >= 0 && s.Livestable < kSdataTables;
    // Cleared before every return: a second scan-end report finds PassGeneration 0, never equal to
    // Generation, and saves nothing.
    s.PassGeneration = 0;
    if (!whole)
        return false;
    // A count alone could hide one point measured twice and another not at all; each live point
    // must carry the current stamp.
    for (int16_t p = NextLive(s, kLowerEnd); p != kUpperEnd; p = NextLive(s, p))
        if (!LiveCurrent(s, p, k))
            return false;
    CompleteSweep& keep = s.LastComplete[static_cast<size_t>(k)];
    const SdataTable& live = s.Sdata[static_cast<size_t>(s.Livestable)];
    int16_t n = 0;
    for (int16_t p = NextLive(s, kLowerEnd); p != kUpperEnd; p = NextLive(s, p), ++n) {
        keep.Qrg[static_cast<size_t>(n)] = s.QrgPoints[static_cast<size_t>(p)].Qrg;
        // The live table is read by record index p, so Sdata rows line up with QrgPoints records;
        // the keep arrays are filled densely from 0.
        keep.MA[static_cast<size_t>(n)] = live[static_cast<size_t>(p)].S[static_cast<size_t>(k)].MA;
    }
    keep.Length = n;
    keep.Generation = s.Generation;
    return true;
}

bool CompleteCurrent(const MeasureState& s, int k) {
    // A stamped but empty sweep does not count.
    return ValidParameter(k) && s.LastComplete[static_cast<size_t>(k)].Generation == s.Generation &&
           s.LastComplete[static_cast<size_t>(k)].Length > 0;
}
