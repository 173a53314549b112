/*
 * Draws the frequency graph as a standalone picture and saves pictures as SVG, PDF or PNG files.
 * RenderQrgPicture lays out the title, legend, scale labels and frequency labels around a plot
 * area, then lets QrgPlot draw into that area. SavePicture paints through a callback into an
 * in-memory buffer and writes the bytes in one atomic step, returning an error text or an empty
 * string. SweepState and SaveSweepPicture build a measure state from tabulated sweep rows, so a
 * picture can be made without a live measurement.
 */
#include "display/graph/qrg_picture.h"

#include "display/graph/qrg_plot.h"
#include "display/calib/correction.h"
#include "display/calib/text_file.h"
#include "display/measure/point_list.h"
#include "display/measure/sweep_generation.h"

#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QBuffer>

#include <memory>
#include <utility>
#include <vector>

namespace {

const char* const kNames[] = {"S11 ", "S21 ", "S12 ", "S22 "};

void Column(QPainter& p, const QRect& area, int x, int width, const std::array<QString, 11>& labels,
            Qt::Alignment align, const QColor& colour) {
    p.setPen(colour);
    const int h = p.fontMetrics().height();
    // The eleven labels sit on the eleven division lines, label 0 on the bottom edge and label 10
    // on the top, each centred vertically on its line.
    for (int k = 0; k <= 10; ++k) {
        // Division line k from the bottom (the value scales are reversed).
        const int y = area.bottom() - static_cast<int>(std::lround(k * (area.height() - 1) / 10.0));
        p.drawText(QRect(x, y - h / 2, width, h), align | Qt::AlignVCenter, labels[static_cast<size_t>(k)]);
    }
}

} // namespace

void RenderQrgPicture(QPainter& p, QSize size, QrgPlot& plot, const QString& title) {
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    QFont f = p.font();
    // The font grows with the picture, one sixtieth of its height and never under 10 pixels: 800
    // high gives 13.
    f.setPixelSize(std::max(10, size.height() / 60));
    p.setFont(f);
    const QFontMetrics fm = p.fontMetrics();
    const int col = fm.horizontalAdvance("-10000") + 6;
    const int line = fm.height();
    // A label column is as wide as "-10000" plus 6 pixels; the area leaves two columns on the left
    // (transmission, reflection), one on the right (phase) and two text lines above and below.
    const QRect area(2 * col + 8, 2 * line + 8, size.width() - 3 * col - 24, size.height() - 4 * line - 16);
    const ScaleSet& sc = plot.scales();
    const GraphSettings& set = plot.settings();
    const MeasureState& s = plot.state();

    // Title and legend; the legend goes on the line below when both do not
    // fit one line (a narrow page, a long print caption).
    p.setPen(Qt::black);
    p.drawText(QRect(area.left(), 4, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter, title);
    const SdataHeadRec& head = s.SdataHead[static_cast<size_t>(s.Livestable)];
    std::vector<std::pair<QString, QRgb>> entries;
    // Only traces that are visible and whose parameter the live table holds get a legend entry;
    // the phase entry names the plot's phase parameter.
    for (int k = 0; k < 4; ++k)
        if (set.rows[0].visible[static_cast<size_t>(k)] && head.State(k) != kSAbsent)
            entries.emplace_back(kNames[k], set.rows[0].colour[static_cast<size_t>(k)]);
    if (set.rows[0].visible[kTracePhase] && head.State(plot.phaseParameter()) != kSAbsent)
        entries.emplace_back(QString("Phase ") + kNames[plot.phaseParameter()], set.rows[0].colour[kTracePhase]);
    int legendWidth = 0;
    // Each entry takes its text width plus 22 pixels: a 14-pixel swatch, a 4-pixel gap, the text
    // and 4 pixels after it; the legend ends at the area's right edge.
    for (const auto& e : entries)
        legendWidth += fm.horizontalAdvance(e.first) + 22;
    const int ly = fm.horizontalAdvance(title) + legendWidth + 20 > area.width() ? 4 + line : 4;
    int lx = area.right() - legendWidth;
    for (const auto& [text, colour] : entries) {
        p.fillRect(QRect(lx, ly + line / 3, 14, line / 3 + 1), QColor::fromRgb(colour));
        p.setPen(Qt::black);
        p.drawText(QRect(lx + 18, ly, fm.horizontalAdvance(text) + 4, line), Qt::AlignLeft | Qt::AlignVCenter, text);
        lx += fm.horizontalAdvance(text) + 22;
    }

    // Scale captions and labels: transmission dB, reflection, phase.
    const QColor grey(60, 60, 60);
    p.setPen(grey);
    p.drawText(QRect(4, area.top() - line - 4, col, line), Qt::AlignRight, "S21 dB");
    p.drawText(QRect(col + 4, area.top() - line - 4, col, line), Qt::AlignRight, set.Vswr() ? "VSWR" : "S11 dB");
    p.drawText(QRect(area.right() + 6, area.top() - line - 4, col, line), Qt::AlignLeft, "Deg");
    Column(p, area, 4, col, ValueLabels(sc[kScaleTrans]), Qt::AlignRight, Qt::black);
    Column(p, area, col + 4, col, ValueLabels(sc[set.Vswr() ? kScaleVswr : kScaleRefl]), Qt::AlignRight, grey);
    Column(p, area, area.right() + 6, col, ValueLabels(sc[kScalePhase]), Qt::AlignLeft, grey);
    const auto freq = FreqLabels(sc[kScaleQrg]);
    p.setPen(Qt::black);
    for (int k = 0; k < 5; ++k) {
        // Five frequency labels, at 1/10, 3/10, 5/10, 7/10 and 9/10 of the width, each in a box
        // four columns wide centred there.
        const int x = area.left() + static_cast<int>(std::lround((2 * k + 1) * (area.width() - 1) / 10.0));
        p.drawText(QRect(x - 2 * col, area.bottom() + 4, 4 * col, line), Qt::AlignCenter,
                   freq[static_cast<size_t>(k)]);
    }
    // The traces go into the area left free between the labels.
    plot.DrawPicture(p, area);
}

QString SavePicture(const QString& path, QSize size, const QString& title,
                    const std::function<void(QPainter&)>& draw) {
    // The suffix chooses the format, case ignored; anything other than svg or pdf is written as
    // PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    // Everything is painted into memory first; only the finished bytes are handed to
    // WriteFileAtomically.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (suffix == "svg") {
        QSvgGenerator gen;
        gen.setOutputDevice(&buffer);
        gen.setSize(size);
        gen.setViewBox(QRect(QPoint(0, 0), size));
        gen.setTitle(title);
        QPainter p(&gen);
        draw(p);
    } else if (suffix == "pdf") {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title);
        pdf.setResolution(96);
        // At 96 dots per inch and a page of pixels × 25.4 / 96 mm, one PDF unit is one pixel of
        // the requested size: 1200 pixels make a 317.5 mm wide page.
        pdf.setPageSize(QPageSize(QSizeF(size.width() * 25.4 / 96, size.height() * 25.4 / 96),
                                  QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&pdf);
        draw(p);
    } else {
        QImage img(size, QImage::Format_RGB32);
        {
            QPainter p(&img);
            draw(p);
        }
        if (!img.save(&buffer, "PNG"))
            return QString("cannot encode the picture for %1").arg(path);
    }
    buffer.close();
    std::string error;
    if (!WriteFileAtomically(path.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())), error))
        return QString::fromStdString(error);
    return {};
}

