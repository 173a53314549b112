/*
 * Tests the Touchstone output path. FixedPattern turns a number into zero-padded fixed-point text,
 * and TouchstoneLine joins a frequency in MHz with four magnitude and angle pairs, angles wrapped.
 * TouchstoneWriter stages a header and lines and replaces the target file only when Close
 * succeeds. SaveLiveTouchstone writes the last complete sweep of each S-parameter held in a
 * MeasureState. The last test builds sweeps with SweepBegins, then InsertLive and LiveMeasured for
 * each point, then SweepEnds, and reads the saved file back with ReadTouchstone.
 */
#include "display/sfile/touchstone_writer.h"

#include "display/measure/point_list.h"
#include "display/measure/sweep_generation.h"
#include "display/sfile/touchstone_reader.h"

#include <QFile>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Binary mode keeps the CR of each CRLF, so the expected texts can compare line ends exactly.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The second argument is the least number of integer digits, padded with zeros, and the third is
// the exact number of decimals; the sign goes before the padding, and wider integer parts keep all
// their digits, as 1234.5 does.
TEST(FixedPattern, DigitsSignsAndRounding) {
    EXPECT_EQ(FixedPattern(14.5, 3, 7), "014.5000000");
    EXPECT_EQ(FixedPattern(0.5, 3, 7), "000.5000000");
    EXPECT_EQ(FixedPattern(-45.4, 3, 5), "-045.40000");
    EXPECT_EQ(FixedPattern(1234.5, 3, 7), "1234.5000000");
    EXPECT_EQ(FixedPattern(0, 3, 5), "000.00000");
    // Rounds the decimal digits of the value itself: 0.12345675 is stored
    // as 0.123456749999..., its shortest text ends in 75 and rounds up.
    EXPECT_EQ(FixedPattern(0.12345675, 3, 7), "000.1234568");
    // Half a unit in the last decimal rounds away from zero and keeps the minus sign, while
    // -0.00000004 rounds to zero and loses it.
    EXPECT_EQ(FixedPattern(-0.00000005, 3, 7), "-000.0000001");
    EXPECT_EQ(FixedPattern(-0.00000004, 3, 7), "000.0000000");
    // Rounding can carry into a fourth integer digit: 999.99999996 becomes 1000.0000000.
    EXPECT_EQ(FixedPattern(999.99999996, 3, 7), "1000.0000000");
    EXPECT_EQ(FixedPattern(1e-12, 3, 7), "000.0000000");
    EXPECT_EQ(FixedPattern(std::nan(""), 3, 7), "000.0000000");
}

// Frequencies are in tenths of a hertz, so 145000000 divided by 10^7 is 14.5 MHz; magnitudes get
// seven decimals and angles five, and the angles 190 and -190 come out as -170 and 170.
TEST(TouchstoneLine, FieldsAnglesWithDecimalsWrapped) {
    const std::string line = TouchstoneLine(145000000, {0.5, -45.4, 1, 180, 0.25, 190, 2, -190});
    EXPECT_EQ(line,
              "014.5000000 000.5000000 -045.40000 001.0000000 180.00000 000.2500000 -170.00000 "
              "002.0000000 170.00000");
    // Angles from -180 to 180, both ends included, are kept as they are; others move by whole
    // turns: 540 becomes 180, -181 becomes 179 and 359.5 becomes -0.5.
    EXPECT_EQ(WrapDegrees(540), 180);
    EXPECT_EQ(WrapDegrees(-180), -180);
    EXPECT_EQ(WrapDegrees(-181), 179);
    EXPECT_EQ(WrapDegrees(359.5), -0.5);
}

