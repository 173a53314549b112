/*
 * Loads a Touchstone-style file (.S1P, .S2P or .DUT) into one S-data table and its header:
 * ParseTouchstone sets the port count and starting parameter states from the extension,
 * touchstone::Parse reads the text, and StoreFile copies the points in, filling all four notations
 * of each pair. Reading stops at the first point that cannot be held, keeping the points stored
 * before it. Only one message comes back: a stop replaces a note, otherwise the first message
 * stays. ReadTouchstone adds reading the file from disk.
 */
#include "display/sfile/touchstone_reader.h"

#include "display/calib/correction.h"
#include "display/sfile/touchstone_writer.h"
#include "link/text_rules.h"

#include <cmath>
#include <cstdio>

namespace {

std::string BaseName(const std::string& fileName) {
    const size_t sep = fileName.find_last_of("\\/");
    std::string name = sep == std::string::npos ? fileName : fileName.substr(sep + 1);
    // Cut at the first dot: "dir/amp.v2.s2p" gives "amp".
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Extension(const std::string& fileName) {
    // The last three characters, dot or not, upper-cased: "x.s2p" gives "S2P"; a shorter name is
    // used whole.
    return txt::Upper(fileName.size() >= 3 ? fileName.substr(fileName.size() - 3) : fileName);
}

constexpr const char* kRestNotRead = "; the rest of the file is not read";

/// Fills the four notations of one S-parameter from the pair as the file
/// writes it; false when a notation would not be finite.
bool StorePair(SBlock& block, touchstone::Format format, const std::array<double, 2>& v) {
    switch (format) {
    case touchstone::Format::RI:
        return StoreRi(block, {v[0], v[1]});
    case touchstone::Format::DB:
        return StoreMa(block, DbToMa({v[0], DegToRad(v[1])}));
    case touchstone::Format::MA:
        break;
    }
    // MA and any format not listed end here: magnitude as given, angle converted from degrees.
    return StoreMa(block, {v[0], DegToRad(v[1])});
}

/// Fills one table point; false when a value cannot be held.
bool StorePoint(SdataPoint& pt, const touchstone::Point& p, const touchstone::Options& o) {
    bool ok = true;
    for (size_t k = 0; k < 4; ++k) {
        if (o.resistance == 50) {
            // StorePair is evaluated before ok, so every parameter is still stored after one
            // fails.
            ok = StorePair(pt.S[k], o.format, p.raw[k]) && ok;
        } else {
            // Converted to the analyser's 50 ohms by the reader.
            ok = StoreRi(pt.S[k], p.s[k]) && ok;
        }
    }
    return ok;
}

/// Puts what the reader read into the table and its header.
TouchstoneStatus StoreFile(const touchstone::File& file, const std::string& fileName,
                                 SdataTable& table, SdataHeadRec& head) {
    TouchstoneStatus status;
    bool note = false;  // the message is a note; a stop replaces it
    const auto tell = [&](int line, const std::string& text, bool isNote) {
        if (!status.message.empty() && (isNote || !note))
            return;
        status.line = line;
        status.message = text;
        note = isNote;
    };
    static const char* const names[4] = {"S11", "S21", "S12", "S22"};
    // The parameters the file declares are marked as read from file; the not-measured comments
    // below run afterwards and so take precedence.
    for (const std::string& which : file.declared)
        for (int k = 0; k < 4; ++k)
            if (which == names[k])
                head.State(k) = kSFromFile;
    for (const std::string& c : file.comments) {
        head.Info += c + "\r";
        // Our own files say which parameters were not measured.
        const size_t said = c.find(kNotMeasuredComment);
        if (said == std::string::npos)
            continue;
        std::string rest = c.substr(said + kNotMeasuredComment.size());
        // NextToken consumes rest until it yields an empty token; names are matched
        // case-insensitively.
        for (std::string name = NextToken(rest); !name.empty(); name = NextToken(rest))
            for (int k = 0; k < 4; ++k)
                if (txt::Upper(name) == names[k])
                    head.State(k) = kSAbsent;
    }
    head.Unit = file.options.unit;
    head.Sform = file.options.formatText;
    // No note for a file without points.
    if (file.options.resistance != 50 && !file.points.empty()) {
        char r[32];
        std::snprintf(r, sizeof r, "%g", file.options.resistance);
        tell(0, fileName + ": the values are referred to " + r +
                    " ohms in the file and shown at 50 ohms", true);
    }

    int n = 0;
    int32_t previous = 0;
    bool stopped = false;
    const auto stop = [&](int line, const std::string& what) {
        stopped = true;
        tell(line, touchstone::Describe(fileName, {line, what + kRestNotRead}), false);
    };
    for (const touchstone::Point& p : file.points) {
        if (p.freqHz >= 1e8) {
            stop(p.line, "frequencies from 100 MHz on are not read");
            break;
        }
        const double tenths = txt::RoundHalfEven(p.freqHz * 10);
        // Only points before the first stored one are skipped; a later frequency of 0 fails the
        // increase check instead.
        if (tenths <= 0 && n == 0) {
            tell(p.line, touchstone::Describe(fileName, {p.line, "the point at 0 Hz is left out"}),
                 true);
            continue;
        }
        // Frequencies are compared after rounding to 0.1 Hz, so 1000.00 Hz followed by 1000.04 Hz
        // (both 10000 tenths) stops the reading.
        if (tenths <= previous) {
            stop(p.line, "the frequency does not increase");
            break;
        }
        // Reached only by a 502nd storable point, so exactly 501 points fill the table without a
        // stop.
        if (n >= kSdataPoints) {
            stop(p.line, "more than " + std::to_string(kSdataPoints) + " points");
            break;
        }
        SdataPoint& pt = table[n];
        pt.Qrg = static_cast<int32_t>(tenths);  // 1 .. 999999999
        if (!StorePoint(pt, p, file.options)) {
            stop(p.line, "a value is too large to be shown");
            break;
        }
        previous = pt.Qrg;
        // Raised point by point, so after a stop Length counts only the stored points.
        head.Length = static_cast<int16_t>(++n);
    }
    // A parser error with neither a line nor any point is reported plainly; otherwise it stops
    // like the checks above, after the points already stored.
    if (!stopped && !file.ok()) {
        if (file.error.line == 0 && file.points.empty())
            tell(0, touchstone::Describe(fileName, file.error), false);
        else
            stop(file.error.line, file.error.text);
    }
    return status;
}

} // namespace

TouchstoneStatus ParseTouchstone(std::string_view content, const std::string& fileName,
                                 SdataTable& table, SdataHeadRec& head) {
    TouchstoneStatus status;
    const std::string ext = Extension(fileName);
    head.Fileext = ext;
    touchstone::Settings settings;
    // Enough to tell that the table is full (a point at 0 Hz is left out).
    settings.maxPoints = kSdataPoints + 2;
    // The extension alone picks the starting states; for DUT every parameter starts absent and
    // only the file's declarations mark any present.
    if (ext == "S1P") {
        head.S11 = kSFromFile;
        head.S21 = head.S12 = head.S22 = kSAbsent;
        settings.ports = 1;
    } else if (ext == "S2P") {
        head.S11 = head.S21 = head.S12 = head.S22 = kSFromFile;
        settings.ports = 2;
    } else if (ext == "DUT") {
        head.S11 = head.S21 = head.S12 = head.S22 = kSAbsent;
    } else {
        // Nothing else of the header or table is touched for an unknown extension.
        status.ok = false;
        status.message = std::string(kWrongExtension);
        return status;
    }
    head.Filename = BaseName(fileName);
    head.Length = 0;  // no point of an earlier file may show through
    const touchstone::File file = touchstone::Parse(content, settings);
    return StoreFile(file, fileName, table, head);
}

TouchstoneStatus ReadTouchstone(const std::string& fileName, SdataTable& table,
                                SdataHeadRec& head) {
    const std::string ext = Extension(fileName);
    if (ext != "S1P" && ext != "S2P" && ext != "DUT")
        return ParseTouchstone("", fileName, table, head);  // sets Fileext, reports the extension
    std::string content, error;
    if (!touchstone::ReadFile(fileName, content, error))
        return {false, 0, error};
    return ParseTouchstone(content, fileName, table, head);
}
