/*
 * Draws a Smith chart for reflection parameters or a polar decibel plot for transmission, using
 * the shared measurement state; it also produces the hover text, grid labels and frequency-slide
 * readout. SmithFrame maps values to pixels. EachSegment walks the stored tables and then the live
 * points, handing every line segment to one callback, so Refscreen draws into the backing store
 * and DrawPicture draws onto any QPainter with the same geometry. Live segments and markers keep
 * records (live_, painted_), so each can be replaced or removed alone with the inverting pen,
 * without a full redraw. Nothing is painted until Layout sets layoutValid_. Refscreen remembers
 * the state's Generation, and Drawsmithlive falls back to Refscreen once it has moved on.
 */
#include "display/graph/smith_plot.h"

#include "display/graph/marker_text.h"
#include "display/graph/trace_map.h"
#include "display/measure/formatting.h"
#include "display/measure/point_list.h"
#include "display/measure/sweep_generation.h"
#include "display/sfile/sdata_lookup.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kMinArea = 67;  // 1000 units of the window at 15 units per pixel
constexpr int kMargin = 26;   // room for the labels around the unit circle
// Stored tables are sampled at this many equal frequency steps across the window, so each visible
// stored parameter gives at most 100 segments.
constexpr int kStoredSteps = 100;
// Tables from this index upward are the stored traces scanned by EachSegment and SlideReadout;
// live values come only from the table Livestable.
constexpr int kFirstStored = 9;
constexpr double kPiSmith = 3.14159265358979;

// One row per scale, handed to ConfigureScales by SetupSmithScales, which then changes the decibel
// and frequency scales further.
constexpr std::array<ScaleRow, kScaleCount> kRows{{
    {false, -200, 200, 10, -100, 100},
    {false, 1, 1, 10, 1, 1},
    {false, 1, 100, 10, 1, 11},
    {false, -360, 360, 10, -150, 150},
    {false, 400000, 610000000, 10, 500000, 500000 + 500000000},
}};

const QColor kFore(120, 120, 120);  // the grid families
const QColor kRingRed(255, 0, 0);

// Rounds each coordinate with lround, halves away from zero (2.5 gives 3, -2.5 gives -3), for the
// backing store's integer drawing calls.
QPoint Round(QPointF p) { return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))}; }

} // namespace

// Fills all seven fields of every family: the VSWR family gets the ratios and the other three get
// the ohm values; the empty entries leave the last fields blank.
SmithLines::SmithLines() {
    const char* const ohms[] = {"12.5", "25", "50", "100", "200", "400", ""};
    const char* const ratios[] = {"1.5", "2", "2.5", "3", "4", "", ""};
    // The loop runs to kFields, so both default arrays must hold at least kFields entries;
    // lengthening kFields means lengthening both.
    for (int f = 0; f < kFamilyCount; ++f)
        for (int i = 0; i < kFields; ++i)
            fields[static_cast<size_t>(f)][static_cast<size_t>(i)] = f == kLVSWR ? ratios[i] : ohms[i];
}

// Returns the object name of a family's field group. An out-of-range family gets an empty string
// instead of reading past the table; LabelName and TickName follow the same rule.
const char* SmithLines::Name(int f) {
    static const char* const n[] = {"LR", "LPJ", "LNJ", "LVSWR"};
    return f >= 0 && f < kFamilyCount ? n[f] : "";
}
const char* SmithLines::LabelName(int f) {
    static const char* const n[] = {"LabLR", "LabLPJ", "LabLNJ", "LabLVSWR"};
    return f >= 0 && f < kFamilyCount ? n[f] : "";
}
const char* SmithLines::TickName(int f) {
    static const char* const n[] = {"LRL", "LPJL", "LNJL", "LVSWRL"};
    return f >= 0 && f < kFamilyCount ? n[f] : "";
}

