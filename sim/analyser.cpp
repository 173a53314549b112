/*
 * Simulates an analyser behind a parallel port, driven by port writes and reads. Each access
 * advances a clock, which is either virtual or tied to real time. Data writes feed the serial
 * interface that sets the synthesisers, and also the converter's start lines. A status read
 * returns the converter output bit. Changed records how the detector level settles and any beat
 * whenever the synthesisers or the connected device change, and StartConversion turns that state
 * into the counts the converter later reports. Mount and SetDut pick the device whose S-parameters
 * shape the detector wave.
 */
#include "sim/analyser.h"

#include "sim/bridge_model.h"
#include "sim/steady_time.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sim {

namespace {

// Each call steps x by a fixed increment and mixes it, so one seed yields the four distinct words
// of rng_.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must lie in 1..63, since a shift by 64 is undefined; the callers use 7 and 45.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// The cast to unsigned char keeps toupper defined for bytes above 127.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A conversion of a dead converter: far beyond any wait.
constexpr int64_t kNeverNs = int64_t{1} << 60;

} // namespace

// Matching is exact and case-sensitive; an unknown name gives nullopt so the caller can reject it.
std::optional<Fault> FaultOf(std::string_view name) {
    if (name == "none") return Fault::kNone;
    if (name == "dead") return Fault::kDead;
    if (name == "unplugged") return Fault::kUnplugged;
    if (name == "stuck-busy") return Fault::kStuckBusy;
    return std::nullopt;
}

// An unplugged analyser also reads as busy. A failed SetDut leaves its reason in error_ and falls
// back to "load", so a device is always connected.
Analyser::Analyser(const AnalyserOptions& options)
    : options_(options), unplugged_(options.fault == Fault::kUnplugged),
      busyLine_(unplugged_ || options.fault == Fault::kStuckBusy) {
    uint64_t s = options_.seed;
    for (auto& r : rng_) r = SplitMix(s);
    uint64_t d = options_.seed ^ 0xD1F7ull;
    // The top 53 bits divided by 2^53 give a uniform value in [0,1), scaled here to a phase in [0,
    // 2π).
    drifPhase_ = 2.0 * kPi * static_cast<double>(SplitMix(d) >> 11) / 9007199254740992.0;
    realStart_ = SteadyNs();
    if (!SetDut(options_.dut, error_)) {
        std::string ignored;
        SetDut("load", ignored);
    }
    Mount("DUT");
    // At power-up the converter runs one conversion at the speed the
    // control register selects (all lines low).
    StartConversion(0);
}

int64_t Analyser::Now() {
    if (options_.virtualTime) return now_;
    return SteadyNs() - realStart_;
}

void Analyser::IdleUntil(int64_t t) {
    if (options_.virtualTime) {
        if (t > now_) now_ = t;
    } else {
        SleepTowards(t + realStart_);
    }
}

// Returns the time the access began. In real time it spins so that accesses are at least
// portAccessNs apart; for example, with 1000 ns and the last access at 5000, a call at 5400
// returns 6000.
int64_t Analyser::Access() {
    if (options_.virtualTime) {
        const int64_t t = now_;
        now_ += options_.portAccessNs;
        return t;
    }
    // Real time: an access takes portAccessNs; wait for the previous one.
    int64_t t = Now();
    while (t < lastAccess_ + options_.portAccessNs) t = Now();
    lastAccess_ = t;
    return t;
}

void Analyser::WriteControl(uint8_t value) {
    Access();
    // (Unplugged: the control lines reach nothing, but they act only
    // together with the data writes, which go nowhere.)
    control_ = value;
}

void Analyser::WriteData(uint8_t value) {
    const int64_t t = Access();
    if (unplugged_) return;
    const uint8_t rising = static_cast<uint8_t>(value & ~data_);
    // A rising edge on any of these lines counts as activity, which blocks the virtual-time skip
    // in ReadStatus.
    if (rising & (0x04 | 0x08 | 0x20)) activity_ = true;
    data_ = value;
    if (serial_.Data(value, control_)) Changed(t);
    if (converter_.Lines(t, (value & 0x40) != 0, (value & 0x20) != 0)) StartConversion(t);
}

