// Marker readings against the formulas, on devices read from Touchstone
// files: a 25 ohm resistor, a series RLC circuit and a delay line.
#include "display/graph/marker_model.h"
#include "display/graph/marker_text.h"
#include "display/sfile/touchstone_reader.h"
#include "graph_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace graphtest;

namespace {

constexpr double kTwoPi = 2 * 3.14159265358979;

/// Reads a Touchstone text into stored table 9 and copies its points into the
/// live table, as a sweep over the file's frequencies would leave them.
void LoadAsLive(MeasureState& s, const std::string& text, const std::string& name) {
    // The parse must succeed and also leave no message, so a file that loads with a warning fails
    // here too.
    const TouchstoneStatus st = ParseTouchstone(text, name, s.Sdata[9], s.SdataHead[9]);
    ASSERT_TRUE(st.ok) << st.message;
    ASSERT_TRUE(st.message.empty()) << st.message;
    for (int i = 0; i < s.SdataHead[9].Length; ++i) {
        const SdataPoint& pt = s.Sdata[9][i];
        // InsertLive gives the slot of the live table 0 for this frequency, and the whole file
        // point, every S-parameter included, is copied into it.
        const int16_t p = InsertLive(s, pt.Qrg);
        s.Sdata[0][p] = pt;
        // Each of the four S-parameters of the new slot is marked measured, as a sweep would after
        // reading it.
        for (int k = 0; k < 4; ++k)
            LiveMeasured(s, p, k);
    }
    // Table 0's per-parameter state follows the file: a parameter the file lacks stays absent, so
    // ReadAt reports nothing for it, as S21 of a one-port file shows below.
    for (int k = 0; k < 4; ++k)
        s.SdataHead[0].State(k) = s.SdataHead[9].State(k) == kSAbsent ? int16_t{kSAbsent} : int16_t{kSLive};
}

// Reflection coefficient against 50 ohm: for Z = 25 it is -25 / 75 = -1/3.
std::complex<double> GammaOf(std::complex<double> z) { return (z - 50.0) / (z + 50.0); }

// Builds one-port Touchstone text with frequencies in MHz and S11 as real and imaginary parts, for
// n evenly spaced points from f0 to f1 inclusive; n must be at least 2 for the spacing.
std::string S1p(const std::function<std::complex<double>(double)>& z, double f0, double f1, int n) {
    std::ostringstream o;
    // Fifteen digits so the values read back hold to the 1e-12 tolerances below.
    o.precision(15);
    o << "! test device\n# MHz S RI R 50\n";
    for (int i = 0; i < n; ++i) {
        // With f0 = 1, f1 = 50 and n = 50 the step is 1 MHz, so i = 9 gives 10 MHz.
        const double mhz = f0 + (f1 - f0) * i / (n - 1);
        const auto g = GammaOf(z(mhz * 1e6));
        o << mhz << " " << g.real() << " " << g.imag() << "\n";
    }
    return o.str();
}

TEST(MarkerReadings, ResistorOf25Ohm) {
    auto s = NewState();
    LoadAsLive(*s, S1p([](double) { return std::complex<double>(25, 0); }, 1, 50, 50), "r25.s1p");
    // ReadAt takes ten times the frequency in hertz, as every call here passes it: 10.5 MHz lies
    // between the file's 10 and 11 MHz points, and index 0 is S11.
    const MarkerReading r = ReadAt(*s, 0, 10.5e6 * 10, 0);  // between two points
    ASSERT_TRUE(r.found);
    // Gamma is the same at every point, so reading between points still gives -1/3 exactly.
    EXPECT_NEAR(r.s.real(), -1.0 / 3, 1e-12);
    EXPECT_NEAR(r.returnLoss, -20 * std::log10(1.0 / 3), 1e-9);  // 9.54 dB
    // VSWR = (1 + 1/3) / (1 - 1/3) = 2.
    EXPECT_NEAR(r.vswr, 2.0, 1e-9);
    EXPECT_NEAR(r.z.real(), 25.0, 1e-9);
    EXPECT_NEAR(r.z.imag(), 0.0, 1e-9);
    // A pure resistance has no reactance, so neither an equivalent inductance nor a capacitance is
    // reported.
    EXPECT_NEAR(r.henry, 0, 1e-18);
    EXPECT_NEAR(r.farad, 0, 1e-18);
    // A negative real Gamma has a phase of +180 or -180 degrees; either is accepted.
    EXPECT_NEAR(std::abs(r.phaseDeg), 180.0, 1e-9);
    // 0.5 MHz lies below the first point at 1 MHz.
    EXPECT_FALSE(ReadAt(*s, 0, 0.5e6 * 10, 0).found) << "below the first point";
    EXPECT_FALSE(ReadAt(*s, 0, 10e6 * 10, 1).found) << "S21 is not in the table";
}

TEST(MarkerReadings, SeriesRlcAtAndOffResonance) {
    const double R = 10, L = 1e-6, C = 100e-12;
    const auto z = [=](double hz) {
        const double w = kTwoPi * hz;
        // Z = R + j(wL - 1/(wC)); resonance is at 1/(2 pi sqrt(LC)), about 15.9 MHz, so 5 MHz is
        // capacitive while 16 and 30 MHz are inductive.
        return std::complex<double>(R, w * L - 1 / (w * C));
    };
    auto s = NewState();
    LoadAsLive(*s, S1p(z, 1, 40, 40), "rlc.s1p");
    // At a point of the file: the formulas exactly.
    for (double mhz : {5.0, 16.0, 30.0}) {
        const MarkerReading r = ReadAt(*s, 0, mhz * 1e7, 0);
        ASSERT_TRUE(r.found);
        const auto zz = z(mhz * 1e6);
        // Z is recovered from Gamma, so the tolerance scales with |Z|.
        EXPECT_NEAR(r.z.real(), R, 1e-6 * std::abs(zz));
        EXPECT_NEAR(r.z.imag(), zz.imag(), 1e-6 * std::abs(zz));
        const double w = kTwoPi * mhz * 1e6;
        // A positive reactance is reported as the inductance X/w alone, a negative one as the
        // capacitance -1/(wX) alone.
        if (zz.imag() > 0) {
            EXPECT_NEAR(r.henry, zz.imag() / w, 1e-6 * zz.imag() / w);
            EXPECT_EQ(r.farad, 0);
        } else {
            EXPECT_NEAR(r.farad, -1 / (w * zz.imag()), 1e-6 * -1 / (w * zz.imag()));
            EXPECT_EQ(r.henry, 0);
        }
        EXPECT_NEAR(r.vswr, (1 + std::abs(GammaOf(zz))) / (1 - std::abs(GammaOf(zz))), 1e-9);
    }
    // Well below resonance the circuit is the capacitor; well above, the inductor.
    EXPECT_NEAR(ReadAt(*s, 0, 1e7, 0).farad, C / (1 - std::pow(kTwoPi * 1e6, 2) * L * C), 1e-15);
    const double w40 = kTwoPi * 40e6;
    // 4e8 is the last point, 40 MHz, where X/w = L - 1/(w^2 C).
    EXPECT_NEAR(ReadAt(*s, 0, 4e8, 0).henry, L - 1 / (w40 * w40 * C), 1e-6 * L);
}

TEST(MarkerReadings, GroupDelayOfADelayLine) {
    const double tau = 20e-9;
    std::ostringstream o;
    o.precision(15);
    o << "# MHz S MA R 50\n";
    for (int i = 0; i <= 60; ++i) {
        const double mhz = 1 + 0.5 * i;
        // The phase falls by 360 f tau degrees, wrapped into -180..180; between points 0.5 MHz
        // apart it moves by 3.6 degrees, so the wrap stays unambiguous.
        const double deg = std::remainder(-360.0 * mhz * 1e6 * tau, 360.0);
        // Two-port order S11 S21 S12 S22, as magnitude and angle: matched ends of 0.01 and a
        // transmission of 0.5 at the delay's phase.
        o << mhz << " 0.01 0 0.5 " << deg << " 0.5 " << deg << " 0.01 0\n";
    }
    auto s = NewState();
    LoadAsLive(*s, o.str(), "line.s2p");
    for (double mhz : {3.0, 7.25, 30.9}) {
        // Index 1 is S21; 7.25 and 30.9 MHz lie between points, 3 MHz on one.
        const MarkerReading r = ReadAt(*s, 0, mhz * 1e7, 1);
        ASSERT_TRUE(r.found);
        ASSERT_TRUE(r.groupDelay);
        EXPECT_NEAR(*r.groupDelay, tau, 1e-6 * tau) << mhz;
        // |S21| = 0.5 is -6.02 dB.
        EXPECT_NEAR(r.db, 20 * std::log10(0.5), 1e-9);
    }
    // The last point takes the interval to its lower neighbour.
    ASSERT_TRUE(ReadAt(*s, 0, 31e7, 1).groupDelay);
    EXPECT_NEAR(*ReadAt(*s, 0, 31e7, 1).groupDelay, tau, 1e-6 * tau);
    // Both frequencies equal leave no interval to divide by, so no delay is returned.
    EXPECT_FALSE(GroupDelay(0, 1, 5e6, 5e6));
}

TEST(MarkerReadings, TableRowsWithReferenceDifferences) {
    auto s = NewState();
    for (int i = 0; i <= 100; ++i)
        Put(*s, SweepQrg(i), 1, std::polar(std::pow(10.0, (-10.0 - 0.1 * i) / 20), -0.02 * i));
    MarkerTable m;
    // Place puts a marker where a kept click lies; without one it gives -1.
    EXPECT_EQ(m.Place(kMarkQrg, 1, false), -1) << "no click kept yet";
    m.MarkerId(SweepQrg(10), -11, 0, 1, -11);
    // After MarkerId keeps the click at point 10, Place puts marker 0 there.
    EXPECT_EQ(m.Place(kMarkQrg, 1, false), 0);
    // PlaceAt needs no click and takes the next free index, 1.
    EXPECT_EQ(m.PlaceAt(kMarkMagS21, SweepQrg(30), 1, false), 1);
    m.setReference(0);
    const auto rows = MarkerRows(*s, m);
    ASSERT_EQ(rows.size(), 2u);
    // The reference marker's number is followed by R.
    EXPECT_EQ(rows[0].cells[0], "1 R");
    EXPECT_EQ(rows[1].cells[1], "S21");
    EXPECT_EQ(rows[1].cells[2], "16MHz");
    EXPECT_EQ(rows[1].cells[3], "-13.00");
    // The difference columns are this marker minus the reference: -13 - (-11) = -2 dB, and -0.6 -
    // (-0.2) = -0.4 rad, shown in degrees to one decimal.
    EXPECT_EQ(rows[1].cells[10], "10MHz");
    EXPECT_EQ(rows[1].cells[11], "-2.00");
    EXPECT_EQ(rows[1].cells[12], QString::number(-0.4 * 180 / kPi, 'f', 1));
    // Fills every remaining index up to kMarkers, so the next PlaceAt finds none free.
    for (int k = 2; k < MarkerTable::kMarkers; ++k)
        EXPECT_GE(m.PlaceAt(kMarkPhaseS21, SweepQrg(k), 1, false), 0);
    EXPECT_EQ(m.PlaceAt(kMarkPhaseS21, SweepQrg(1), 1, false), -1) << "eleven at most";
    m.Remove(0);
    EXPECT_EQ(m.reference(), -1) << "the reference went with its marker";
    // A zero reading (no signal through) shows the floor, never "-inf".
    Put(*s, SweepQrg(60), 1, {0, 0});
    // Indices do not shift when marker 0 is removed: the former index 1 keeps its number and is
    // moved by it.
    m.Move(1, SweepQrg(60));
    const auto zero = MarkerRows(*s, m);
    ASSERT_EQ(zero[0].marker, 1);
    // The magnitude is zero, so its dB value is minus infinity; the cell clamps it.
    EXPECT_EQ(zero[0].cells[3], "< -200");
    EXPECT_EQ(DbText(201), "> 200");
    EXPECT_EQ(DbText(std::nan("")), "-");
    // SiText picks the SI prefix and trims trailing zeros.
    EXPECT_EQ(SiText(4.7e-12, "F"), "4.7 pF");
    EXPECT_EQ(SiText(1.25e-6, "H"), "1.25 µH");
}

} // namespace
