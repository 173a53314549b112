/*
 * Answers whether the live correction uses a calibration, builds the texts that confirm a
 * calibration file by its base name, and tests whether a speed table's open, short and load
 * readings are too close to tell apart. StandardsReadAlike applies StandardsAlike point by point
 * and decides by majority.
 */
#include "display/calib/calib_state.h"

#include <algorithm>
#include <cmath>

bool LiveCalibrated(const MeasureState& s) { return s.CalMastData || s.scancalOK; }

const char* CalibratedText(const MeasureState& s) {
    return LiveCalibrated(s) ? " Calibrated" : "Not Calibrated";
}

namespace {

std::string_view BaseName(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string CalibrationLoadedText(std::string_view fileName) {
    return "Calibration " + std::string(BaseName(fileName)) + " loaded";
}

std::string CalibrationSavedText(std::string_view fileName) {
    return "Calibration " + std::string(BaseName(fileName)) + " saved";
}

bool StandardsAlike(const Cplx& open, const Cplx& shrt, const Cplx& load) {
    const double spread =
        std::max({std::abs(open - shrt), std::abs(open - load), std::abs(shrt - load)});
    const double largest = std::max({std::abs(open), std::abs(shrt), std::abs(load)});
    // Example: open 1, short 0.98, load 1.02 spread by 0.04, within 0.05 × 1.02 = 0.051, so they
    // read alike; three zero readings read alike too.
    return spread <= kAlikeShare * largest;
}

bool StandardsReadAlike(const SpeedTable& t, int Maxinuse, int openSlot) {
    // The short and load slots must exist after openSlot.
    if (openSlot < 0 || openSlot + 2 >= kCalSlots)
        return false;
    const int last = std::clamp(Maxinuse, 0, kCalPoints - 1);
    const auto o = static_cast<size_t>(openSlot);
    int alike = 0;
    for (int i = 0; i <= last; ++i) {
        const auto& slot = t.points[static_cast<size_t>(i)].slot;
        alike += StandardsAlike(slot[o], slot[o + 1], slot[o + 2]);
    }
    // A strict majority: with Maxinuse 3 the points are four, so three must read alike.
    return 2 * alike > last + 1;
}

std::string_view CablingFixture(bool switchFitted, int smessure) {
    static constexpr std::string_view kHand[4] = {"S11", "S21", "S12", "S22"};
    // The double modulo keeps a negative smessure within 0..3: -1 gives 3, "S22".
    return switchFitted ? "SWITCH" : kHand[static_cast<size_t>(((smessure % 4) + 4) % 4)];
}
