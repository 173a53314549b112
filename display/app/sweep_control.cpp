/*
 * Implements the sweep controls in the order the window uses them. A field edit is read by
 * CheckFreqText, changes the frequency scale at once, refreshes the fields derived from it and
 * restarts the single-shot timer. When the timer expires, ScanUpdateTimer_Timer sends table 0 to
 * the server, rebuilds the sweep grid and the live data, and raises newRange_. The step buttons,
 * the speed and time menus and the QSettings load and save act on the same MeasureState and Skala.
 */
#include "display/app/sweep_control.h"

#include "display/app/sweep_control_check.h"
#include "display/app/window_views.h"
#include "display/graph/lasting_settings.h"
#include "display/graph/skala.h"
#include "display/measure/formatting.h"
#include "display/measure/point_list.h"
#include "display/measure/sweep_generation.h"
#include "link/text_rules.h"
#include "link/vna.h"

#include <QSettings>

#include <algorithm>
#include <optional>

namespace {

// A tag holds the last accepted number as decimal text, so this reads it back as a number.
double TagValue(const QString& tag) { return txt::Val(tag.toStdString()); }

// The centre of the swept range, rounded to a whole tenth of a hertz.
int32_t Centre(const Skala& f) {
    return static_cast<int32_t>(
        txt::RoundHalfEven(f.min() + (static_cast<double>(f.max()) - f.min()) / 2));
}

} // namespace

// The timer is single-shot, so each pause in typing sends one scan. Mode 1 shows the start and end
// fields, but their texts and tags stay empty until FillFields runs.
SweepControl::SweepControl(MeasureState& s, Skala& freq, vna& link, QObject* parent)
    : QObject(parent), s_(s), freq_(freq), link_(link) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SweepControl::ScanUpdateTimer_Timer);
    QScaMo_Click(1);
}

// The tag keeps the full number for later comparisons, the text only the short form from QrgShort;
// setting a field also drops any earlier problem mark.
void SweepControl::SetField(Field f, int64_t value) {
    fields_[f].problem.clear();
    fields_[f].tag = QString::number(value);
    fields_[f].text = QString::fromStdString(QrgShort(static_cast<int32_t>(value)));
}

// Stopping before starting moves the deadline out with each edit, so only the last edit in a burst
// reaches the server.
void SweepControl::RestartTimer(int intervalMs) {
    timer_.stop();
    timer_.setInterval(intervalMs);
    timer_.start();
}

// Centre and span are derived from the scale: min 10,000,000 and max 30,000,000 give centre
// 20,000,000 and span 20,000,000.
void SweepControl::FillFields() {
    SetField(QEnd, freq_.max());
    SetField(QStart, freq_.min());
    SetField(Qcent, Centre(freq_));
    SetField(QSpan, static_cast<int64_t>(freq_.max()) - freq_.min());
    emit FieldsChanged();
}

// The scale is left untouched, so the status line can name the range that stays in force.
void SweepControl::Refuse(Field f, const QString& problem) {
    fields_[f].problem = problem;
    if (views_)
        views_->Status(KeptRangeText(problem, freq_.min(), freq_.max()));
    emit FieldsChanged();
}

// The status is cleared only if this field had a problem, so accepting a clean field keeps an
// unrelated status message.
void SweepControl::Accept(Field f) {
    if (fields_[f].problem.isEmpty())
        return;
    fields_[f].problem.clear();
    if (views_)
        views_->Status(QString());
}

