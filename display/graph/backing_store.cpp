/*
 * Keeps a composed plot image built from a base image, trace layers and one XOR overlay, redrawing
 * only the dirty rectangles. A trace segment is drawn white on black on its layer, which serves as
 * a scratch pad, and every pixel it covers is counted up or down in that layer's counts_.
 * Composition shows a non-white overlay pixel first, else the highest-numbered trace whose count
 * is nonzero, else the base. Painters are handed out as StorePainter, whose deleter composes once
 * the last open one ends, so a batch of drawing is composed once. MarkerPaint XORs numbered marker
 * glyphs onto the overlay and XORs them again to take them away.
 */
#include "display/graph/backing_store.h"

#include <QPainter>
#include <QPolygon>

namespace {

// RGB bits only: alpha is ignored when testing for white.
constexpr QRgb kWhite = 0xFFFFFFu;
// A request for 12 trace layers is clamped to 7, plus the overlay: 8 images.
constexpr int kMaxLayers = 8;  // trace layers and the overlay

} // namespace

// The painter is deleted first so it has finished on its image before Compose reads it. A null
// store, from a refused request, only deletes; nested painters compose once, when open_ falls to
// zero.
void StorePainterEnd::operator()(QPainter* p) const {
    delete p;
    if (store && --store->open_ == 0)
        store->Compose();
}

BackingStore::BackingStore(int traceLayers)
    : layers_(static_cast<size_t>(std::clamp(traceLayers, 0, kMaxLayers - 1)) + 1),
      counts_(layers_.size() - 1),
      colours_(layers_.size() - 1, 0) {}

// An empty size drops every image and count. Otherwise images are reallocated only when the size
// changes; base and image start white, trace pads black, the overlay white, and each trace gets
// one zeroed count byte per pixel.
void BackingStore::Reset(QSize size) {
    dirty_.clear();
    if (size.isEmpty()) {
        image_ = base_ = QImage();
        for (QImage& l : layers_)
            l = QImage();
        for (auto& c : counts_)
            c.clear();
        return;
    }
    for (QImage* img : {&image_, &base_}) {
        if (img->size() != size)
            *img = QImage(size, QImage::Format_RGB32);
        img->fill(Qt::white);
    }
    for (size_t i = 0; i < layers_.size(); ++i) {
        QImage& l = layers_[i];
        if (l.size() != size)
            l = QImage(size, QImage::Format_RGB32);
        l.fill(static_cast<int>(i) == overlay() ? Qt::white : Qt::black);
    }
    for (auto& c : counts_)
        c.assign(static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()), 0);
}

// Up to 32 boxes stay separate; the next one merges all of them into their bounding box.
void BackingStore::Dirty(const QRect& r) {
    // Each segment's own box: a union of distant segments would recompose
    // everything between them. Many boxes are merged into one.
    if (dirty_.size() >= 32) {
        QRect all = r;
        for (const QRect& d : dirty_)
            all |= d;
        dirty_.assign(1, all);
    } else {
        dirty_.push_back(r);
    }
}

void BackingStore::Compose() {
    std::vector<QRect> boxes;
    // The list is taken out first, so it is empty once composing is done.
    boxes.swap(dirty_);
    for (const QRect& box : boxes)
        ComposeBox(box.intersected(image_.rect()));
}

// All images share size and format from Reset, so one line offset serves image, base and overlay,
// and row + x indexes the counts. A white overlay pixel lets through the highest trace with a
// count, so where traces 0 and 2 cover a pixel, trace 2's colour shows.
void BackingStore::ComposeBox(const QRect& r) {
    if (r.isEmpty())
        return;
    const int traces = static_cast<int>(counts_.size());
    const int w = image_.width();
    const qsizetype bpl = image_.bytesPerLine();
    const uchar* over = layers_[static_cast<size_t>(overlay())].constBits();
    const uchar* base = base_.constBits();
    uchar* out = image_.bits();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const qsizetype line = y * bpl;
        const auto* b = reinterpret_cast<const QRgb*>(base + line);
        const auto* v = reinterpret_cast<const QRgb*>(over + line);
        auto* o = reinterpret_cast<QRgb*>(out + line);
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = r.left(); x <= r.right(); ++x) {
            QRgb c = v[x];
            if ((c & kWhite) == kWhite) {
                c = b[x];
                for (int i = traces - 1; i >= 0; --i)
                    if (counts_[static_cast<size_t>(i)][row + static_cast<size_t>(x)] != 0) {
                        // The stored colour is made opaque.
                        c = colours_[static_cast<size_t>(i)] | 0xFF000000u;
                        break;
                    }
            }
            o[x] = c;
        }
    }
}

