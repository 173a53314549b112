/*
 * Implements one graph axis: an integer range min .. max split into ten divisions, hard limits Low
 * .. High, and a pixel window for mapping values to pixels and back. setMin and setMax derive Div
 * from the range. Up, Dn and Center move the range by whole amounts, while IncDiv and DecDiv walk
 * the step table parsed by setTicks so that the nail line keeps its value. Sums that could
 * overflow are done in 64 bits and saturated back to 32, and conversions from double round halves
 * to even. Range and division changes other than Up and Dn raise NewDivision.
 */
#include "display/graph/skala.h"

#include "link/text_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kI32Min = std::numeric_limits<int32_t>::min();
constexpr double kI32Max = std::numeric_limits<int32_t>::max();

// Rounds halves to even and saturates at the 32-bit range (NaN gives 0).
int32_t Round32(double x) {
    if (std::isnan(x))
        return 0;
    return static_cast<int32_t>(std::clamp(txt::RoundHalfEven(x), kI32Min, kI32Max));
}

// Saturating conversion of an exact 64-bit result.
int32_t Sat32(int64_t x) {
    return static_cast<int32_t>(std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Splits a division into its leading part m and decade exponent e
// (div = m * 10^e, m not divisible by 10 unless 0).
void Split(int32_t div, int32_t& m, int& e) {
    m = div;
    e = 0;
    // Example: 2000 splits into m = 2, e = 3; 0 stays at m = 0, e = 0.
    while (m != 0 && m % 10 == 0) {
        m /= 10;
        ++e;
    }
}

// entry * 10^e, or nothing when it does not fit 32 bits.
std::optional<int32_t> Scaled(int16_t entry, int e) {
    int64_t v = entry;
    for (int i = 0; i < e; ++i) {
        v *= 10;
        if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
            return std::nullopt;
    }
    return static_cast<int32_t>(v);
}

} // namespace

Skala::Skala(QObject* parent) : QObject(parent) {}

void Skala::SetMid() { mid_ = Sat32(int64_t{min_} + 5 * int64_t{div_}); }

void Skala::RangeChanged() {
    // Example: min -100 and max 100 give Div 20 and Mid 0.
    div_ = Round32((double(max_) - double(min_)) / 10.0);
    SetMid();
    emit NewDivision();
}

void Skala::setMax(int32_t vNewValue) {
    max_ = vNewValue;
    RangeChanged();
}

void Skala::setMin(double vNewValue) {
    if (std::isnan(vNewValue))
        return;
    min_ = Round32(vNewValue);
    RangeChanged();
}

void Skala::setDiv(int32_t vNewValue) {
    div_ = vNewValue;
    SetMid();
    emit NewDivision();
}

void Skala::setNail(int16_t vNewValue) {
    if (vNewValue >= 0 && vNewValue <= 10)
        nail_ = vNewValue;
}

void Skala::setTicks(const QString& vNewValue) {
    const QByteArray text = vNewValue.toLatin1();
    StepTable table{};
    int count = 0;
    bool inNumber = false;
    // A digit starts a number only at the start or after a comma, and the inner scan reads that
    // number whole. So "1 2" gives the single entry 12, and "1,2,5" gives 1, 2, 5.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (!inNumber) {
                if (count == kSteps)
                    return;  // more numbers than slots: keep text and table
                // The number from here on: digits and one decimal point,
                // blanks inside skipped, ended by any other character.
                std::string digits;
                bool point = false;
                for (qsizetype j = i; j < text.size(); ++j) {
                    const char d = text[j];
                    if (d == ' ')
                        continue;
                    if (d == '.' && !point) {
                        point = true;
                        digits.push_back(d);
                    } else if (d >= '0' && d <= '9') {
                        digits.push_back(d);
                    } else {
                        break;
                    }
                }
                const auto v = txt::ToInt16(txt::Val(digits));
                if (!v)
                    return;  // beyond 16 bits: keep text and table
                table[count++] = *v;
            }
            inNumber = true;
        } else if (c == ',') {
            inNumber = false;
        }
    }
    // Unused slots get the end mark. Because the end mark is the value 10, a typed 10 also ends
    // the sequence where it stands.
    for (int i = count; i < kSteps; ++i)
        table[i] = kEndMark;
    // The text and the table are replaced only after the whole text has parsed.
    ticks_ = vNewValue;
    steps_ = table;
}

int32_t Skala::valu(double index) const {
    // The negated test also sends NaN to 0.
    if (!(index >= 0 && index <= 10))
        return 0;
    return Round32(double(div_) * index + double(min_));
}

void Skala::Up() {
    // The check is done in 64 bits, so max cannot pass High; min is saturated.
    if (int64_t{max_} + div_ <= high_) {
        max_ += div_;
        min_ = Sat32(int64_t{min_} + div_);
        SetMid();
    }
}

void Skala::Dn() {
    if (int64_t{min_} - div_ >= low_) {
        min_ -= div_;
        max_ = Sat32(int64_t{max_} - div_);
        SetMid();
    }
}

void Skala::FineShift(int sign) {
    if (fine_ == 0)
        return;
    // Example: Div 20 and Fine 4 move both bounds by 5; Div itself is kept.
    const double step = sign * double(div_) / double(fine_);
    max_ = Round32(double(max_) + step);
    min_ = Round32(double(min_) + step);
    emit NewDivision();
}

void Skala::FineUp() { FineShift(+1); }
void Skala::FineDn() { FineShift(-1); }

int Skala::FirstNotBelow(int32_t m) const {
    // The end mark 10 counts here, so any leading part up to 10 finds a slot.
    for (int i = 0; i < kSteps; ++i)
        if (steps_[i] >= m)
            return i;
    return -1;
}