// The order matters. The table rows go in first, the decibel scale's nail and division then
// override its row, and TickChange runs last so the step sequences are built on the final ranges.
void SetupSmithScales(ScaleSet& set, const GraphSettings& settings) {
    ConfigureScales(set, kRows);
    Skala& db = set[kScaleTrans];
    db.setNail(5);
    db.setDiv(10);
    // Div alone leaves max where it was; ten divisions again, so that the
    // ring labels (valu at 1..9) lie where the decibel mapping draws them.
    db.setMax(db.min() + 10 * db.Div());
    // The frequency window keeps its row's min but gets a new width; InWindow and the stored-table
    // sampling use exactly this min..max.
    set[kScaleQrg].setMax(set[kScaleQrg].min() + 500000000);
    TickChange(set, settings);
}

// Returns empty text when nothing was found; otherwise the parameter's name is taken from r.k, so
// k must be 0..3.
QString SmithHoverText(const MarkerReading& r) {
    static const char* const names[] = {"S11", "S21", "S12", "S22"};
    if (!r.found)
        return {};
    // QrgUnit takes tenths of a hertz, so 7.05 MHz is passed as 70500000; the int32 argument holds
    // frequencies up to about 214.7 MHz.
    const QString f = QString::fromStdString(QrgUnit(static_cast<int32_t>(std::lround(r.frequencyHz * 10))));
    // std::arg gives -π..π, so deg lies in -180..180; for example s = -0.5 gives 180°.
    const double m = std::abs(r.s), deg = std::arg(r.s) * 180.0 / kPiSmith;
    // Non-reflection readings end here. %2 appears twice, so the parameter name is repeated inside
    // the brackets before the linear magnitude.
    if (!IsReflection(r.k))
        return QString("%1  %2 = %3 dB ∠ %4°  (|%2| %5)")
            .arg(f, names[r.k], DbText(r.db), QString::number(deg, 'f', 1),
                 QString::number(m, 'f', 4));
    QString z;
    // An infinite or NaN resistance prints ∞. Otherwise the sign of X becomes " - j" or " + j"
    // before its magnitude: R 50, X -25.3 prints "50.00 - j25.30 Ω".
    if (std::isfinite(r.z.real()))
        z = QString::number(r.z.real(), 'f', 2) + (r.z.imag() < 0 ? " - j" : " + j") +
            QString::number(std::abs(r.z.imag()), 'f', 2) + " Ω";
    else
        z = "∞";
    // Inductance wins when it is positive. With neither L nor C positive, lc is empty and
    // trimmed() removes the trailing spaces it would leave.
    const QString lc = r.henry > 0 ? "L = " + SiText(r.henry, "H") : r.farad > 0 ? "C = " + SiText(r.farad, "F") : "";
    return QString("%1  Γ = %2 ∠ %3°  Z = %4  VSWR %5  %6")
        .arg(f, QString::number(m, 'f', 4), QString::number(deg, 'f', 1), z,
             std::isfinite(r.vswr) ? QString::number(r.vswr, 'f', 3) : QString("∞"), lc)
        .trimmed();
}

// Holds references only. The scales are configured at once, but nothing is drawn until Layout has
// fitted a frame.
SmithPlot::SmithPlot(const MeasureState& s, const GraphSettings& settings, MarkerTable& markers)
    : s_(s), settings_(settings), markers_(markers) {
    SetupSmithScales(scales_, settings_);
}

// Each scale below kScaleQrg gets offset 0 and a point count equal to the chart radius in whole
// pixels (R 200.4 gives 200); the frequency scale is left untouched.
void SmithPlot::SetFrame(const SmithFrame& f) {
    frame_ = f;
    for (int i = 0; i < kScaleQrg; ++i) {
        scales_[i].setOffset(0);
        scales_[i].setPoints(static_cast<int32_t>(std::lround(f.R)));
    }
}