// The typed text is kept even when the field is hidden or the text is refused, so the field still
// shows what was typed.
void SweepControl::ApplyEdge(Field f, const QString& text) {
    fields_[f].text = text;
    if (!fields_[f].visible)
        return;
    FreqCheck c = CheckFreqText(text);
    const bool start = f == QStart;
    // A start must stay below the current end, an end above the current start.
    const double other = TagValue(fields_[start ? QEnd : QStart].tag);
    if (c.ok() && !(start ? c.value < other : c.value > other))
        c.problem = start ? QString("The start %1 is not below the end %2: type a start below "
                                    "the end, or raise the end first.")
                                .arg(text.trimmed(), fields_[QEnd].text)
                          : QString("The end %1 is not above the start %2: type an end above "
                                    "the start, or lower the start first.")
                                .arg(text.trimmed(), fields_[QStart].text);
    if (!c.ok())
        return Refuse(f, c.problem);
    Accept(f);
    const int32_t v = c.value;
    // The tag is read back from the scale below rather than taken from v.
    if (start)
        freq_.setMin(v);
    else
        freq_.setMax(v);
    fields_[f].tag = QString::number(start ? freq_.min() : freq_.max());
    SetField(Qcent, Centre(freq_));
    SetField(QSpan, static_cast<int64_t>(freq_.max()) - freq_.min());
    // An edited start is sent after 1 s, an edited end after 2 s.
    RestartTimer(start ? 1000 : 2000);
    emit FieldsChanged();
}

void SweepControl::QStart_Change(const QString& text) { ApplyEdge(QStart, text); }
void SweepControl::QEnd_Change(const QString& text) { ApplyEdge(QEnd, text); }

void SweepControl::ApplyCentreSpan(Field edited, int intervalMs) {
    const FreqCheck c = CheckFreqText(fields_[Qcent].text);
    const FreqCheck span = CheckFreqText(fields_[QSpan].text, true);
    // The field with a text that is not usable is marked; with both usable,
    // a range beyond the limits is the edited field's problem.
    const FreqCheck& own = edited == Qcent ? c : span;
    // Only the edited field's own text decides whether that field is refused; a problem in the
    // other field stays as it is.
    if (!own.ok())
        return Refuse(edited, own.problem);
    Accept(edited);
    // If the other field is unusable, the edited field is accepted but the range stays unchanged.
    if (!c.ok() || !span.ok())
        return;
    // Example: centre 20,000,000 and span 10,000,001 give an end of 25,000,000.5, which rounds
    // half-even to 25,000,000, and a start of 14,999,999.5, which rounds to 15,000,000; the span
    // actually applied is 10,000,000.
    const double end = txt::RoundHalfEven(c.value + span.value / 2.0);
    const double start = txt::RoundHalfEven(c.value - span.value / 2.0);
    auto inRange = [](double f) { return f >= kQrgMin && f <= kQrgMax; };
    if (!inRange(end) || !inRange(start)) {
        auto text = [](double f) {
            // A large span can push the start below zero; QrgShort is given the absolute value and
            // the minus sign is added here.
            return f < 0 ? "-" + QString::fromStdString(QrgShort(static_cast<int32_t>(-f)))
                         : QString::fromStdString(QrgShort(static_cast<int32_t>(f)));
        };
        return Refuse(edited, QString("The centre %1 with the span %2 would sweep from %3 to %4, "
                                      "beyond 40K to 61M.")
                                  .arg(fields_[Qcent].text.trimmed(),
                                       fields_[QSpan].text.trimmed(), text(start), text(end)));
    }
    // The pair is now valid together, so the other field's mark is cleared too.
    Accept(edited == Qcent ? QSpan : Qcent);
    freq_.setMax(static_cast<int32_t>(end));
    freq_.setMin(start);
    SetField(QStart, freq_.min());
    SetField(QEnd, freq_.max());
    RestartTimer(intervalMs);
    emit FieldsChanged();
}

// A centre edit is sent after 2 s; it is ignored unless centre/span mode is shown.
void SweepControl::Qcent_Change(const QString& text) {
    fields_[Qcent].text = text;
    if (fields_[Qcent].visible)
        ApplyCentreSpan(Qcent, 2000);
}

// A span edit is sent after 1 s.
void SweepControl::QSpan_Change(const QString& text) {
    fields_[QSpan].text = text;
    if (fields_[QSpan].visible)
        ApplyCentreSpan(QSpan, 1000);
}

