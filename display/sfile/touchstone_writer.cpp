/*
 * Collects a Touchstone file as text in memory and writes it to disk only when Close runs.
 * WriteTouchstoneHeader must come first: it resets the text to the header. WriteComment inserts
 * each comment above the option line, while WriteTouchstoneLine appends data lines after it.
 * SaveLiveTouchstone picks one complete sweep as the source of the frequency points and decides
 * which of the four parameters match it. It then writes their values and leaves the rest at zero.
 */
#include "display/sfile/touchstone_writer.h"

#include "display/calib/text_file.h"
#include "display/measure/sweep_generation.h"

#include <algorithm>

void TouchstoneWriter::WriteTouchstoneHeader(const std::string& fileName,
                                             const std::string& info) {
    fileName_ = fileName;
    text_ = touchstone::TouchstoneHeader(info);
}

void TouchstoneWriter::WriteMeasuredComments(const std::array<bool, 4>& measured) {
    static const char* const names[4] = {"S11", "S21", "S12", "S22"};
    std::string said, unsaid;
    for (size_t k = 0; k < 4; ++k)
        (measured[k] ? said : unsaid) += std::string(" ") + names[k];
    WriteComment(std::string(kMeasuredComment) + said);
    if (!unsaid.empty())
        WriteComment(std::string(kNotMeasuredComment) + unsaid);
}

void TouchstoneWriter::WriteComment(const std::string& text) {
    std::string line = "! " + text;
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    // The option line is the header's last line.
    const size_t option = text_.rfind("\r\n# ");
    // The +2 steps past the CRLF, so the insert point is the start of the option line. Without
    // one, such as before any header, the comment is appended.
    const size_t at = option == std::string::npos ? text_.size() : option + 2;
    // Each new comment lands directly above the option line, so comments keep their call order.
    text_.insert(at, line + "\r\n");
}

void TouchstoneWriter::WriteTouchstoneLine(double frequency,
                                           const std::array<double, 8>& magAngle) {
    text_ += TouchstoneLine(frequency, magAngle);
    text_ += "\r\n";
}

bool TouchstoneWriter::Close(std::string& error) {
    return WriteFileAtomically(fileName_, text_, error);
}

bool SaveLiveTouchstone(const std::string& fileName, const std::string& info,
                        const MeasureState& s, std::string& error) {
    // The points: those of the first parameter with a complete sweep in the
    // current generation. Every sweep of one generation has the same points;
    // a parameter whose sweep does not is left out all the same.
    const CompleteSweep* rows = nullptr;
    // Scans in index order S11, S21, S12, S22; the first parameter complete in the current
    // generation supplies the points.
    for (int k = 0; k < 4 && !rows; ++k)
        if (CompleteCurrent(s, k))
            rows = &s.LastComplete[static_cast<size_t>(k)];
    if (!rows) {
        error = "No complete sweep on the current frequency points yet: " + fileName +
                " is not written.";
        return false;
    }
    // Caps the point count at kQrgPointCount and floors it at 0, so a negative Length writes no
    // data lines.
    const int n = std::clamp<int>(rows->Length, 0, kQrgPointCount);
    std::array<bool, 4> measured{};
    for (int k = 0; k < 4; ++k) {
        const CompleteSweep& c = s.LastComplete[static_cast<size_t>(k)];
        // Needs the same Length and the same first n frequencies as rows; the parameter behind
        // rows always passes.
        measured[static_cast<size_t>(k)] =
            CompleteCurrent(s, k) && c.Length == rows->Length &&
            std::equal(c.Qrg.begin(), c.Qrg.begin() + n, rows->Qrg.begin());
    }
    TouchstoneWriter w;
    w.WriteTouchstoneHeader(fileName, info);
    w.WriteMeasuredComments(measured);
    for (int i = 0; i < n; ++i) {
        std::array<double, 8> v{};
        for (size_t k = 0; k < 4; ++k) {
            if (!measured[k])
                continue;
            const Cplx ma = s.LastComplete[k].MA[static_cast<size_t>(i)];
            v[2 * k] = ma.real();
            // MA holds the magnitude in the real part and the angle in radians in the imaginary
            // part, e.g. 1.5708 becomes about 90 degrees. Unmeasured pairs keep the zeros from
            // v{}.
            v[2 * k + 1] = ma.imag() * 180.0 / kPi;
        }
        w.WriteTouchstoneLine(rows->Qrg[static_cast<size_t>(i)], v);
    }
    return w.Close(error);
}