// An area below kMinArea in either direction only clears the valid flag, keeping the old frame and
// image. The store is rebuilt only when the size changes; the live and marker records are then
// forgotten, because they describe pixels of the old image.
void SmithPlot::Layout(QSize area) {
    if (area.width() < kMinArea || area.height() < kMinArea) {
        layoutValid_ = false;
        return;
    }
    SetFrame(SmithFrame::Fit(area.width(), area.height(), kMargin));
    if (store_.image().size() != area) {
        store_.Reset(area);
        live_.Forget();
        painted_.Forget();
    }
    layoutValid_ = true;
}

// Indices outside 0..2 are ignored. Auto takes the measured parameter when it is 0..3, otherwise
// it keeps shown_, and it picks mode 0 for S11/S22 and 1 for the others. Indices 0 and 1 set the
// mode directly and leave shown_ alone.
void SmithPlot::setDispType(int index) {
    if (index < 0 || index > 2)
        return;
    dispType_ = index;
    if (index == 2) {
        shown_ = s_.Smessure >= 0 && s_.Smessure <= 3 ? s_.Smessure : shown_;
        mode_ = IsReflectionK(shown_) ? 0 : 1;
    } else {
        mode_ = index;
    }
}

// An out-of-range parameter is ignored. shown_ always follows k, but the mode changes only under
// Auto.
void SmithPlot::Messurechange(int k) {
    if (k < 0 || k > 3)
        return;
    shown_ = k;
    if (dispType_ == 2)
        mode_ = IsReflectionK(k) ? 0 : 1;
}

// Inclusive at both ends of the frequency scale.
bool SmithPlot::InWindow(double f) const {
    const Skala& q = scales_[kScaleQrg];
    return f >= q.min() && f <= q.max();
}

// Points below 2 and parameters outside 0..3 give nothing, and so do values that LiveCurrent
// rejects. Reflection places the complex MA value linearly. Transmission sends DB's real part as
// the value and its imaginary part as the angle through the decibel scale.
std::optional<QPointF> SmithPlot::LivePoint(int16_t p, int k) const {
    if (p < 2 || p >= kQrgPointCount || k < 0 || k > 3)
        return std::nullopt;
    const size_t t = static_cast<size_t>(s_.Livestable);
    if (t >= static_cast<size_t>(kSdataTables))
        return std::nullopt;
    if (!LiveCurrent(s_, p, k))
        return std::nullopt;  // old values: measured on other points or with another calibration
    const SBlock& b = s_.Sdata[t][static_cast<size_t>(p)].S[static_cast<size_t>(k)];
    if (IsReflectionK(k)) {
        if (!std::isfinite(b.MA.real()) || !std::isfinite(b.MA.imag()))
            return std::nullopt;
        return frame_.Linear(b.MA.real(), b.MA.imag());
    }
    if (!std::isfinite(b.DB.imag()) || std::isnan(b.DB.real()))
        return std::nullopt;
    // An infinite decibel value is placed as -1000, so it still lands on the chart; NaN was
    // refused just above.
    return frame_.Decibel(std::isfinite(b.DB.real()) ? b.DB.real() : -1000.0, b.DB.imag(), scales_[kScaleTrans]);
}

// The segment joins p to its predecessor prev. It exists only if both points are valid, the live
// row's box for k is ticked, k is present in the live table, both frequencies are in the window
// and LivePoint can place both ends.
bool SmithPlot::LiveSegment(int16_t p, int k, QPointF& a, QPointF& b) const {
    if (p < 2 || p >= kQrgPointCount)
        return false;
    const int16_t q = s_.QrgPoints[p].prev;
    if (q < 2 || q >= kQrgPointCount)
        return false;  // the first point of the sweep
    const size_t t = static_cast<size_t>(s_.Livestable);
    if (t >= static_cast<size_t>(kSdataTables) || !settings_.rows[0].visible[static_cast<size_t>(k)] ||
        s_.SdataHead[t].State(k) == kSAbsent)
        return false;
    if (!InWindow(s_.QrgPoints[q].Qrg) || !InWindow(s_.QrgPoints[p].Qrg))
        return false;
    const auto pa = LivePoint(q, k), pb = LivePoint(p, k);
    if (!pa || !pb)
        return false;
    a = *pa;
    b = *pb;
    return true;
}