std::optional<int32_t> Skala::NearestStep(int32_t div, bool above) const {
    std::optional<int32_t> best;
    for (int e = 0; e <= 9; ++e)
        for (int i = 0; i < kSteps && Entry(i) != kEndMark; ++i) {
            const auto v = Scaled(Entry(i), e);
            if (!v || *v <= 0)
                continue;
            if (above ? *v > div && (!best || *v < *best) : *v < div && (!best || *v > *best))
                best = v;
        }
    return best;
}

std::optional<int32_t> Skala::NextLargerStep(int32_t div) const {
    int32_t m;
    int e;
    Split(div, m, e);
    // With steps 1, 2, 5: 20 (m 2) takes the next slot and gives 50; 50 wraps to the first entry
    // one decade up, giving 100; 7 lands on the end mark and gives 10.
    const int i = FirstNotBelow(m);
    if (i < 0)
        return NearestStep(div, true);  // a leading part above every entry and the end mark
    int16_t taken;
    if (Entry(i) != kEndMark) {
        taken = Entry(i + 1);
        if (taken == kEndMark) {
            taken = Entry(0);
            ++e;
        }
    } else {
        ++e;
        taken = Entry(0);
    }
    return Scaled(taken, e);
}

std::optional<int32_t> Skala::NextSmallerStep(int32_t div) const {
    int32_t m;
    int e;
    Split(div, m, e);
    // With steps 1, 2, 5: 20 takes the slot before and gives 10; 100 (m 1, e 2) wraps to the last
    // entry one decade down, giving 50; 1 stays 1.
    const int i = FirstNotBelow(m);
    if (Entry(0) == kEndMark)
        return std::nullopt;  // an empty sequence
    if (i < 0)
        return NearestStep(div, false);  // a leading part above every entry
    int16_t taken;
    if (i == 0) {
        if (e < 1)
            return Scaled(Entry(0), 0);  // the smallest step
        --e;
        int last = kSteps - 1;
        while (last > 0 && Entry(last) == kEndMark)
            --last;
        taken = Entry(last);
    } else if (Entry(i) != kEndMark) {
        taken = Entry(i - 1);
    } else {
        taken = Entry(std::max(i - 2, 0));
    }
    return Scaled(taken, e);
}

void Skala::StepDivision(std::optional<int32_t> next) {
    // The nail value is taken before Div changes, so the new range can be built around it.
    nailValue_ = valu(nail_);
    prevDiv_ = div_;
    if (next) {
        div_ = *next;
        const int64_t change = int64_t{div_} - prevDiv_;
        const int64_t growthAbove = change * (10 - nail_);
        const int64_t roomAbove = int64_t{high_} - max_;
        const int64_t growthBelow = change * nail_;
        const int64_t roomBelow = int64_t{min_} - low_;
        // Example: nail 5 and Div 10 to 20 give a growth of 50 on each side, so both High - max
        // and min - Low must exceed 50. On refusal Div is restored, but NewDivision is still
        // raised.
        if (roomAbove <= growthAbove || roomBelow <= growthBelow) {
            div_ = prevDiv_;  // an exact fit counts as not fitting
        } else {
            max_ = Sat32(int64_t{nailValue_} + int64_t{10 - nail_} * div_);
            min_ = Sat32(int64_t{nailValue_} - int64_t{nail_} * div_);
        }
    }
    SetMid();
    emit NewDivision();
}

void Skala::IncDiv() { StepDivision(NextLargerStep(div_)); }
void Skala::DecDiv() { StepDivision(NextSmallerStep(div_)); }

void Skala::Center() {
    if (div_ != 0) {
        const int64_t v = valu(nail_);
        // Example: a nail value of 123 with Div 20 gives 6.15, which rounds to 6, so shift = 120 -
        // 123 = -3.
        const int64_t shift =
            int64_t{Round32(double(v) / double(div_))} * div_ - v;
        if (!(max_ + shift > high_ || min_ + shift < low_)) {
            max_ = Sat32(max_ + shift);
            min_ = Sat32(min_ + shift);
        }
    }
    SetMid();  // before the event, so that a listener sees the new middle
    emit NewDivision();
}

int32_t Skala::GetPoint(double value) const {
    // lo .. hi is the window whatever the sign of Points.
    const int32_t lo = std::min(offset_, Sat32(int64_t{offset_} + points_));
    const int32_t hi = std::max(offset_, Sat32(int64_t{offset_} + points_));
    const int32_t start = reverse_ ? hi : lo;  // where min is drawn
    const int32_t end = reverse_ ? lo : hi;    // where max is drawn
    if (std::isnan(value))
        return start;
    if (value < low_)
        return start;
    if (value > high_)
        return end;
    const double span = double(max_) - double(min_);
    if (span == 0)
        return start;
    // Example: min 0, max 100, Points 399 and value 50 give 199.5, which rounds to even 200;
    // reversed, (100 - 50) * 399 / 100 gives the same pixel.
    const double p = reverse_ ? (double(max_) - value) * points_ / span
                              : (value - double(min_)) * points_ / span;
    const double pixel = txt::RoundHalfEven(std::clamp(p + offset_, double(lo), double(hi)));
    return static_cast<int32_t>(pixel);
}

double Skala::GetValue(int32_t pixel) const {
    if (points_ == 0)
        return reverse_ ? max_ : min_;
    // This is the same linear map as GetPoint solved for the value, with no rounding and no
    // clamping.
    const double d = (double(pixel) - offset_) * (double(max_) - double(min_)) / points_;
    return reverse_ ? max_ - d : min_ + d;
}