// Index 0 shows centre and span, 1 shows start and end, and 2 shows only the step buttons, with no
// fields or labels. Any other index is ignored.
void SweepControl::QScaMo_Click(int index) {
    if (index < 0 || index > 2)
        return;
    mode_ = index;
    stepsVisible_ = false;
    labelsVisible_ = false;
    for (auto& f : fields_)
        f.visible = false;
    if (index == 0) {
        fields_[Qcent].visible = fields_[QSpan].visible = true;
        lcommand1_ = "Center";
        lcommand3_ = "Span";
        labelsVisible_ = true;
    } else if (index == 1) {
        fields_[QStart].visible = fields_[QEnd].visible = true;
        lcommand1_ = "Start";
        lcommand3_ = "End";
        labelsVisible_ = true;
    } else {
        stepsVisible_ = true;
    }
    emit FieldsChanged();
}

// Index 0 to 6 maps to the Skala steps in button order. ClearDone runs before any step, even when
// the step ends up not moving the range.
void SweepControl::TulBut_Click(int index) {
    if (index < 0 || index >= kTulButs)
        return;
    ClearDone(s_);
    const int32_t min = freq_.min(), max = freq_.max();
    switch (index) {
    case 0: freq_.Up(); break;
    case 1: freq_.FineUp(); break;
    case 2: freq_.DecDiv(); break;
    case 3: freq_.Center(); break;
    case 4: freq_.IncDiv(); break;
    case 5: freq_.FineDn(); break;
    case 6: freq_.Dn(); break;
    }
    // Up and Dn move the range by one division, never past the limits.
    if ((index == 0 || index == 6) && freq_.min() == min && freq_.max() == max && views_) {
        const QString div = QString::fromStdString(QrgUnit(freq_.Div()));
        views_->Status(index == 0 ? QString("Up does not move the sweep: one division (%1) "
                                            "higher would end above 61MHz. Make the span "
                                            "smaller with Div - first.")
                                        .arg(div)
                                  : QString("Dn does not move the sweep: one division (%1) "
                                            "lower would start below 40Khz. Make the span "
                                            "smaller with Div - first.")
                                        .arg(div));
    }
    if (views_)
        views_->Refscreen();
    GetQRGLimits();
    RestartTimer(2000);
    SetField(QEnd, freq_.max());
    SetField(QStart, freq_.min());
    // Here the centre comes from the scale's Mid, not from the local Centre rounding.
    SetField(Qcent, freq_.Mid());
    SetField(QSpan, static_cast<int64_t>(freq_.max()) - freq_.min());
    emit FieldsChanged();
}

// The loop is inclusive: a VnaScanSize of 100 edits rows 0 through 203.
void SweepControl::EditEveryRow(const QByteArray& fieldName, int32_t value) {
    const int last = (s_.VnaScanSize + 1) * 2 + 1;
    for (int row = 0; row <= last; ++row)
        link_.EditEntry(0, static_cast<int16_t>(row), fieldName, value);
}

// Type 0 is pinned to speed 0. Type 1 cycles through 0 to 3, so 3 wraps to 0, and every row of
// table 0 gets the new speed before the live data is reset.
void SweepControl::SpeedSelect_Click() {
    if (VNAType_ == 0) {
        s_.SpeedSelected = 0;
    } else if (VNAType_ == 1) {
        ClearDone(s_);
        s_.SpeedSelected = static_cast<int16_t>((s_.SpeedSelected + 1) % 4);
        EditEveryRow("adcspeed", s_.SpeedSelected);
        InitLiv(s_);
    }
    // The LT2440 type keeps its speed: its converter is programmed through
    // the configuration's speed values instead.
    emit CaptionsChanged();
}

// A FilterTime that is not on the menu leaves the time unchanged. ClearDone has already run by
// then. The last entry, 20, wraps to 1.
void SweepControl::TimeSlct_Click() {
    ClearDone(s_);
    const auto it = std::find(kTimes.begin(), kTimes.end(), s_.FilterTime);
    if (it == kTimes.end())
        return;
    const auto next = it + 1 == kTimes.end() ? kTimes.begin() : it + 1;
    s_.FilterTime = *next;
    EditEveryRow("VNATime", s_.FilterTime);
    emit CaptionsChanged();
}