// Stored tables come first, then live segments, all through the one callback. Stored segments pass
// point -1, so callers can tell they have no live record. The line width is at least 1.
void SmithPlot::EachSegment(const Segment& seg) const {
    const int width = std::max<int>(1, s_.LineTykkelse);
    const Skala& x = scales_[kScaleQrg];
    for (int t = kFirstStored; t < kSdataTables; ++t) {
        const SdataHeadRec& head = s_.SdataHead[static_cast<size_t>(t)];
        if (head.Length < 3)
            continue;
        const TraceRow& row = settings_.rows[static_cast<size_t>(t)];
        for (int k = 0; k < 4; ++k) {
            if (!row.visible[static_cast<size_t>(k)] || head.State(k) == kSAbsent)
                continue;
            const bool refl = IsReflectionK(k);
            // v is reset each time, so a failed lookup leaves found false; the frequency is
            // rounded to the int32 the lookups take.
            const auto sample = [&](double f, SdataSample& v) {
                v = SdataSample{};
                const auto fi = static_cast<int32_t>(std::lround(f));
                if (refl)
                    SdataMAAt(s_.Sdata[static_cast<size_t>(t)], head, fi, k, v);
                else
                    SdataDBAt(s_.Sdata[static_cast<size_t>(t)], head, fi, k, v);
            };
            const auto place = [&](const SdataSample& v) {
                return refl ? frame_.Linear(v.value, v.angle) : frame_.Decibel(v.value, v.angle, scales_[kScaleTrans]);
            };
            // The window is cut into kStoredSteps equal steps, giving 101 samples. For min 500000
            // and max 500500000 the step is 5000000, so samples fall at 500000, 5500000 …
            // 500500000. Only pairs where both samples are found give a segment, so a missing
            // sample breaks the trace there.
            const double lo = x.min(), step = (static_cast<double>(x.max()) - x.min()) / kStoredSteps;
            SdataSample a, b;
            sample(lo, a);
            for (int i = 1; i <= kStoredSteps; ++i) {
                sample(lo + i * step, b);
                if (a.found && b.found)
                    seg(-1, k, place(a), place(b), row.colour[static_cast<size_t>(k)], width);
                // b becomes the next a, so each frequency is looked up once.
                a = b;
            }
        }
    }
    // Live segments follow the NextLive chain from kLowerEnd to kUpperEnd for each parameter, in
    // the live row's colours.
    for (int k = 0; k < 4; ++k) {
        const QRgb colour = settings_.rows[0].colour[static_cast<size_t>(k)];
        for (int16_t p = NextLive(s_, kLowerEnd); p != kUpperEnd; p = NextLive(s_, p)) {
            QPointF a, b;
            if (LiveSegment(p, k, a, b))
                seg(p, k, a, b, colour, width);
        }
    }
}

