/*
 * Draws the frequency graph's plot area from the shared measurement state, settings and marker
 * table. Layout fits the five scales to a pixel area, and it must succeed before Refscreen,
 * makelive or marker draw anything. Refscreen clears the backing store and redraws everything
 * through EachSegment. The grid and segments without a record in live_ go onto the store's base,
 * while segments with a record go through their trace's layer painter with store_.Replace.
 * makelive updates only the segments ending at one live point, and falls back to Refscreen once
 * the state's Generation differs from the one drawn. DrawPicture reuses EachSegment to draw plain
 * lines on any QPainter, with the scales fitted to the given area for that call.
 */
#include "display/graph/qrg_plot.h"

#include "display/graph/trace_map.h"
#include "display/measure/point_list.h"
#include "display/measure/sweep_generation.h"
#include "display/sfile/sdata_lookup.h"

#include <cmath>

namespace {

// Layout refuses any area narrower or lower than this.
constexpr int kMinArea = 67;  // 1000 units of the window at 15 units per pixel
// Each stored table is sampled at this many equal steps across the shown frequency range, so it is
// drawn as at most 100 segments whatever its length.
constexpr int kStoredSteps = 100;
// EachSegment walks tables from this index up as stored tables; lower indices are never drawn as
// stored tables.
constexpr int kFirstStored = 9;

QRgb GridColour(int line) { return line == 5 ? qRgb(150, 150, 150) : qRgb(205, 205, 205); }

} // namespace

QrgPlot::QrgPlot(const MeasureState& s, const GraphSettings& settings, MarkerTable& markers)
    : s_(s), settings_(settings), markers_(markers) {
    // Ranges and tick sequences are set here; the pixel spans stay unset until Layout.
    SetupQrgScales(scales_, settings_);
}

void QrgPlot::Layout(QSize area) {
    // A too-small area leaves the scales and the store as they were. The cleared flag then makes
    // Refscreen, makelive and marker draw nothing.
    if (area.width() < kMinArea || area.height() < kMinArea) {
        layoutValid_ = false;
        return;
    }
    for (int i = 0; i < kScaleCount; ++i) {
        scales_[i].setOffset(0);
        // The span is one less than the size so that max lands on the last pixel: a width of 800
        // gives pixels 0 .. 799. Only the frequency scale runs along the width.
        scales_[i].setPoints((i == kScaleQrg ? area.width() : area.height()) - 1);
    }
    // The segment records and the painted marker state hold positions in the old image, so they
    // are dropped together with it; an unchanged size keeps all three.
    if (store_.image().size() != area) {
        store_.Reset(area);
        live_.Forget();
        painted_.Forget();
    }
    layoutValid_ = true;
}

void QrgPlot::DrawGrid(QPainter& p, QSize size) const {
    // These are the last pixel indices, so the border drawn at 0 .. w, 0 .. h stays inside an
    // image of this size.
    const int w = size.width() - 1, h = size.height() - 1;
    for (int i = 1; i < 10; ++i) {
        p.setPen(QPen(QColor::fromRgb(GridColour(i)), 0));
        // Example: w = 799 and i = 3 give 239.7, rounded to 240.
        const int x = static_cast<int>(std::lround(i * w / 10.0));
        const int y = static_cast<int>(std::lround(i * h / 10.0));
        p.drawLine(x, 0, x, h);
        p.drawLine(0, y, w, y);
    }
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, w, h);
}

