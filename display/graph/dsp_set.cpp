/*
 * Holds the state behind the scan settings window without widgets. Each handler checks its value,
 * writes it into the MeasureState or GraphSettings it holds by reference (so both must outlive the
 * model), and then calls the hooks so the graphs, the frequency scale or the sweep timer follow.
 * Step lists all go through TakeSteps, which keeps the last valid list when a new one is rejected.
 * Slot labels live only here; writes to a slot out of range are ignored, and reads of one fall
 * back to slot 0 through Clamp. LoadSlot reads a Touchstone file into a scratch table and moves it
 * into the slot only when the reader accepts it, with the read bracketed by loadBegins and
 * loadEnds.
 */
#include "display/graph/dsp_set.h"

#include "display/graph/field_check.h"

#include "display/measure/point_list.h"
#include "display/sfile/touchstone_reader.h"
#include "link/text_rules.h"

#include <QFileInfo>

#include <memory>

// Slots 0..8 start captioned "VNA" and 9..12 "File", all in state kNone with no path.
DspSetModel::DspSetModel(MeasureState& s, GraphSettings& settings) : s_(s), settings_(settings) {
    for (int i = 0; i < kSlots; ++i)
        sources_[static_cast<size_t>(i)].caption = i < kFirstFileSlot ? "VNA" : "File";
}

// Linear search over the option table: for example 100 points gives option 2, and 300 gives -1.
int DspSetModel::scanOptionOf(int points) {
    for (size_t i = 0; i < kScanSizes.size(); ++i)
        if (kScanSizes[i] == points)
            return static_cast<int>(i);
    return -1;
}

QString DspSetModel::LineThik() const { return QString::fromStdString(txt::N(s_.LineTykkelse)); }

void DspSetModel::TickRefresh() {
    if (hooks_.tickRefresh)
        hooks_.tickRefresh();
}

void DspSetModel::Redraw() {
    if (hooks_.redraw)
        hooks_.redraw();
}

// Each stored list goes back through its handler, so it is checked again and the hooks fire as on
// a user edit. Each valid list already refreshes the ticks once, so the graphs refresh several
// times here.
void DspSetModel::initdivisions() {
    FreqDiv_Change(settings_.FreqDiv);
    VswrStep_Change(settings_.VswrStep);
    DbDiv_Change(settings_.DbDiv);
    TickRefresh();
    PhaseStep_Change(settings_.PhaseStep);
}

QString DspSetModel::DbDiv_Change(const QString& text) { return TakeSteps(text, settings_.DbDiv); }

QString DspSetModel::VswrStep_Change(const QString& text) { return TakeSteps(text, settings_.VswrStep); }

QString DspSetModel::PhaseStep_Change(const QString& text) { return TakeSteps(text, settings_.PhaseStep); }

// The frequency scale is told only about a list that was taken, and it gets the text as typed.
QString DspSetModel::FreqDiv_Change(const QString& text) {
    QString problem = TakeSteps(text, settings_.FreqDiv);
    if (problem.isEmpty() && hooks_.freqTicks)
        hooks_.freqTicks(text);
    return problem;
}

// For example "1,5,2" returns the ordering problem and leaves `target` and the ticks unchanged.
QString DspSetModel::TakeSteps(const QString& text, QString& target) {
    QString problem = StepListProblem(text);
    if (!problem.isEmpty())
        return problem;  // the last valid list stays
    target = text;
    TickRefresh();
    return {};
}

// For example index 1 sets 200 points. The sweep timer restarts at 2000 ms, and only then does
// InitLiv run on the state with the new size.
void DspSetModel::RadioScan_Click(int index) {
    if (index < 0 || index >= static_cast<int>(kScanSizes.size()))
        return;
    s_.VnaScanSize = kScanSizes[static_cast<size_t>(index)];
    if (hooks_.restartScanTimer)
        hooks_.restartScanTimer(2000);
    InitLiv(s_);
}

