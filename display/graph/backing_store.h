#pragma once
// The picture a graph window paints. Each live trace has its own layer that
// counts, per pixel, the segments covering it: drawing a segment adds one
// where it lies, taking it away subtracts one, so a sweep replaces its
// segments one by one without a full redraw, and a segment taken away never
// leaves a hole where another segment of the trace (its neighbour, its dot,
// a crossing) still lies. Below the layers lies the base (grid and stored
// tables, drawn with the copy pen); above them an overlay for markers and
// readout dots, drawn with an inverting raster operation (source XOR
// destination, so drawing the same thing twice restores every pixel). The
// picture shown is composed from these in a fixed order, only where
// something changed: each pixel takes the overlay where it is not white,
// else the topmost trace layer that covers it, in that layer's colour, else
// the base. So every trace keeps its own colour where traces overlap. The
// segment records remember what was drawn so it can be taken away again.
// Shared by the frequency graph and the Smith chart.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPainter>
#include <QRect>
#include <QRgb>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/// The pen colour that shows as `colour` on white under the XOR operation.
inline QRgb XorPen(QRgb colour) { return (colour ^ 0xFFFFFFu) | 0xFF000000u; }

/// One drawn segment: what to draw again to remove it.
struct SegmentRecord {
    bool drawn = false;
    bool dot = false;   ///< a dot was drawn at p2
    QRgb colour = 0;    ///< the trace colour (not the XOR pen)
    int16_t width = 1;
    QPoint p1, p2;
};

class BackingStore;
/// Ends a painter of the store; once no painter is open the changed region
/// is composed into the picture.
struct StorePainterEnd {
    BackingStore* store = nullptr;
    void operator()(QPainter* p) const;
};
using StorePainter = std::unique_ptr<QPainter, StorePainterEnd>;

class BackingStore {
public:
    /// A store with `traceLayers` layers (0 .. traceLayers - 1, composed in
    /// that order, the last on top; at most 7) and the overlay above them.
    explicit BackingStore(int traceLayers = 1);

    /// Makes a white picture of the given size, all layers white (an empty
    /// size gives a null picture).
    void Reset(QSize size);
    /// The composed picture the window shows.
    const QImage& image() const { return image_; }
    bool valid() const { return !image_.isNull(); }
    /// The layer of markers and readout dots.
    int overlay() const { return static_cast<int>(layers_.size()) - 1; }

    /// A painter on the base in the copy operation (grid, stored tables);
    /// the whole picture is composed again when it ends. Null without a picture.
    StorePainter BasePainter();
    /// A painter for the segments of one layer (several at once, for
    /// Replace and Remove); what they changed is composed when it ends.
    /// Null without a picture or for a layer that does not exist.
    StorePainter LayerPainter(int layer);

    /// Replaces what `record` holds by the new segment on `layer`: the old
    /// one removed, the new one drawn (the line p1-p2 in `colour` and width
    /// and, when `dot`, a square dot of 3 x width at p2), the record updated.
    void Replace(int layer, SegmentRecord& record, QPoint p1, QPoint p2, QRgb colour, int width, bool dot);
    /// The same with a painter of LayerPainter (the record's layer).
    void Replace(QPainter& p, SegmentRecord& record, QPoint p1, QPoint p2, QRgb colour, int width,
                 bool dot);
    /// Takes a recorded segment off (if drawn) and clears its drawn flag.
    void Remove(QPainter& p, SegmentRecord& record);
    /// XORs an image onto the overlay with its top left corner at `at`.
    void XorImage(const QImage& glyph, QPoint at);

private:
    friend struct StorePainterEnd;
    /// Draws (delta +1) or takes away (-1) a segment on the painter's layer.
    void Draw(QPainter& p, QPoint p1, QPoint p2, QRgb colour, int width, bool dot, int delta);
    void Dirty(const QRect& r);
    void Compose();
    void ComposeBox(const QRect& r);

    QImage image_;                 // the composed picture
    QImage base_;                  // grid and stored tables
    std::vector<QImage> layers_;   // the traces' drawing pads (black), then the overlay (white)
    std::vector<std::vector<uint8_t>> counts_;  // per trace layer: segments covering each pixel
    std::vector<QRgb> colours_;    // per trace layer: the colour it shows in
    std::vector<QRect> dirty_;     // what must be composed again
    int open_ = 0;                 // painters not yet ended
};

/// Segment records of `Traces` traces for each of the 501 frequency points,
/// allocated once.
template <int Traces>
class SegmentTable {
public:
    static constexpr int kPoints = 501;
    SegmentTable() : rec_(static_cast<size_t>(kPoints) * Traces) {}
    /// The record of (point p, trace t); nullptr for indexes out of range.
    SegmentRecord* at(int p, int t) {
        if (p < 0 || p >= kPoints || t < 0 || t >= Traces)
            return nullptr;
        return &rec_[static_cast<size_t>(p) * Traces + static_cast<size_t>(t)];
    }
    /// Forgets every record (after the image was cleared).
    void Forget() {
        for (SegmentRecord& r : rec_)
            r.drawn = false;
    }

private:
    std::vector<SegmentRecord> rec_;
};

/// Marker images for the XOR operation: black where the plot stays, the XOR
/// pen of `colour` where the marker shows. `northSouth`: a downward pointer
/// whose tip is at the hot spot (frequency markers); otherwise a pointer from
/// the left. The number 1..11 is written beside the tip.
QImage MarkerGlyph(bool northSouth, int number, QRgb colour);
/// Where the hot spot of a marker glyph lies, from its top left corner.
QPoint MarkerHotSpot(bool northSouth);

/// The marker glyphs painted on a backing store with the XOR operation, by
/// marker number: what is painted where, so that painting it again takes it
/// off without a redraw.
class MarkerPaint {
public:
    static constexpr int kMarkers = 11;
    /// Takes marker k off the image if it is painted.
    void Unpaint(BackingStore& store, int k);
    /// Paints marker k (labelled k + 1, red when `reference`) with its hot
    /// spot at `at`, when that lies on the image.
    void Paint(BackingStore& store, int k, QPoint at, bool northSouth, bool reference);
    /// Forgets every painted marker (after the image was cleared).
    void Forget();
    /// Where marker k's hot spot is painted, if it is.
    std::optional<QPoint> HotSpot(int k) const;

private:
    struct Painted {
        bool painted = false;
        bool northSouth = false;
        QPoint pos;
        QImage glyph;
    };
    std::array<Painted, kMarkers> p_{};
};