// The scale's range is clipped to its Low and High before it is sent. SetUpScan and NewScan go out
// first; the grid and live data are then rebuilt for that clipped range. Stopping the timer covers
// direct calls, as after LoadLasting.
void SweepControl::ScanUpdateTimer_Timer() {
    const int32_t start = std::max(freq_.min(), freq_.Low());
    const int32_t end = std::min(freq_.max(), freq_.High());
    link_.SetUpScan(0, s_.VnaScanSize, start, end, s_.SpeedSelected, s_.FilterTime, 24,
                    s_.ControlBytes[0], s_.ControlBytes[1], s_.ControlBytes[2],
                    s_.ControlBytes[3], s_.ControlBytes[4]);
    link_.NewScan(0);
    SetSweepGrid(s_, start, end, s_.VnaScanSize);
    InitLiv(s_);
    // The graphs follow the range now swept (unless their frequency is free).
    GetQRGLimits();
    if (views_)
        views_->Refscreen();
    newRange_ = true;
    timer_.stop();
}

void SweepControl::GetQRGLimits() {
    if (views_)
        views_->NewQrg(freq_.min(), freq_.max());
    // The centre of the swept range (not a grid line's value).
    qrgInfo_ = "Center= " + QString::fromStdString(QrgUnit(Centre(freq_))) + " Div= " +
               QString::fromStdString(QrgUnit(freq_.Div()));
    emit CaptionsChanged();
}

// Speed and time are always written; the range only when it lies within the limits and rises.
void SweepControl::SaveLasting(QSettings& q) const {
    q.beginGroup("sweep");
    // A range the sweep could not take (a scale never set up) is not kept.
    if (QrgInRange(freq_.min()) && QrgInRange(freq_.max()) && freq_.min() < freq_.max()) {
        q.setValue("start", freq_.min());
        q.setValue("end", freq_.max());
    }
    q.setValue("speed", s_.SpeedSelected);
    q.setValue("time", s_.FilterTime);
    q.endGroup();
}

// changed compares each accepted value with the one in force before loading, so unchanged settings
// leave the fields and captions alone.
bool SweepControl::LoadLasting(QSettings& q, QStringList& warnings) {
    q.beginGroup("sweep");
    auto number = [&](const char* key, int64_t lo, int64_t hi) {
        return LastingInt(q, key, lo, hi, warnings);
    };
    bool changed = false;
    const auto start = number("start", kQrgMin, kQrgMax);
    const auto end = number("end", kQrgMin, kQrgMax);
    // A missing or out-of-limits value is handled by LastingInt; this branch only warns about a
    // range that does not rise.
    if (start && end && *start < *end) {
        changed = *start != freq_.min() || *end != freq_.max();
        freq_.setMax(static_cast<int32_t>(*end));
        freq_.setMin(static_cast<double>(*start));
    } else if (start && end) {
        warnings << QString("The sweep range in %1 does not rise; the default is kept.")
                        .arg(q.fileName());
    }
    // The standard instrument measures at speed 0 only, the LT2440 keeps its own.
    if (const auto speed = number("speed", 0, 3); speed && VNAType_ == 1) {
        changed = changed || *speed != s_.SpeedSelected;
        s_.SpeedSelected = static_cast<int16_t>(*speed);
    }
    // The accepted bounds 1 to 20 still allow values off the menu, such as 5, which is refused
    // here with a warning.
    if (const auto time = number("time", 1, 20)) {
        if (std::find(kTimes.begin(), kTimes.end(), *time) == kTimes.end()) {
            warnings << QString("Setting sweep/time in %1 is not on the menu; the default is kept.")
                            .arg(q.fileName());
        } else {
            changed = changed || *time != s_.FilterTime;
            s_.FilterTime = static_cast<int16_t>(*time);
        }
    }
    q.endGroup();
    // The fields are refilled only when something changed; the caller sends the new sweep.
    if (changed) {
        FillFields();
        emit CaptionsChanged();
    }
    return changed;
}
