/*
 * Computes marker readings from the live S-data and keeps the table of up to eleven markers.
 * ReadAt finds the two live points around a frequency and interpolates the coefficient between
 * them. It then derives dB and phase, plus return loss, VSWR, impedance and L/C for reflection or
 * group delay for transmission, using the formulas above it. MarkerTable places markers at a kept
 * right-click (MarkerId before Place) or at a given frequency. Follow re-reads every used marker
 * from the live table and reports the ones that changed as a bit mask. Frequencies are held in 0.1
 * Hz and turned into Hz only for the readings.
 */
#include "display/graph/marker_model.h"

#include "display/graph/qrg_scales.h"
#include "display/graph/trace_map.h"
#include "display/measure/point_list.h"
#include "display/measure/sweep_generation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kTwoPi = 2 * 3.14159265358979;
}

// Return loss is -20 log10 |Γ|, so |Γ| = 0.5 gives 6.02 dB; a perfect match (|Γ| = 0) gives
// infinity instead of a logarithm of zero.
double ReturnLoss(std::complex<double> gamma) {
    const double m = std::abs(gamma);
    if (m <= 0)
        return std::numeric_limits<double>::infinity();
    return -20.0 * std::log10(m);
}

// The negated test also catches NaN; |Γ| = 0.5 gives 1.5 / 0.5 = 3, and any |Γ| of 1 or more is
// infinite.
double Vswr(std::complex<double> gamma) {
    const double m = std::abs(gamma);
    if (!(m < 1.0))
        return std::numeric_limits<double>::infinity();
    return (1.0 + m) / (1.0 - m);
}

std::complex<double> Impedance(std::complex<double> gamma, double z0) {
    const std::complex<double> d = 1.0 - gamma;
    // Γ of exactly 1 would divide by zero; Γ = 0 gives z0 itself.
    if (std::abs(d) == 0)
        return {std::numeric_limits<double>::infinity(), 0};
    return z0 * (1.0 + gamma) / d;
}

void EquivalentLC(double x, double hz, double& henry, double& farad) {
    henry = farad = 0;
    // With ω = 2πf, X = -100 Ω at 1 MHz gives C = 1 / (ω·100) ≈ 1.59 nF, and X = +100 Ω gives L =
    // 100 / ω ≈ 15.9 µH.
    if (!(hz > 0) || x == 0 || !std::isfinite(x))
        return;
    const double w = kTwoPi * hz;
    if (x > 0)
        henry = x / w;
    else
        farad = -1.0 / (w * x);
}

std::optional<double> GroupDelay(double phi1, double phi2, double hz1, double hz2) {
    if (hz1 == hz2 || !std::isfinite(phi1) || !std::isfinite(phi2))
        return std::nullopt;
    // A phase that falls by 0.1 rad over 1 MHz gives 0.1 / (2π·1e6) ≈ 15.9 ns; wrapping the step
    // keeps a jump across ±π from reading as a huge delay.
    double d = std::remainder(phi2 - phi1, kTwoPi);  // within ±π
    return -d / (kTwoPi * (hz2 - hz1));
}

MarkerReading ReadAt(const MeasureState& s, int t, double f, int k, double z0) {
    MarkerReading r;
    r.k = k;
    r.frequencyHz = f / 10.0;
    // Outside the tables, outside parameters 0..3, or for a parameter the table does not hold, the
    // reading comes back not found and not old.
    if (t < 0 || t >= kSdataTables || k < 0 || k > 3 || s.SdataHead[static_cast<size_t>(t)].State(k) == kSAbsent)
        return r;
    const SdataTable& tab = s.Sdata[static_cast<size_t>(t)];
    int16_t a = -1, b = -1;
    // a ends as the last live point at or below f and b as the first at or above it; both are the
    // same point when f lies on one. With points at 100, 200 and 300 and f = 250, a is 200 and b
    // is 300.
    for (int16_t p = NextLive(s, kLowerEnd); p != kUpperEnd; p = NextLive(s, p)) {
        if (s.QrgPoints[p].Qrg <= f)
            a = p;
        if (s.QrgPoints[p].Qrg >= f) {
            b = p;
            break;
        }
    }
    if (a < 0 || b < 0) {
        const SweepGrid& g = s.Grid;
        // Without a bracketing pair the reading is old only when f lies within the sweep in force,
        // i.e. waiting to be measured, not off the sweep.
        r.old = g.steps > 0 && f >= std::min(g.start, g.end) && f <= std::max(g.start, g.end);
        return r;
    }
    if (!LiveCurrent(s, a, k) || !LiveCurrent(s, b, k)) {
        r.old = true;
        return r;
    }
    const double fa = s.QrgPoints[a].Qrg, fb = s.QrgPoints[b].Qrg;
    const Cplx ga = tab[static_cast<size_t>(a)].S[static_cast<size_t>(k)].RI;
    const Cplx gb = tab[static_cast<size_t>(b)].S[static_cast<size_t>(k)].RI;
    // u runs from 0 at a to 1 at b, and is 0 when a and b coincide.
    const double u = fb > fa ? (f - fa) / (fb - fa) : 0.0;
    // Magnitude and phase (the shorter way round) separately, so a rotating
    // coefficient keeps its magnitude between two points.
    const double pa = std::arg(ga), step = std::remainder(std::arg(gb) - pa, kTwoPi);
    // Phases of 170° and -170° give a step of +20°, so halfway the phase is 180°, not 0°.
    r.s = std::polar(std::abs(ga) + u * (std::abs(gb) - std::abs(ga)), pa + u * step);
    r.found = true;
    const double m = std::abs(r.s);
    r.db = m > 0 ? 20.0 * std::log10(m) : -std::numeric_limits<double>::infinity();
    r.phaseDeg = std::arg(r.s) * 180.0 / 3.14159265358979;
    if (IsReflection(k)) {
        r.returnLoss = ReturnLoss(r.s);
        r.vswr = Vswr(r.s);
        r.z = Impedance(r.s, z0);
        EquivalentLC(r.z.imag(), r.frequencyHz, r.henry, r.farad);
    } else {
        // The delay over the measured interval around f; at a point, the
        // interval to its higher (or, at the top, lower) neighbour.
        int16_t lo = a, hi = b;
        // Exactly on a point there is no interval, so the next live point is taken, or at the top
        // the previous one; a single point leaves lo equal to hi and no delay.
        if (lo == hi) {
            const int16_t n = NextLive(s, hi);
            if (n != kUpperEnd)
                hi = n;
            else if (s.QrgPoints[lo].prev != kLowerEnd)
                lo = s.QrgPoints[lo].prev;
        }
        if (lo != hi && LiveCurrent(s, lo, k) && LiveCurrent(s, hi, k))
            r.groupDelay = GroupDelay(std::arg(tab[static_cast<size_t>(lo)].S[static_cast<size_t>(k)].RI),
                                      std::arg(tab[static_cast<size_t>(hi)].S[static_cast<size_t>(k)].RI),
                                      s.QrgPoints[lo].Qrg / 10.0, s.QrgPoints[hi].Qrg / 10.0);
    }
    return r;
}