// Out-of-range values are clamped, so 0 becomes 1 and 15 becomes 10. That range keeps the int16_t
// cast exact.
void DspSetModel::LineThickScroll_Change(int value) {
    s_.LineTykkelse = static_cast<int16_t>(qBound(kMinThickness, value, kMaxThickness));
}

// Exactly one of the two flags is set. Any index other than 0 or 1 changes nothing and skips the
// redraw.
void DspSetModel::RTLUnit_Click(int index) {
    if (index != 0 && index != 1)
        return;
    settings_.RTLUnit = {index == 0, index == 1};
    Redraw();
}

void DspSetModel::GrafProb_Click(int slot, bool shown) {
    if (slot < 0 || slot >= kSlots)
        return;
    settings_.GrafProb[static_cast<size_t>(slot)] = shown;
    Redraw();
}

// Only the title reaches a hook; the attenuation, parameter and aux texts below are stored
// silently.
void DspSetModel::VnaCTitle_Change(int slot, const QString& text) {
    if (slot < 0 || slot >= kSlots)
        return;
    titles_[static_cast<size_t>(slot)] = text;
    if (hooks_.titleChanged)
        hooks_.titleChanged(slot, text);
}

void DspSetModel::VnaCAttn_Change(int slot, const QString& text) {
    if (slot >= 0 && slot < kSlots)
        attn_[static_cast<size_t>(slot)] = text;
}

void DspSetModel::VnaContParm_Change(int slot, const QString& text) {
    if (slot >= 0 && slot < kSlots)
        cont_[static_cast<size_t>(slot)] = text;
}

void DspSetModel::VnaAux_Change(int slot, const QString& text) {
    if (slot >= 0 && slot < kSlots)
        aux_[static_cast<size_t>(slot)] = text;
}

bool DspSetModel::LoadSlot(int slot, const QString& fileName, QString& message) {
    // Cleared first, so a message from an earlier load never survives one that returns early.
    message.clear();
    if (slot < kFirstFileSlot || slot >= kSlots)
        return false;
    SlotSource& src = sources_[static_cast<size_t>(slot)];
    // An empty name resets only the source label (caption "File", kNone, no path); the slot's
    // S-data and head stay as they were.
    if (fileName.isEmpty()) {
        src = SlotSource{"File", SlotSource::kNone, {}};
        return true;
    }
    if (hooks_.loadBegins)
        hooks_.loadBegins();
    // Read beside the slot, so that a file the reader refuses leaves it as it was.
    auto table = std::make_unique<SdataTable>();
    SdataHeadRec head;
    const TouchstoneStatus st = ReadTouchstone(fileName.toStdString(), *table, head);
    message = QString::fromStdString(st.message);
    if (st.line > 0)
        message = QString("%1, line %2: %3").arg(QFileInfo(fileName).fileName()).arg(st.line).arg(message);
    // The slot is refused when the reader fails, or when it yields no points together with a
    // message. Zero points without a message is accepted and shows as kBad.
    const bool refused = !st.ok || (head.Length == 0 && !st.message.empty());
    if (!refused) {
        head.LiveDead = false;
        head.Type = "File";
        // The frequency span comes from the first and last rows. With no rows, StartQRG and EndQRG
        // stay as the reader left them.
        if (head.Length > 0) {
            head.StartQRG = (*table)[0].Qrg;
            head.EndQRG = (*table)[static_cast<size_t>(head.Length - 1)].Qrg;
        }
        const size_t t = static_cast<size_t>(slot);
        s_.Sdata[t] = *table;
        s_.SdataHead[t] = head;
        src.caption = QFileInfo(fileName).fileName();
        src.path = QFileInfo(fileName).absoluteFilePath();
        // A file with a single point is taken but marked red, because a trace needs at least two
        // points.
        src.state = head.Length >= 2 ? SlotSource::kGood : SlotSource::kBad;
        // The title is set through the handler, so the titleChanged hook fires as on a user edit.
        VnaCTitle_Change(slot, QString::fromStdString(head.Filename));
    }
    // Runs on refusal too, so every loadBegins is paired with a loadEnds.
    if (hooks_.loadEnds)
        hooks_.loadEnds();
    return !refused;
}