void SmithPlot::DrawGrid(QPainter& p) const {
    const SmithFrame& f = frame_;
    const int w = std::max<int>(1, s_.LineTykkelse);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    const QPointF c(f.cx, f.cy);
    // Reflection mode draws each non-zero field of each family. Resistance and VSWR fields become
    // full circles (VSWR dashed), reactance fields become arcs, negated for LNJ. A field whose
    // geometry function returns nothing is skipped.
    if (mode_ == 0) {
        for (int fam = 0; fam < kFamilyCount; ++fam) {
            QPen pen(kFore, w);
            if (fam == kLVSWR)
                pen.setStyle(Qt::DashLine);
            p.setPen(pen);
            for (const QString& text : lines_.fields[static_cast<size_t>(fam)]) {
                const double v = GridFieldValue(text);
                if (v == 0)
                    continue;
                if (fam == kLR) {
                    if (const auto circle = ResistanceCircle(f, v))
                        p.drawEllipse(circle->centre, circle->radius, circle->radius);
                } else if (fam == kLVSWR) {
                    if (const auto circle = VswrCircle(f, v))
                        p.drawEllipse(circle->centre, circle->radius, circle->radius);
                } else if (const auto arc = ReactanceArc(f, fam == kLPJ ? v : -v)) {
                    const double r = arc->circle.radius;
                    // QPainter takes arc angles in sixteenths of a degree: 90° becomes 1440.
                    p.drawArc(QRectF(arc->circle.centre - QPointF(r, r), QSizeF(2 * r, 2 * r)),
                              static_cast<int>(std::lround(arc->startDeg * 16)),
                              static_cast<int>(std::lround(arc->spanDeg * 16)));
                }
            }
        }
    } else {
        // Transmission mode draws nine rings from PolarRingRadii, the fifth in red to match the
        // red label that Labels gives it.
        const auto radii = PolarRingRadii(f);
        for (int k = 1; k <= 9; ++k) {
            p.setPen(QPen(k == 5 ? kRingRed : QColor(Qt::black), w));
            const double r = radii[static_cast<size_t>(k - 1)];
            p.drawEllipse(c, r, r);
        }
    }
    // The unit circle and the horizontal axis.
    p.setPen(QPen(Qt::black, w));
    // Drawn last, so the unit circle and the axis lie over the grid.
    p.drawEllipse(c, f.R, f.R);
    p.drawLine(QPointF(f.cx - f.R, f.cy), QPointF(f.cx + f.R, f.cy));
}

std::vector<GridLabel> SmithPlot::Labels() const {
    std::vector<GridLabel> out;
    const SmithFrame& f = frame_;
    // In polar mode there are nine ring labels, texts valu(1..9) of the decibel scale, each 7 px
    // above its ring on the vertical through the centre, with the fifth flagged red. In Smith mode
    // only families with their label tick set are labelled.
    if (mode_ == 1) {
        const auto radii = PolarRingRadii(f);
        for (int k = 1; k <= 9; ++k)
            out.push_back({-1, k, QString::number(scales_[kScaleTrans].valu(k)),
                           QPointF(f.cx, f.cy - radii[static_cast<size_t>(k - 1)] - 7), k == 5});
        return out;
    }
    for (int fam = 0; fam < kFamilyCount; ++fam) {
        if (!lines_.labels[static_cast<size_t>(fam)])
            continue;
        for (int i = 0; i < SmithLines::kFields; ++i) {
            const QString text = lines_.fields[static_cast<size_t>(fam)][static_cast<size_t>(i)].trimmed();
            const double v = GridFieldValue(text);
            if (v == 0)
                continue;
            GridLabel l{fam, i, text, {}, false};
            if (fam == kLR) {
                const auto circle = ResistanceCircle(f, v);
                if (!circle)
                    continue;
                // Resistance labels sit 7 px above the top of their circle.
                l.at = QPointF(circle->centre.x(), circle->centre.y() - circle->radius - 7);
            } else if (fam == kLVSWR) {
                const auto circle = VswrCircle(f, v);
                if (!circle)
                    continue;
                // VSWR labels sit where the circle crosses the axis on the left, 8 px below it.
                l.at = QPointF(f.cx - circle->radius, f.cy + 8);
            } else {
                const auto arc = ReactanceArc(f, fam == kLPJ ? v : -v);
                if (!arc)
                    continue;
                // meetGamma is scaled by 1.09 from the centre, so the label lies 9 % of the radius
                // beyond that point; for example j·1 becomes 1.09j.
                const std::complex<double> out1 = arc->meetGamma * 1.09;
                l.at = f.ToPixel(out1);
            }
            out.push_back(l);
        }
    }
    return out;
}