uint8_t Analyser::ReadStatus() {
    int64_t t = Access();
    if (busyLine_) return 0xFF;
    // Virtual time: a status read that follows nothing but waiting skips to
    // the end of the running conversion (a dead converter's never ends).
    if (options_.virtualTime && !activity_ && converter_.Converting(t) && !(data_ & 0x40) &&
        options_.fault != Fault::kDead) {
        now_ = converter_.readyAt() + options_.portAccessNs;
        t = converter_.readyAt();
    }
    activity_ = false;
    // Unused status lines read high; bit 7 is the converter output.
    return static_cast<uint8_t>(0x7F | (converter_.Status(t) ? 0x80 : 0x00));
}

// Names are case-insensitive. For an S name, bridge is set when both digits are equal and swap
// when the second digit is 2, so "S12" gives transmission, swapped. A standard is built afresh on
// each mount; an unknown name returns false and keeps the previous fixture.
bool Analyser::Mount(std::string_view fixture) {
    std::string name = Upper(fixture);
    const Device* next = nullptr;
    if (name == "SWITCH") {
        // SWITCH hands bridge and swap back to the user bytes and leaves the device as it is.
        byHand_ = false;
        Changed(Now());
        return true;
    }
    if (name.size() == 3 && name[0] == 'S' && (name[1] == '1' || name[1] == '2') &&
        (name[2] == '1' || name[2] == '2')) {
        // S11 bridge; S21 transmission; S12 transmission turned round; S22 both.
        byHand_ = true;
        dutBridge_ = name[1] == name[2];
        dutSwap_ = name[2] == '2';
        name = "DUT";
    }
    if (name == "DUT") {
        next = dut_.get();
    } else if (name == "THRU" || name == "OPEND" || name == "OPEN" || name == "SHORT" ||
               name == "LOAD") {
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string err;
        auto dev = MakeDevice(lower, err);
        if (!dev) return false;
        standard_ = std::move(dev);
        next = standard_.get();
    } else {
        return false;
    }
    fixture_ = name;
    connected_ = next;
    Changed(Now());
    return true;
}

bool Analyser::SetDut(std::string_view nameOrPath, std::string& error) {
    auto dev = MakeDevice(nameOrPath, error);
    if (!dev) return false;
    dut_ = std::move(dev);
    // While another fixture is mounted, the new DUT is only stored until Mount("DUT").
    if (fixture_ == "DUT" || connected_ == nullptr) {
        connected_ = dut_.get();
        Changed(Now());
    }
    return true;
}

Cplx Analyser::WaveNow() const {
    const SynthState& rf = serial_.rf();
    const SynthState& lo = serial_.lo();
    if (rf.powerDown || lo.powerDown || connected_ == nullptr) return {0.0, 0.0};
    const double f = rf.FrequencyHz(kSynthClockHz);
    const UserBytes& u = serial_.user();
    bool bridge = u.bridge(), swap = u.swap();
    if (byHand_) {
        const bool dut = fixture_ == "DUT";
        // When set by hand, every standard except THRU and OPEND is measured through the bridge.
        bridge = dut ? dutBridge_ : fixture_ != "THRU" && fixture_ != "OPEND";
        swap = dut && dutSwap_;
    }
    return DetectorWave(f, connected_->S(f), bridge, swap);
}

double Analyser::LevelAt(int64_t t) const {
    const double dt = static_cast<double>(t - changedAt_) * 1e-9;
    // dt is clamped at zero, so a time before the change reads before_.
    return target_ + (before_ - target_) * std::exp(-std::max(dt, 0.0) / kSettleTauS);
}