bool QrgPlot::LiveSegment(int16_t p, int trace, QPoint& a, QPoint& b) const {
    // Only indices 2 .. kQrgPointCount - 1 are taken as points, both for p and for its
    // predecessor.
    if (p < 2 || p >= kQrgPointCount)
        return false;
    const int16_t q = s_.QrgPoints[p].prev;
    if (q < 2 || q >= kQrgPointCount)
        return false;  // the first point of the sweep: no predecessor
    // Livestable selects the table holding the live values; an index beyond the tables gives no
    // segment.
    const size_t t = static_cast<size_t>(s_.Livestable);
    if (t >= static_cast<size_t>(kSdataTables))
        return false;
    // The phase trace reads the phase of phaseParameter(); every other trace uses its own index as
    // the parameter.
    const int k = trace == kTracePhase ? phaseParameter() : trace;
    // Table 0's switch and row 0's visibility govern the live traces, matching the row-0 colours
    // EachSegment gives them.
    if (!settings_.GrafProb[0] || !settings_.rows[0].visible[static_cast<size_t>(trace)] ||
        s_.SdataHead[t].State(k) == kSAbsent)
        return false;
    if (!LiveCurrent(s_, q, k) || !LiveCurrent(s_, p, k))
        return false;  // old values: measured on other points or with another calibration
    const SdataTable& tab = s_.Sdata[t];
    const Skala& x = scales_[kScaleQrg];
    const bool vswr = settings_.Vswr();
    // Phase goes on the phase scale in degrees. Magnitude goes on the scale that MagnitudeScale
    // picks for parameter k and the VSWR setting.
    const auto y = [&](int16_t i) {
        const Cplx db = tab[static_cast<size_t>(i)].S[static_cast<size_t>(k)].DB;
        if (trace == kTracePhase)
            return scales_[kScalePhase].GetPoint(PlotPhaseDeg(db.imag()));
        return scales_[MagnitudeScale(k, vswr)].GetPoint(PlotMagnitude(db.real(), k, vswr));
    };
    // The segment runs from the predecessor q to p.
    a = QPoint(x.GetPoint(s_.QrgPoints[q].Qrg), y(q));
    b = QPoint(x.GetPoint(s_.QrgPoints[p].Qrg), y(p));
    return true;
}

void QrgPlot::EachSegment(const Segment& seg) const {
    // The width is at least 1 pixel, also when LineTykkelse is 0 or negative.
    const int width = std::max<int>(1, s_.LineTykkelse);
    const bool vswr = settings_.Vswr();
    const Skala& x = scales_[kScaleQrg];
    // Stored tables over 100 steps of the shown frequency range.
    for (int t = kFirstStored; t < kSdataTables; ++t) {
        const SdataHeadRec& head = s_.SdataHead[static_cast<size_t>(t)];
        if (head.Length < 3 || !settings_.GrafProb[static_cast<size_t>(t)])
            continue;
        const TraceRow& row = settings_.rows[static_cast<size_t>(t)];
        // The phase trace shows the first parameter the table holds, or phaseParameter() when the
        // table holds that one. It is -1 when the table holds none, which skips the phase trace.
        int phaseOf = -1;
        for (int k = 0; k < 4; ++k)
            if (head.State(k) != kSAbsent && (phaseOf < 0 || k == phaseParameter()))
                phaseOf = k;
        for (int trace = 0; trace < kTraceCount; ++trace) {
            const int k = trace == kTracePhase ? phaseOf : trace;
            if (k < 0 || !row.visible[static_cast<size_t>(trace)] || head.State(k) == kSAbsent)
                continue;
            const Skala& ys = scales_[trace == kTracePhase ? int{kScalePhase} : MagnitudeScale(k, vswr)];
            const auto plotted = [&](const SdataSample& v) {
                return trace == kTracePhase ? double(PlotPhaseDeg(v.angle)) : PlotMagnitude(v.value, k, vswr);
            };
            // Example: min 500000 and max 500500000 give a step of 5000000; the 101 samples run
            // from min to max.
            const double lo = x.min(), step = (static_cast<double>(x.max()) - x.min()) / kStoredSteps;
            SdataSample a, b;
            // The first sample is taken before the loop. Each step samples the next frequency and
            // draws from the previous sample to it, so a sample that is not found breaks the line
            // on both of its sides.
            SdataDBAt(s_.Sdata[static_cast<size_t>(t)], head, static_cast<int32_t>(std::lround(lo)), k, a);
            for (int i = 1; i <= kStoredSteps; ++i) {
                b = SdataSample{};
                SdataDBAt(s_.Sdata[static_cast<size_t>(t)], head,
                          static_cast<int32_t>(std::lround(lo + i * step)), k, b);
                if (a.found && b.found)
                    seg(-1, trace, QPoint(x.GetPoint(a.frequency), ys.GetPoint(plotted(a))),
                        QPoint(x.GetPoint(b.frequency), ys.GetPoint(plotted(b))),
                        row.colour[static_cast<size_t>(trace)], width, false);
                a = b;
            }
        }
    }
    // The live table, every visible trace over all its points.
    for (int trace = 0; trace < kTraceCount; ++trace) {
        const QRgb colour = settings_.rows[0].colour[static_cast<size_t>(trace)];
        // NextLive walks the live points from kLowerEnd until kUpperEnd; LiveSegment decides which
        // of them yield a segment.
        for (int16_t p = NextLive(s_, kLowerEnd); p != kUpperEnd; p = NextLive(s_, p)) {
            QPoint a, b;
            if (LiveSegment(p, trace, a, b))
                seg(p, trace, a, b, colour, width, settings_.dots);
        }
    }
}