// Everything drawn and recorded before is dropped. Without a valid layout or store it stops here,
// leaving the reset image.
void SmithPlot::Refscreen() {
    store_.Reset(store_.image().size());
    live_.Forget();
    slideDots_.clear();
    painted_.Forget();
    if (!layoutValid_ || !store_.valid())
        return;
    // Recorded before drawing, so Drawsmithlive can tell later whether the live values are newer
    // than the picture.
    drawnGeneration_ = s_.Generation;
    {
        // The grid and the stored tables on the base with the copy pen, the
        // live segments on their parameter's layer with the inverting one;
        // composed once when the painters end.
        const StorePainter base = store_.BasePainter();
        DrawGrid(*base);
        std::array<StorePainter, 4> layer;
        EachSegment([&](int point, int k, QPointF a, QPointF b, QRgb colour, int width) {
            // A segment with a live_ record goes onto its parameter's layer, whose painter is
            // opened on first use. All other segments, the stored ones among them, go straight
            // onto the base.
            if (SegmentRecord* r = live_.at(point, k)) {
                StorePainter& lp = layer[static_cast<size_t>(k)];
                if (!lp)
                    lp = store_.LayerPainter(k);
                store_.Replace(*lp, *r, Round(a), Round(b), colour, width, false);
            } else {
                base->setPen(QPen(QColor::fromRgb(colour), width, Qt::SolidLine, Qt::RoundCap));
                base->drawLine(Round(a), Round(b));
            }
        });
    }
    // Marker values are re-read before every marker is repainted on the finished picture.
    markers_.Follow(s_, settings_.Vswr());
    for (int k = 0; k < MarkerTable::kMarkers; ++k)
        marker(k);
}

// Draws only when the measured parameter is 0..3 and its live box is ticked.
void SmithPlot::Makesmithlive(int16_t p) {
    const int k = s_.Smessure;
    if (k >= 0 && k <= 3 && settings_.rows[0].visible[static_cast<size_t>(k)])
        Drawsmithlive(p);
}

void SmithPlot::Drawsmithlive(int16_t p) {
    const int k = s_.Smessure;
    if (!layoutValid_ || p < 2 || p >= kQrgPointCount || k < 0 || k > 3)
        return;
    // When Generation has moved on since the last full redraw, the whole chart is redrawn and this
    // point gets no separate handling.
    if (drawnGeneration_ != s_.Generation) {
        Refscreen();  // what is drawn became old: away with it
        return;
    }
    // Without a record for this point there is nothing to replace, so it is skipped.
    SegmentRecord* r = live_.at(p, k);
    if (!r)
        return;
    QPointF a, b;
    // The recorded segment is replaced with the new one. When no segment can be drawn any more, a
    // record that was drawn is removed from its layer.
    if (LiveSegment(p, k, a, b)) {
        store_.Replace(k, *r, Round(a), Round(b), settings_.rows[0].colour[static_cast<size_t>(k)],
                       std::max<int>(1, s_.LineTykkelse), false);
    } else if (r->drawn) {
        if (const StorePainter xp = store_.LayerPainter(k))
            store_.Remove(*xp, *r);
    }
    // Markers between the previous point's frequency and this point's are repainted. Without a
    // valid previous point the range shrinks to p's own frequency.
    const int16_t q = s_.QrgPoints[p].prev;
    MarkersFollow(q >= 2 && q < kQrgPointCount ? s_.QrgPoints[q].Qrg : s_.QrgPoints[p].Qrg, s_.QrgPoints[p].Qrg);
}