void Analyser::Changed(int64_t t) {
    // before_ must be taken at t before changedAt_ moves; otherwise the level would jump instead
    // of settling on from where it was.
    before_ = LevelAt(t);
    changedAt_ = t;
    const SynthState& rf = serial_.rf();
    const SynthState& lo = serial_.lo();
    // The mixer output: wave times RF phasor times the conjugate LO phasor,
    // so LO phase 8 (a quarter turn) gives the imaginary part.
    const Cplx mixed = WaveNow() * std::polar(1.0, 2.0 * kPi * (rf.phase - lo.phase) / 32.0);
    // The beat is the difference of the tuning words times the clock over 2^32; equal words give a
    // DC level instead of a beat.
    beatHz_ = (static_cast<double>(rf.word) - static_cast<double>(lo.word)) * kSynthClockHz /
              4294967296.0;
    if (beatHz_ == 0.0 || rf.powerDown || lo.powerDown) {
        beatHz_ = 0.0;
        target_ = kDetectorVolts * mixed.real();
        beatWave_ = {0.0, 0.0};
    } else {
        target_ = 0.0; // a beat averages out; see StartConversion
        beatWave_ = mixed;
    }
}

double Analyser::OffsetVolts(int64_t t) const {
    if (!options_.drift) return kOffsetVolts;
    const double s = static_cast<double>(t) * 1e-9;
    return kOffsetVolts + kDriftVolts * std::sin(2.0 * kPi * s / kDriftPeriodS + drifPhase_);
}

double Analyser::NextGaussian() {
    auto next = [this] {
        const uint64_t result = Rotl(rng_[1] * 5, 7) * 9;
        const uint64_t t = rng_[1] << 17;
        rng_[2] ^= rng_[0];
        rng_[3] ^= rng_[1];
        rng_[1] ^= rng_[2];
        rng_[0] ^= rng_[3];
        rng_[2] ^= t;
        rng_[3] = Rotl(rng_[3], 45);
        return (static_cast<double>(result >> 11) + 0.5) / 9007199254740992.0;
    };
    const double u1 = next(), u2 = next();
    // The +0.5 in next keeps u1 above zero, so the log stays finite.
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

void Analyser::StartConversion(int64_t t) {
    const int speed = Converter::SpeedOfControl(control_);
    const int64_t dur =
        options_.fault == Fault::kDead ? kNeverNs : Converter::ConversionNs(speed);
    const double T = static_cast<double>(dur) * 1e-9;
    // The converter integrates the detector output over the conversion.
    const double t0 = static_cast<double>(t - changedAt_) * 1e-9;
    // This is the mean of the settling exponential over the conversion window [t0, t0+T].
    double signal = target_ + (before_ - target_) * (kSettleTauS / T) *
                                  (std::exp(-t0 / kSettleTauS) - std::exp(-(t0 + T) / kSettleTauS));
    if (beatHz_ != 0.0) {
        // A sinusoid averaged over T equals its value at mid-window times sinc(π·f·T), so a beat
        // slower than the conversion leaks through.
        const double mid = (static_cast<double>(t) * 1e-9) + T / 2.0;
        const double x = kPi * beatHz_ * T;
        const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(x) / x;
        signal += kDetectorVolts * sinc *
                  (beatWave_ * std::polar(1.0, 2.0 * kPi * beatHz_ * mid)).real();
    }
    double volts = signal + OffsetVolts(t + dur / 2);
    if (options_.noise) volts += Converter::NoiseVolts(speed) * NextGaussian();
    converter_.Start(t, dur, Counts(volts));
}

int32_t Analyser::Counts(double volts) {
    const double c = std::nearbyint(volts * kCountsPerVolt);
    // Written as !(c > kMin) so that a NaN also maps to kMin.
    if (!(c > Converter::kMin)) return Converter::kMin;
    if (c > Converter::kMax) return Converter::kMax;
    return static_cast<int32_t>(c);
}

} // namespace sim