QString SaveQrgPicture(const QString& path, QSize size, QrgPlot& plot, const QString& title) {
    return SavePicture(path, size, title, [&](QPainter& p) { RenderQrgPicture(p, size, plot, title); });
}

bool ParsePictureSize(const QString& text, QSize& size) {
    // Accepts "1200x800" or " 1200 X 800 ", with spaces around each part; each side must be 200 ..
    // 10000, and size is left unchanged on any failure.
    static const QRegularExpression re("^\\s*(\\d{1,5})\\s*[xX]\\s*(\\d{1,5})\\s*$");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
    if (w < 200 || h < 200 || w > 10000 || h > 10000)
        return false;
    size = QSize(w, h);
    return true;
}

std::unique_ptr<MeasureState> SweepState(const std::map<int32_t, std::array<double, 8>>& rows,
                                         const std::vector<int16_t>& params) {
    auto s = std::make_unique<MeasureState>();
    // Parameters outside 0..3 are skipped here, but the last listed one becomes Smessure as given.
    for (int16_t k : params)
        if (k >= 0 && k <= 3)
            s->SdataHead[0].State(k) = kSLive;
    if (!params.empty())
        s->Smessure = params.back();
    for (const auto& [qrg, row] : rows) {
        const int16_t p = InsertLive(*s, qrg);
        if (p < 2)
            break;  // the point table is full
        s->Sdata[0][p].Qrg = qrg;
        s->QrgPoints[p].MessRealPresent = s->QrgPoints[p].MessImagPresent = true;
        for (int16_t k : params)
            if (k >= 0 && k <= 3) {
                // Each row holds a magnitude and a phase in degrees per parameter, at 2k and 2k+1;
                // the phase is turned into radians before storing.
                StoreMa(s->Sdata[0][p].S[static_cast<size_t>(k)],
                        Cplx(row[2 * k], row[2 * k + 1] * kPi / 180));
                LiveMeasured(*s, p, k);
            }
    }
    return s;
}

QString SaveSweepPicture(const QString& path, QSize size,
                         const std::map<int32_t, std::array<double, 8>>& rows,
                         const std::vector<int16_t>& params, int32_t start, int32_t end,
                         const QString& title) {
    const auto s = SweepState(rows, params);
    GraphSettings settings;
    MarkerTable markers;
    QrgPlot plot(*s, settings, markers);
    // The frequency scale spans the requested start .. end; the settings are defaults and the
    // marker table is empty.
    plot.scales()[kScaleQrg].setMax(end);
    plot.scales()[kScaleQrg].setMin(start);
    return SaveQrgPicture(path, size, plot, title);
}
