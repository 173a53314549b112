#pragma once
// Touchstone output: the display program saves its live measurement as a
// two-port file in MA notation with frequencies in MHz; the line format is
// the touchstone library's (touchstone/touchstone_format.h).

#include "display/measure/measure_state.h"
#include "touchstone/touchstone_format.h"

#include <array>
#include <string>
#include <string_view>

using touchstone::FixedPattern;
using touchstone::TouchstoneLine;
using touchstone::WrapDegrees;

/// Collects a Touchstone file and writes it in one go on Close, through a
/// temporary file renamed into place.
class TouchstoneWriter {
public:
    /// Starts the file: the two comment lines (info with line breaks turned
    /// into blanks) and the option line.
    void WriteTouchstoneHeader(const std::string& fileName, const std::string& info);
    /// Adds the comment line "! " + text after the header's comment lines,
    /// before the option line (line breaks in `text` become blanks).
    void WriteComment(const std::string& text);
    /// Adds the comments that say which S-parameters (S11, S21, S12, S22)
    /// the file holds and which are written as 0 and 0 (kMeasuredComment,
    /// kNotMeasuredComment).
    void WriteMeasuredComments(const std::array<bool, 4>& measured);
    /// Adds one data line; see TouchstoneLine.
    void WriteTouchstoneLine(double frequency, const std::array<double, 8>& magAngle);
    /// Writes the file. False with a message naming the file on failure;
    /// an existing file is then unchanged.
    bool Close(std::string& error);
    const std::string& text() const { return text_; }

private:
    std::string fileName_;
    std::string text_;
};

/// The comments that say which S-parameters a saved file holds; the
/// parameters follow, separated by blanks. The reader takes the second back:
/// those parameters are absent from the table it fills.
inline constexpr std::string_view kMeasuredComment =
    "Measured on these points (each its last complete sweep):";
inline constexpr std::string_view kNotMeasuredComment =
    "Not measured on these points, written as magnitude 0 and angle 0:";

/// Saves the live measurement as it stands after the last complete sweeps:
/// one line per point of the sweep in force, in ascending frequency, with the
/// magnitudes and angles (radians converted to degrees with their decimals)
/// of every S-parameter whose last complete sweep belongs to the current
/// points and calibration (MarkValuesOld); the others are written as 0 and 0
/// and the comments say which is which. A sweep under way never reaches
/// the file. False, with nothing written, when no S-parameter has a complete
/// sweep on the current points, or when the file cannot be written.
bool SaveLiveTouchstone(const std::string& fileName, const std::string& info,
                        const MeasureState& s, std::string& error);
