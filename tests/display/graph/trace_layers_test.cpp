// Traces that overlap keep their own colours: each live trace is drawn on
// its own layer, and the picture is composed in a fixed order. Checked pixel
// by pixel against the picture of each trace drawn alone, in the frequency
// graph and in the Smith chart, with the traces drawn live segment by segment.
#include "display/graph/qrg_plot.h"
#include "display/graph/smith_plot.h"
#include "graph_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>
#include <functional>

using namespace graphtest;

namespace {

QRgb Rgb(QRgb c) { return c | 0xFF000000u; }

/// Compares `both` with the pictures of trace a and trace b alone over the
/// same `bare` background. Where only one trace lies, its own colour; where
/// both lie, the upper one's (b); elsewhere the background. Returns how many
/// pixels lie under a alone, b alone, and both.
std::array<int, 3> CheckOwnColours(const QImage& bare, const QImage& a, const QImage& b, const QImage& both,
                                   QRgb ca, QRgb cb) {
    std::array<int, 3> n{};
    int wrong = 0;
    QString first;
    for (int y = 0; y < bare.height(); ++y)
        for (int x = 0; x < bare.width(); ++x) {
            const bool inA = a.pixel(x, y) != bare.pixel(x, y), inB = b.pixel(x, y) != bare.pixel(x, y);
            const QRgb want = inB ? cb : inA ? ca : bare.pixel(x, y);
            n[inA && inB ? 2 : inB ? 1 : 0] += inA || inB;
            if (Rgb(both.pixel(x, y)) != Rgb(want) || (inA && Rgb(a.pixel(x, y)) != Rgb(ca))) {
                if (wrong++ == 0)
                    first = QString("(%1, %2): %3 instead of %4").arg(x).arg(y).arg(both.pixel(x, y), 0, 16).arg(want, 0, 16);
            }
        }
    EXPECT_EQ(wrong, 0) << first.toStdString();
    return n;
}

struct Layers : ::testing::Test {
    std::unique_ptr<MeasureState> s = NewState();
    GraphSettings settings;
    MarkerTable markers;

    void SetUp() override {
        s->LineTykkelse = 3;
        settings.rows[0].visible[kTracePhase] = false;
    }
    /// Sweeps parameter k live over 101 points: value(i), then `draw(p)`.
    void Sweep(int k, const std::function<Cplx(int)>& value, const std::function<void(int16_t)>& draw) {
        s->Smessure = static_cast<int16_t>(k);
        for (int i = 0; i <= 100; ++i)
            draw(Put(*s, SweepQrg(i), k, value(i)));
    }
    /// The settings with only the traces `shown` (of S11..S22) visible.
    GraphSettings Only(std::initializer_list<int> shown) const {
        GraphSettings g = settings;
        for (int k = 0; k < 4; ++k)
            g.rows[0].visible[static_cast<size_t>(k)] = std::find(shown.begin(), shown.end(), k) != shown.end();
        return g;
    }
};

template <class Plot>
QImage Fresh(const MeasureState& s, const GraphSettings& g, const std::function<void(Plot&)>& frame) {
    MarkerTable none;
    Plot plot(s, g, none);
    frame(plot);
    plot.Refscreen();
    return plot.image().copy();
}

TEST(TraceLayer, ATraceCrossingItselfHasNoHoleAndLosesNoneWhenASegmentGoes) {
    const QRgb red = qRgb(200, 0, 0);
    BackingStore st(1), alone(1);
    st.Reset(QSize(100, 100));
    alone.Reset(QSize(100, 100));
    SegmentRecord a, b, b2;
    st.Replace(0, a, QPoint(10, 10), QPoint(90, 90), red, 3, true);
    st.Replace(0, b, QPoint(10, 90), QPoint(90, 10), red, 3, true);
    for (QPoint p : {QPoint(50, 50), QPoint(49, 50), QPoint(90, 90), QPoint(89, 89)})
        EXPECT_EQ(Rgb(st.image().pixel(p)), Rgb(red)) << p.x() << "," << p.y();
    if (const StorePainter p = st.LayerPainter(0))
        st.Remove(*p, a);
    alone.Replace(0, b2, QPoint(10, 90), QPoint(90, 10), red, 3, true);
    EXPECT_EQ(st.image(), alone.image()) << "the other segment stays whole";
}

TEST_F(Layers, FrequencyGraphTransmissionTracesOfAReciprocalDevice) {
    const auto frame = [](QrgPlot& p) {
        p.Layout(QSize(501, 301));
        p.scales()[kScaleQrg].setLow(0);
        p.scales()[kScaleQrg].setMin(0);
        p.scales()[kScaleQrg].setMax(600000000);
    };
    QrgPlot plot(*s, settings, markers);
    frame(plot);
    plot.Refscreen();
    // S21 and S12 of a reciprocal filter, S12 read 0.4 dB lower: the thick
    // lines lie partly on each other.
    const auto filter = [](double offset) {
        return [offset](int i) { return std::polar(std::pow(10.0, (-30.0 + 25.0 * std::sin(i / 15.0) - offset) / 20), 0.0); };
    };
    Sweep(kTraceS21, filter(0), [&](int16_t p) { plot.makelive(p); });
    Sweep(kTraceS12, filter(0.4), [&](int16_t p) { plot.makelive(p); });

    const QImage bare = Fresh<QrgPlot>(*s, Only({}), frame);
    const auto n = CheckOwnColours(bare, Fresh<QrgPlot>(*s, Only({1}), frame), Fresh<QrgPlot>(*s, Only({2}), frame),
                                   plot.image(), settings.rows[0].colour[1], settings.rows[0].colour[2]);
    EXPECT_GT(n[0], 100) << "S21 alone";
    EXPECT_GT(n[1], 100) << "S12 alone";
    EXPECT_GT(n[2], 100) << "the two traces on each other";
    EXPECT_EQ(plot.image(), Fresh<QrgPlot>(*s, settings, frame)) << "live drawing gives the full redraw's picture";
}

TEST_F(Layers, SmithChartReflectionsOfASymmetricDevice) {
    const auto frame = [](SmithPlot& p) {
        p.Layout(QSize(401, 401));
        p.scales()[kScaleQrg].setMin(10000000);
        p.scales()[kScaleQrg].setMax(510000000);
    };
    SmithPlot plot(*s, settings, markers);
    frame(plot);
    plot.Refscreen();
    const auto loop = [](double r) { return [r](int i) { return std::polar(r, -0.05 * i); }; };
    Sweep(0, loop(0.6), [&](int16_t p) { plot.Makesmithlive(p); });
    Sweep(3, loop(0.612), [&](int16_t p) { plot.Makesmithlive(p); });
    // A later sweep of S11 redraws it under S22: the order stays fixed.
    Sweep(0, loop(0.6), [&](int16_t p) { plot.Makesmithlive(p); });

    const QImage bare = Fresh<SmithPlot>(*s, Only({}), frame);
    const auto n = CheckOwnColours(bare, Fresh<SmithPlot>(*s, Only({0}), frame), Fresh<SmithPlot>(*s, Only({3}), frame),
                                   plot.image(), settings.rows[0].colour[0], settings.rows[0].colour[3]);
    EXPECT_GT(n[0], 50) << "S11 alone";
    EXPECT_GT(n[1], 50) << "S22 alone";
    EXPECT_GT(n[2], 100) << "the two traces on each other";
    EXPECT_EQ(plot.image(), Fresh<SmithPlot>(*s, settings, frame));
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
