#pragma once
// Which sweep the live values belong to. Every change that gives the live
// table other points or another calibration (a new range, point count or
// speed, a calibration loaded or made) starts a new generation: values
// measured before it are old. A value is current while the generation it was
// measured in is the current one; only current values are drawn, read by
// markers and saved. Per S-parameter the values of the last complete sweep
// (one pass from row 0 to the end of the scan, every point of the sweep
// corrected in the current generation) are kept apart, so that a file saved
// during a sweep holds no value of the unfinished one.

#include "display/measure/measure_state.h"

#include <cstdint>

/// Starts a new generation: every live value is old, the live table's
/// header marks its four S-parameters absent until they are measured again,
/// and the sweep under way no longer counts as a complete one.
void MarkValuesOld(MeasureState& s);

/// Live point p (2..500) holds a current value of S-parameter k (0..3).
bool LiveCurrent(const MeasureState& s, int p, int k);

/// The data path stored S-parameter k of live point p: the value is current
/// and counts for the sweep under way. While a scan calibration runs the
/// values are readings of the standards: shown, but the sweep under way is
/// no complete one (and the calibration's end makes them old).
void LiveMeasured(MeasureState& s, int16_t p, int k);

/// The sweep of table 0 the server was given; a sweep other than the one in
/// force starts a new generation.
void SetSweepGrid(MeasureState& s, int32_t start, int32_t end, int16_t steps);

/// The frequency of entry `entry` (rows 2 entry, 2 entry + 1) of the sweep,
/// computed as the server computes it.
int32_t GridQrg(const SweepGrid& g, int entry);

/// A row of table 0 with index idx at frequency qrg belongs to the sweep in
/// force (always true while the sweep is not known).
bool OnSweepGrid(const MeasureState& s, int16_t idx, int32_t qrg);

/// Row 0 of a sweep of table 0 arrived: a pass of the measured parameter begins.
void SweepBegins(MeasureState& s);

/// The server ended a scan. When the pass that ended measured every point of
/// the sweep in the current generation, its values become the parameter's
/// last complete sweep; true then.
bool SweepEnds(MeasureState& s);

/// S-parameter k has a complete sweep in the current generation.
bool CompleteCurrent(const MeasureState& s, int k);
