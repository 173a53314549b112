#pragma once
// The rules of the sweep fields' texts, without widgets: whether a typed
// text is a frequency the sweep can take and, when it is not, a sentence that
// says why and what is allowed. The window shows the sentence beside the
// field (red, as its tooltip) and in the status bar; the sweep keeps its
// last valid range.

#include <QString>

#include <cstdint>

/// What the fields accept, said to the user.
inline constexpr const char* kFreqAllowed =
    "Allowed: a frequency from 40K to 61M with its unit H, K or M (for example 1M, 500K, "
    "10.7M).";
inline constexpr const char* kSpanAllowed =
    "Allowed: a span from 10H to 61M with its unit H, K or M (for example 5M, 200K).";

/// A field text read as a frequency (0.1 Hz units).
struct FreqCheck {
    int32_t value = 0;  ///< the frequency, valid when problem is empty
    QString problem;    ///< why the text is not usable, ending with what is allowed
    bool ok() const { return problem.isEmpty(); }
};

/// Reads a sweep field: a number (no sign), a unit letter, within 40 kHz to
/// 61 MHz (a span: 10 Hz to 61 MHz). Empty texts, texts without a number or
/// unit, negative and out-of-range frequencies get a problem that names the
/// text.
FreqCheck CheckFreqText(const QString& text, bool span = false);

/// The sentence of the status bar while a field is not usable: the problem
/// and the range the sweep keeps ("The sweep stays at 1M to 60M.").
QString KeptRangeText(const QString& problem, int32_t min, int32_t max);