void MarkerTable::MarkerId(double frequency, double v0, double v1, double v2, double v3) {
    // Only the last click is kept; each new click replaces it, and Place reads it.
    click_.valid = true;
    click_.frequency = frequency;
    click_.values = {v0, v1, v2, v3};
}

int MarkerTable::Parameter(int16_t kind, int smessure) {
    if (kind >= kMarkMagS11 && kind <= kMarkMagS22)
        return kind;
    if (kind >= kMarkPhaseS11 && kind <= kMarkPhaseS22)
        return kind - kMarkPhaseS11;
    // Frequency markers, and any other kind, follow the measured parameter, falling back to S21
    // when smessure is outside 0..3.
    return smessure < 0 || smessure > 3 ? 1 : smessure;
}

int16_t MarkerTable::ScaleOf(int16_t kind, int smessure, bool vswr) {
    if (OnPhase(kind))
        return kScalePhase;
    return static_cast<int16_t>(MagnitudeScale(Parameter(kind, smessure), vswr));
}

int MarkerTable::Place(int16_t kind, int smessure, bool vswr) {
    if (!click_.valid)
        return -1;
    const int k = PlaceAt(kind, click_.frequency, smessure, vswr);
    // A new marker starts at the value under the pointer on its own scale, so it shows where it
    // was clicked before the first Follow.
    if (k >= 0)
        at(k).value = click_.values[static_cast<size_t>(at(k).scale)];
    return k;
}

int MarkerTable::PlaceAt(int16_t kind, double f, int smessure, bool vswr) {
    if (kind < kMarkMagS11 || kind > kMarkPhaseS22)
        return -1;
    // The lowest free slot is taken, so numbers freed by Remove are reused.
    for (int k = 0; k < kMarkers; ++k) {
        if (at(k).used)
            continue;
        MarkerRecord& m = at(k);
        m.used = true;
        m.kind = kind;
        m.frequency = f;
        m.scale = ScaleOf(kind, smessure, vswr);
        m.value = 0;
        m.current = true;
        return k;
    }
    return -1;
}

void MarkerTable::Remove(int k) {
    if (k < 0 || k >= kMarkers)
        return;
    // The record's other fields stay as they were; used alone decides whether the marker counts.
    at(k).used = false;
    if (reference_ == k)
        reference_ = -1;
}

void MarkerTable::Move(int k, double f) {
    if (used(k))
        at(k).frequency = f;
}

void MarkerTable::setReference(int k) { reference_ = used(k) ? k : -1; }

int MarkerTable::count() const {
    int n = 0;
    for (const MarkerRecord& m : m_)
        n += m.used ? 1 : 0;
    return n;
}

unsigned MarkerTable::Follow(const MeasureState& s, bool vswr) {
    // Bit k of the result stands for marker k; eleven markers fit in an unsigned.
    unsigned changed = 0;
    for (int k = 0; k < kMarkers; ++k) {
        MarkerRecord& m = at(k);
        if (!m.used)
            continue;
        const int par = Parameter(m.kind, s.Smessure);
        const MarkerReading r = ReadAt(s, s.Livestable, m.frequency, par);
        if (!r.found) {
            // Nothing current to read (old values, a parameter not measured
            // on these points, a frequency off the sweep): the marker keeps
            // its frequency and waits, unpainted.
            if (m.current) {
                m.current = false;
                changed |= 1u << k;
            }
            continue;
        }
        const int16_t scale = ScaleOf(m.kind, s.Smessure, vswr);
        // The value compared is the plotted one, phase in degrees or the magnitude as the scale in
        // force shows it; a change of scale counts as a change like a new value.
        const double v = OnPhase(m.kind) ? r.phaseDeg : PlotMagnitude(r.db, par, vswr);
        if (scale != m.scale || v != m.value || !m.current) {
            m.scale = scale;
            m.value = v;
            m.current = true;
            changed |= 1u << k;
        }
    }
    return changed;
}