StorePainter BackingStore::BasePainter() {
    if (base_.isNull())
        return StorePainter(nullptr, StorePainterEnd{});
    // Drawing on the base can change any pixel, so the whole image becomes dirty.
    dirty_.assign(1, image_.rect());
    ++open_;
    return StorePainter(new QPainter(&base_), StorePainterEnd{this});
}

StorePainter BackingStore::LayerPainter(int layer) {
    if (image_.isNull() || layer < 0 || layer >= static_cast<int>(layers_.size()))
        return StorePainter(nullptr, StorePainterEnd{});
    ++open_;
    auto p = StorePainter(new QPainter(&layers_[static_cast<size_t>(layer)]), StorePainterEnd{this});
    if (layer == overlay())
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    return p;
}

void BackingStore::Draw(QPainter& p, QPoint p1, QPoint p2, QRgb colour, int width, bool dot, int delta) {
    width = std::max(1, width);
    // For width 2, m is 5: the box covers the pen's half width and the dot, a square of side 6
    // centred on p2.
    const int m = 3 * width / 2 + 2;
    const QRect box = QRect(p1, p2).normalized().adjusted(-m, -m, m, m).intersected(image_.rect());
    if (box.isEmpty())
        return;
    int layer = 0;
    // The layer is found from the painter's device; a painter on anything other than a trace layer
    // is treated as the overlay and not counted.
    while (layer < overlay() && p.device() != &layers_[static_cast<size_t>(layer)])
        ++layer;
    const bool counted = layer < overlay();
    // On the overlay the pen inverts; on a trace layer's pad the segment is
    // drawn in white on black and counted where it lies.
    const QColor pen = counted ? QColor(Qt::white) : QColor::fromRgb(XorPen(colour));
    if (counted)
        p.fillRect(box, Qt::black);
    // Width 1 with flat caps covers [p1, p2): consecutive segments share no
    // pixel.
    if (p1 != p2) {
        p.setPen(QPen(pen, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawLine(p1, p2);
    }
    if (dot) {
        const int w = 3 * width;
        p.fillRect(QRect(p2.x() - w / 2, p2.y() - w / 2, w, w), pen);
    }
    Dirty(box);
    if (!counted)
        return;
    const QImage& pad = layers_[static_cast<size_t>(layer)];
    std::vector<uint8_t>& count = counts_[static_cast<size_t>(layer)];
    // Removal (delta -1) keeps the layer's colour; only a draw sets it.
    if (delta > 0)
        colours_[static_cast<size_t>(layer)] = colour;
    const size_t w = static_cast<size_t>(image_.width());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pad.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x)
            if ((line[x] & kWhite) != 0) {
                uint8_t& c = count[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
                // Counts let segments overlap: removing one leaves a pixel lit while another still
                // covers it. They stay within 0 to 255.
                c = static_cast<uint8_t>(std::clamp(c + delta, 0, 255));
            }
    }
}

void BackingStore::Remove(QPainter& p, SegmentRecord& record) {
    // The record's drawn flag stops a segment from being taken off twice; on the overlay the
    // second XOR erases it.
    if (record.drawn)
        Draw(p, record.p1, record.p2, record.colour, record.width, record.dot, -1);
    record.drawn = false;
}

void BackingStore::Replace(QPainter& p, SegmentRecord& record, QPoint p1, QPoint p2, QRgb colour,
                           int width, bool dot) {
    // The new geometry is stored so a later Remove redraws exactly what this drew.
    Remove(p, record);
    Draw(p, p1, p2, colour, width, dot, +1);
    record.drawn = true;
    record.dot = dot;
    record.colour = colour;
    record.width = static_cast<int16_t>(width);
    record.p1 = p1;
    record.p2 = p2;
}

void BackingStore::Replace(int layer, SegmentRecord& record, QPoint p1, QPoint p2, QRgb colour, int width,
                           bool dot) {
    // The painter ends at the close of this statement, composing if it was the last open one.
    if (auto p = LayerPainter(layer))
        Replace(*p, record, p1, p2, colour, width, dot);
}

void BackingStore::XorImage(const QImage& glyph, QPoint at) {
    if (auto p = LayerPainter(overlay())) {
        p->drawImage(at, glyph);
        Dirty(QRect(at, glyph.size()));
    }
}

// The tip pixel: bottom middle of the 13 x 20 glyph, left middle of the 20 x 13 one.
QPoint MarkerHotSpot(bool northSouth) { return northSouth ? QPoint(6, 19) : QPoint(0, 6); }

QImage MarkerGlyph(bool northSouth, int number, QRgb colour) {
    // 13 x 20 pixels (north-south) or 20 x 13 (west-east): the size of the
    // marker images of 200 x 300 units.
    QImage img(northSouth ? QSize(13, 20) : QSize(20, 13), QImage::Format_RGB32);
    // On black, XOR leaves the overlay unchanged outside the triangle and the number.
    img.fill(Qt::black);
    QPainter p(&img);
    const QColor pen = QColor::fromRgb(XorPen(colour));
    p.setPen(Qt::NoPen);
    p.setBrush(pen);
    const QPoint tip = MarkerHotSpot(northSouth);
    if (northSouth)
        p.drawPolygon(QPolygon({tip, QPoint(0, 10), QPoint(12, 10)}));
    else
        p.drawPolygon(QPolygon({tip, QPoint(8, 0), QPoint(8, 12)}));
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(pen);
    const QRect box = northSouth ? QRect(0, 0, 13, 10) : QRect(9, 0, 11, 13);
    p.drawText(box, Qt::AlignCenter, QString::number(number));
    return img;
}

void MarkerPaint::Unpaint(BackingStore& store, int k) {
    if (k < 0 || k >= kMarkers)
        return;
    Painted& pm = p_[static_cast<size_t>(k)];
    // Only a painted marker is XORed; the stored glyph and position erase exactly what Paint drew.
    if (pm.painted) {
        store.XorImage(pm.glyph, pm.pos);
        pm.painted = false;
    }
}

void MarkerPaint::Paint(BackingStore& store, int k, QPoint at, bool northSouth, bool reference) {
    // Points outside the image are ignored, and the marker keeps its earlier state.
    if (k < 0 || k >= kMarkers || !QRect(QPoint(0, 0), store.image().size()).contains(at))
        return;
    Unpaint(store, k);
    Painted& pm = p_[static_cast<size_t>(k)];
    // Markers are numbered from 1; a reference marker uses the red colour.
    pm.glyph = MarkerGlyph(northSouth, k + 1, reference ? qRgb(200, 0, 0) : qRgb(0, 0, 0));
    pm.northSouth = northSouth;
    pm.pos = at - MarkerHotSpot(northSouth);
    store.XorImage(pm.glyph, pm.pos);
    pm.painted = true;
}

void MarkerPaint::Forget() {
    // Only the flags are dropped, nothing is drawn, so a later Unpaint does not touch the store.
    for (Painted& pm : p_)
        pm.painted = false;
}

std::optional<QPoint> MarkerPaint::HotSpot(int k) const {
    if (k < 0 || k >= kMarkers || !p_[static_cast<size_t>(k)].painted)
        return std::nullopt;
    // pos plus the hot spot gives back the `at` passed to Paint.
    return p_[static_cast<size_t>(k)].pos + MarkerHotSpot(p_[static_cast<size_t>(k)].northSouth);
}
