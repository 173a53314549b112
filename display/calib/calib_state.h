#pragma once
// The calibration state as every window shows it, the texts that confirm a
// calibration file, the check that a calibration's standards were really
// measured at the bridge, and the hand cabling the simulated analyser is
// told about when no S-parameter switch is fitted.

#include "display/calib/calib_table.h"
#include "display/measure/measure_state.h"

#include <string>
#include <string_view>

/// The live correction uses a calibration: one loaded from a file or made
/// by the plan (CalMastData), or a finished scan calibration (scancalOK).
/// The Smith chart, the frequency graph and the calibration window all ask
/// this one question.
bool LiveCalibrated(const MeasureState& s);
/// " Calibrated" or "Not Calibrated".
const char* CalibratedText(const MeasureState& s);

/// "Calibration Master.cd loaded" / "Calibration Master.cd saved": the
/// file's name without its folder.
std::string CalibrationLoadedText(std::string_view fileName);
std::string CalibrationSavedText(std::string_view fileName);

/// Why a calibration is refused when its open, short and load read alike.
constexpr const char* kStandardsAlikeText =
    "the standards read alike: are they connected to the bridge port?";
/// Open, short and load read alike at a point when no two of them differ by
/// more than this share of the largest reading: a bridge that sees them
/// sets them apart by its whole tracking, far more.
constexpr double kAlikeShare = 0.05;

/// Open, short and load (raw readings) read alike.
bool StandardsAlike(const Cplx& open, const Cplx& shrt, const Cplx& load);
/// At most of the points 0..Maxinuse of speed table `t` the slots
/// `openSlot`, `openSlot` + 1 (short) and `openSlot` + 2 (load) read alike.
bool StandardsReadAlike(const SpeedTable& t, int Maxinuse, int openSlot);

/// What the simulated analyser is told about its cabling: "SWITCH" when the
/// S-parameter switch routes the paths, else the hand cabling of the
/// measured parameter ("S11", "S21", "S12", "S22").
std::string_view CablingFixture(bool switchFitted, int smessure);