TEST(TouchstoneWriter, WritesHeaderAndLinesThroughATemporaryFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("dut.S2P").toStdString();
    std::ofstream(path) << "old";
    TouchstoneWriter w;
    // The CR LF in the title turns into two spaces, so a title can never start a line of its own
    // in the file.
    w.WriteTouchstoneHeader(path, "Filter\r\nno 2");
    w.WriteTouchstoneLine(10000000, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(Slurp(path), "old");  // nothing replaced before Close
    std::string error;
    ASSERT_TRUE(w.Close(error)) << error;
    EXPECT_EQ(Slurp(path),
              "! Tavrel 13 S Parameter messurement result\r\n! Filter  no 2\r\n# MHz S MA R 50\r\n"
              "001.0000000 001.0000000 002.00000 003.0000000 004.00000 005.0000000 006.00000 "
              "007.0000000 008.00000\r\n");
    // A directory that does not exist is only reported by Close, and the message names the path.
    TouchstoneWriter bad;
    bad.WriteTouchstoneHeader(dir.filePath("no/such/dir/x.S2P").toStdString(), "");
    EXPECT_FALSE(bad.Close(error));
    EXPECT_NE(error.find("no/such/dir/x.S2P"), std::string::npos);
}

TEST(TouchstoneWriter, SavesTheLastCompleteSweepsAndSaysWhichParametersTheyAre) {
    auto s = std::make_unique<MeasureState>();
    // Complete sweeps of S21 and S12 over three points, then a pass of S12
    // under way that has changed the first point.
    const auto pass = [&](int k, double base, int points) {
        // Smessure selects the parameter; the saved columns show that index 1 of S is S21 and
        // index 2 is S12.
        s->Smessure = static_cast<int16_t>(k);
        SweepBegins(*s);
        for (int i = 0; i < points; ++i) {
            const int32_t f = 10000000 * (i + 1);
            const int16_t p = InsertLive(*s, f);
            // For k = 2 and i = 1 this stores magnitude 0.6 and an angle of -30.75 degrees, in
            // radians, matching the second line of the file.
            s->Sdata[0][p].S[static_cast<size_t>(k)].MA = {base + i / 10.0, DegToRad(-10.25 * (k + i))};
            LiveMeasured(*s, p, k);
        }
        // A pass counts as complete only with all three points and only when SweepEnds accepts it.
        return points == 3 && SweepEnds(*s);
    };
    QTemporaryDir dir;
    const std::string path = dir.filePath("live.S2P").toStdString();
    std::string error;
    // Before any complete sweep the save fails with a message and creates no file.
    EXPECT_FALSE(SaveLiveTouchstone(path, "run 1", *s, error));
    EXPECT_NE(error.find("No complete sweep"), std::string::npos) << error;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    ASSERT_TRUE(pass(1, 0.1, 3));
    ASSERT_TRUE(pass(2, 0.5, 3));
    // This one-point pass puts 0.9 into the first point of S12 but never ends, so the file still
    // shows 0.5 from the last complete S12 sweep.
    pass(2, 0.9, 1);
    ASSERT_TRUE(SaveLiveTouchstone(path, "run 1", *s, error)) << error;
    EXPECT_EQ(Slurp(path),
              "! Tavrel 13 S Parameter messurement result\r\n"
              "! run 1\r\n"
              "! Measured on these points (each its last complete sweep): S21 S12\r\n"
              "! Not measured on these points, written as magnitude 0 and angle 0: S11 S22\r\n"
              "# MHz S MA R 50\r\n"
              "001.0000000 000.0000000 000.00000 000.1000000 -010.25000 000.5000000 -020.50000 "
              "000.0000000 000.00000\r\n"
              "002.0000000 000.0000000 000.00000 000.2000000 -020.50000 000.6000000 -030.75000 "
              "000.0000000 000.00000\r\n"
              "003.0000000 000.0000000 000.00000 000.3000000 -030.75000 000.7000000 -041.00000 "
              "000.0000000 000.00000\r\n");

    // Read back, the parameters not measured are absent.
    auto table = std::make_unique<SdataTable>();
    SdataHeadRec head;
    // The reader marks the columns that were written as zeros as absent, because of the header's
    // note.
    ASSERT_TRUE(ReadTouchstone(path, *table, head).ok);
    EXPECT_EQ(head.Length, 3);
    EXPECT_EQ(std::vector<int>({head.S11, head.S21, head.S12, head.S22}),
              std::vector<int>({kSAbsent, kSFromFile, kSFromFile, kSAbsent}));

    // Another calibration: the sweeps are old, nothing is saved.
    MarkValuesOld(*s);
    // Once the values are marked old, no sweep counts as complete any more.
    EXPECT_FALSE(SaveLiveTouchstone(dir.filePath("old.S2P").toStdString(), "", *s, error));
}

} // namespace