// Inclusive range: fLow 7.0e6 and fHigh 7.1e6 repaint a marker at 7.05e6. Markers in use outside
// the range are left as they are.
void SmithPlot::MarkersFollow(double fLow, double fHigh) {
    for (int k = 0; k < MarkerTable::kMarkers; ++k) {
        if (markers_.used(k) && markers_.at(k).frequency >= fLow && markers_.at(k).frequency <= fHigh)
            marker(k);
        else if (!markers_.used(k))
            painted_.Unpaint(store_, k);  // deleted in another window
    }
}

// The marker's kind and the measured parameter pick the parameter, read from the live table at the
// marker's frequency. Reflection goes through ToPixel of the complex value; transmission goes
// through the decibel mapping, with an infinite dB placed as -1000.
std::optional<QPointF> SmithPlot::MarkerPoint(int k) const {
    if (!markers_.used(k) || !InWindow(markers_.at(k).frequency))
        return std::nullopt;
    const int par = MarkerTable::Parameter(markers_.at(k).kind, s_.Smessure);
    const MarkerReading r = ReadAt(s_, s_.Livestable, markers_.at(k).frequency, par);
    if (!r.found)
        return std::nullopt;
    if (IsReflectionK(par))
        return frame_.ToPixel(r.s);
    return frame_.Decibel(std::isfinite(r.db) ? r.db : -1000.0, std::arg(r.s), scales_[kScaleTrans]);
}

// The old paint is always removed first, even without a layout, so a marker that can no longer be
// placed disappears. The reference marker is painted with the reference flag.
void SmithPlot::marker(int k) {
    if (k < 0 || k >= MarkerTable::kMarkers)
        return;
    painted_.Unpaint(store_, k);
    if (!layoutValid_)
        return;
    if (const auto at = MarkerPoint(k))
        painted_.Paint(store_, k, Round(*at), true, k == markers_.reference());
}

// Only live points of the shown parameter that are inside the window and complete are considered.
// Squared distances are compared with reach², so reach 40 admits points up to 40 px away. Because
// the test is <=, a later point at equal distance wins. The reading is taken only for the winner.
std::optional<SmithHover> SmithPlot::HoverAt(QPointF pos, double reach) const {
    const int k = shown_;
    const size_t t = static_cast<size_t>(s_.Livestable);
    if (!layoutValid_ || t >= static_cast<size_t>(kSdataTables) || s_.SdataHead[t].State(k) == kSAbsent)
        return std::nullopt;
    std::optional<SmithHover> best;
    double bestD = reach * reach;
    for (int16_t p = NextLive(s_, kLowerEnd); p != kUpperEnd; p = NextLive(s_, p)) {
        if (!InWindow(s_.QrgPoints[p].Qrg) || !s_.QrgPoints[p].Complete())
            continue;
        const auto at = LivePoint(p, k);
        if (!at)
            continue;
        const QPointF d = *at - pos;
        const double dd = d.x() * d.x() + d.y() * d.y();
        if (dd <= bestD) {
            bestD = dd;
            best = SmithHover{p, *at, {}};
        }
    }
    if (best)
        best->reading = ReadAt(s_, s_.Livestable, s_.QrgPoints[best->point].Qrg, k);
    return best;
}