void QrgPlot::Refscreen() {
    // Clears the store at its current size; the records and marker paints refer to what was there,
    // so they are forgotten too.
    store_.Reset(store_.image().size());
    live_.Forget();
    painted_.Forget();
    if (!layoutValid_)
        return;
    // Remembered so that makelive can tell when the drawn live values have become old.
    drawnGeneration_ = s_.Generation;
    {
        // The grid and the stored tables on the base with the copy pen, each
        // live trace on its own layer with the inverting one; composed once
        // when the painters end.
        const StorePainter base = store_.BasePainter();
        // Without a base painter the store stays cleared and no markers are painted.
        if (!base)
            return;
        DrawGrid(*base, store_.image().size());
        // Layer painters are opened on first use, and only for traces with a recorded segment.
        std::array<StorePainter, kTraceCount> layer;
        EachSegment([&](int point, int trace, QPoint a, QPoint b, QRgb colour, int width, bool dot) {
            // Segments for which live_ holds a record go onto their trace's own layer through
            // store_.Replace with that record; all others are drawn once on the base.
            SegmentRecord* r = live_.at(point, trace);
            if (!r) {
                base->setPen(QPen(QColor::fromRgb(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                base->drawLine(a, b);
                return;
            }
            StorePainter& lp = layer[static_cast<size_t>(trace)];
            if (!lp)
                lp = store_.LayerPainter(trace);
            store_.Replace(*lp, *r, a, b, colour, width, dot);
        });
    }
    // Markers follow only after the painters have ended and the traces are composed; each marker
    // is then repainted.
    markers_.Follow(s_, settings_.Vswr());
    for (int k = 0; k < MarkerTable::kMarkers; ++k)
        marker(k);
}

void QrgPlot::makelive(int16_t p) {
    if (!layoutValid_ || p < 2 || p >= kQrgPointCount)
        return;
    // A different Generation means the drawn values are old, so one full redraw replaces the
    // segment update.
    if (drawnGeneration_ != s_.Generation) {
        Refscreen();  // what is drawn became old: away with it
        return;
    }
    const int width = std::max<int>(1, s_.LineTykkelse);
    {
        // Both layers' painters end together: the picture is composed once.
        std::array<StorePainter, 2> painter;
        int n = 0;
        // Only the measured parameter's trace (Smessure) and the phase trace are updated for a new
        // point.
        for (int trace : {static_cast<int>(s_.Smessure), static_cast<int>(kTracePhase)}) {
            SegmentRecord* r = live_.at(p, trace);
            if (!r)
                continue;
            QPoint a, b;
            const bool draw = LiveSegment(p, trace, a, b);
            // A segment that cannot be drawn now is removed only if it was drawn before.
            if (!draw && !r->drawn)
                continue;
            // n counts the painters in use, at most two, one per trace in the list above.
            StorePainter& lp = painter[static_cast<size_t>(n++)];
            lp = store_.LayerPainter(trace);
            // If a layer painter cannot be opened, makelive stops without letting the markers
            // follow.
            if (!lp)
                return;
            if (draw)
                store_.Replace(*lp, *r, a, b, settings_.rows[0].colour[static_cast<size_t>(trace)], width,
                               settings_.dots);
            else
                store_.Remove(*lp, *r);  // drawn before, not now (hidden, or no predecessor now)
        }
    }
    // Markers follow over the stretch from the predecessor's frequency to p's, or over p's
    // frequency alone when p has no valid predecessor.
    const int16_t q = s_.QrgPoints[p].prev;
    MarkersFollow(q >= 2 && q < kQrgPointCount ? s_.QrgPoints[q].Qrg : s_.QrgPoints[p].Qrg,
                  s_.QrgPoints[p].Qrg);
}

void QrgPlot::MarkersFollow(double fLow, double fHigh) {
    // Follow runs only when some used marker lies within fLow .. fHigh.
    bool any = false;
    for (int k = 0; k < MarkerTable::kMarkers; ++k)
        any = any || (markers_.used(k) && markers_.at(k).frequency >= fLow && markers_.at(k).frequency <= fHigh);
    if (!any)
        return;
    // Follow returns a bit mask; when bit k is set, marker k has changed and is repainted.
    const unsigned changed = markers_.Follow(s_, settings_.Vswr());
    for (int k = 0; k < MarkerTable::kMarkers; ++k)
        if (changed & (1u << k))
            marker(k);
}

QPoint QrgPlot::MarkerPoint(const MarkerRecord& m) const {
    // Scale indices outside 0 .. kScaleQrg - 1 fall back to scale 0, so the frequency scale is
    // never used for a marker's value.
    const int scale = m.scale >= 0 && m.scale < kScaleQrg ? m.scale : 0;
    return QPoint(scales_[kScaleQrg].GetPoint(m.frequency), scales_[scale].GetPoint(m.value));
}

void QrgPlot::Unpaint(int k) { painted_.Unpaint(store_, k); }

void QrgPlot::marker(int k) {
    if (k < 0 || k >= MarkerTable::kMarkers)
        return;
    // The old picture is removed first in every case, so a marker that became unused or not
    // current disappears.
    Unpaint(k);
    if (!layoutValid_ || !markers_.used(k) || !markers_.at(k).current)
        return;
    const MarkerRecord& m = markers_.at(k);
    painted_.Paint(store_, k, MarkerPoint(m), m.kind == kMarkQrg, k == markers_.reference());
}

std::optional<QPoint> QrgPlot::markerPos(int k) const { return painted_.HotSpot(k); }

void QrgPlot::DrawPicture(QPainter& p, const QRect& area) {
    // The window's offsets and spans are saved here and restored at the end, so a picture leaves
    // the window's layout as it was.
    std::array<std::pair<int32_t, int32_t>, kScaleCount> saved;
    for (int i = 0; i < kScaleCount; ++i) {
        saved[static_cast<size_t>(i)] = {scales_[i].Offset(), scales_[i].Points()};
        scales_[i].setOffset(0);
        scales_[i].setPoints((i == kScaleQrg ? area.width() : area.height()) - 1);
    }
    p.save();
    p.translate(area.topLeft());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(QPoint(0, 0), area.size()), Qt::white);
    DrawGrid(p, area.size());
    // Every point is clamped into the area by the scales, so nothing needs
    // clipping (SVG output keeps no clip regions).
    EachSegment([&p](int, int, QPoint a, QPoint b, QRgb colour, int width, bool) {
        p.setPen(QPen(QColor::fromRgb(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(a, b);
    });
    // Every current marker is drawn, so the changed mask that Follow returns is not used.
    markers_.Follow(s_, settings_.Vswr());
    for (int k = 0; k < MarkerTable::kMarkers; ++k) {
        if (!markers_.used(k) || !markers_.at(k).current)
            continue;
        const MarkerRecord& m = markers_.at(k);
        const QPoint at = MarkerPoint(m);
        const QColor c = k == markers_.reference() ? QColor(200, 0, 0) : QColor(Qt::black);
        p.setPen(QPen(c, 1));
        p.setBrush(c);
        // A frequency marker is a downward triangle with its tip on the point and its number
        // above; any other marker points left, with its number to the right.
        if (m.kind == kMarkQrg)
            p.drawPolygon(QPolygon({at, at + QPoint(-6, -9), at + QPoint(6, -9)}));
        else
            p.drawPolygon(QPolygon({at, at + QPoint(8, -6), at + QPoint(8, 6)}));
        p.drawText(m.kind == kMarkQrg ? at + QPoint(-3, -11) : at + QPoint(10, 4), QString::number(k + 1));
    }
    p.restore();
    for (int i = 0; i < kScaleCount; ++i) {
        scales_[i].setOffset(saved[static_cast<size_t>(i)].first);
        scales_[i].setPoints(saved[static_cast<size_t>(i)].second);
    }
}