// The last call's dots are removed from the overlay layer first. A value is returned for every
// visible, present stored parameter, whether found or not, but a dot is drawn only for found
// values while the layout is valid.
std::vector<SmithPlot::SlideValue> SmithPlot::SlideReadout(double f) {
    if (const StorePainter xp = store_.LayerPainter(store_.overlay()))
        for (SegmentRecord& d : slideDots_)
            store_.Remove(*xp, d);
    slideDots_.clear();
    std::vector<SlideValue> out;
    const int width = std::max<int>(1, s_.LineTykkelse);
    for (int t = kFirstStored; t < kSdataTables; ++t) {
        const SdataHeadRec& head = s_.SdataHead[static_cast<size_t>(t)];
        if (head.Length < 3)
            continue;
        for (int k = 0; k < 4; ++k) {
            if (!settings_.rows[static_cast<size_t>(t)].visible[static_cast<size_t>(k)] || head.State(k) == kSAbsent)
                continue;
            SdataSample v;
            const auto fi = static_cast<int32_t>(std::lround(f));
            const bool refl = IsReflectionK(k);
            if (refl)
                SdataMAAt(s_.Sdata[static_cast<size_t>(t)], head, fi, k, v);
            else
                SdataDBAt(s_.Sdata[static_cast<size_t>(t)], head, fi, k, v);
            out.push_back({t, k, v.found, v.value});
            if (!v.found || !layoutValid_)
                continue;
            const QPoint at = Round(refl ? frame_.Linear(v.value, v.angle)
                                         : frame_.Decibel(v.value, v.angle, scales_[kScaleTrans]));
            // Each dot is a zero-length segment with its own record; slideDots_ keeps the record
            // so the next call can remove the dot.
            SegmentRecord d;
            store_.Replace(store_.overlay(), d, at, at, settings_.rows[static_cast<size_t>(t)].colour[static_cast<size_t>(k)], width, true);
            slideDots_.push_back(d);
        }
    }
    return out;
}

// Fits a temporary frame to area and draws with the painter moved to the area's corner. It then
// restores the painter and the window's frame, so the window's layout is unchanged afterwards.
void SmithPlot::DrawPicture(QPainter& p, const QRect& area) {
    const SmithFrame saved = frame_;
    SetFrame(SmithFrame::Fit(area.width(), area.height(), kMargin));
    p.save();
    p.translate(area.topLeft());
    p.fillRect(QRect(QPoint(0, 0), area.size()), Qt::white);
    DrawGrid(p);
    const QFontMetrics fm = p.fontMetrics();
    for (const GridLabel& l : Labels()) {
        p.setPen(l.red ? kRingRed : QColor(60, 60, 60));
        // Each label is centred on its point in a box 4 px wider than its text.
        const int w = fm.horizontalAdvance(l.text) + 4, h = fm.height();
        p.drawText(QRectF(l.at.x() - w / 2.0, l.at.y() - h / 2.0, w, h), Qt::AlignCenter, l.text);
    }
    // Lines are clipped by geometry: SVG output keeps no clip regions.
    const QRectF clip(0, 0, area.width() - 1, area.height() - 1);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Segments are clipped to the area, and the pen is one pixel wider than on screen, with round
    // caps and joins.
    EachSegment([&](int, int, QPointF a, QPointF b, QRgb colour, int width) {
        if (const auto l = ClipLine(QLineF(a, b), clip)) {
            p.setPen(QPen(QColor::fromRgb(colour), width + 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(*l);
        }
        // A dot on every point: a trace that stays in one place (a short, an
        // attenuator) still shows.
        if (settings_.dots && clip.contains(b)) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgb(colour));
            // A dot's radius is 1.5 × width + 0.5, so width 1 gives a 2 px dot.
            p.drawEllipse(b, 1.5 * width + 0.5, 1.5 * width + 0.5);
            p.setBrush(Qt::NoBrush);
        }
    });
    p.setRenderHint(QPainter::Antialiasing, false);
    markers_.Follow(s_, settings_.Vswr());
    for (int k = 0; k < MarkerTable::kMarkers; ++k) {
        const auto at = MarkerPoint(k);
        if (!at || !clip.contains(*at))
            continue;
        // The reference marker is dark red and the others are black. Each is a filled triangle
        // with its tip on the value, numbered from 1 just above it.
        const QColor c = k == markers_.reference() ? QColor(200, 0, 0) : QColor(Qt::black);
        p.setPen(QPen(c, 1));
        p.setBrush(c);
        const QPointF a = *at;
        p.drawPolygon(QPolygonF({a, a + QPointF(-6, -9), a + QPointF(6, -9)}));
        p.drawText(a + QPointF(-3, -11), QString::number(k + 1));
    }
    p.restore();
    SetFrame(saved);
}
