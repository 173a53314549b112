// The window "Frequency Graf", offscreen: controls found by objectName, the
// plot read back from its backing store.
#include "display/graph/widgets/qrg_graf.h"
#include "display/graph/trace_map.h"
#include "graph_window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QHeaderView>
#include <QSplitter>
#include <QTest>

using namespace graphtest;

namespace {

// Shows the window at 900 by 640; Area is the plot widget that mouse events are sent to.
struct GrafFixture : GraphWindowFixture<QrgGraf> {
    void Make() { Show(QSize(900, 640)); }
    QWidget* Area() { return Get("GrafArea"); }
};

TEST_F(GrafFixture, ControlsLabelsAndTheFrequencyLock) {
    Make();
    EXPECT_EQ(w->objectName(), "QRGGRAF");
    EXPECT_EQ(w->windowTitle(), "Frequency Graf");
    for (int k = 0; k <= 10; ++k) {
        // Magnitude labels run from -100 to 100 dB in steps of 20, phase labels from -180 to 180
        // degrees in steps of 36.
        EXPECT_EQ(Text(QString("VlabelA_%1").arg(k)), QString::number(-100 + 20 * k));
        EXPECT_EQ(Text(QString("VlabelC_%1").arg(k)), QString::number(-180 + 36 * k));
    }
    for (int i = 0; i < 7; ++i)
        Get<QPushButton>(QString("TulBut_%1").arg(i));
    EXPECT_EQ(Text("HlabelB_2"), "25050Khz");
    EXPECT_TRUE(Get("HlabelB_2")->styleSheet().contains("#00ff00")) << "painted green at load";

    // Locked (red): the frequency scale follows the sweep.
    auto* lock = Get<QPushButton>("QrgLock");
    EXPECT_EQ(lock->text(), "F Lock");
    // While locked, NewQrg relabels the frequency scale from the new limits.
    w->NewQrg(100000000, 200000000);
    EXPECT_EQ(Text("HlabelB_2"), "15MHz");
    // Free (green): NewQrg leaves the labels alone; frequency labels may be nailed.
    QTest::mouseClick(lock, Qt::LeftButton);
    EXPECT_EQ(lock->text(), "F Free");
    w->NewQrg(300000000, 400000000);
    EXPECT_EQ(Text("HlabelB_2"), "15MHz");
    // Only a free scale reacts to a frequency label: label 3 selects the frequency scale and nails
    // it at 7.
    QTest::mouseClick(Get("HlabelB_3"), Qt::LeftButton);
    EXPECT_EQ(w->selectedScale(), kScaleQrg);
    EXPECT_EQ(w->plot().scales()[kScaleQrg].Nail(), 7);
    // Red again: scale 0 selected, GetQRGLimits called.
    int limits = 0;
    // The callback counts calls, so locking again can be seen to ask for the limits exactly once.
    w->setGetQRGLimits([&] { ++limits; });
    // Locking again selects the transmission scale as well.
    QTest::mouseClick(lock, Qt::LeftButton);
    EXPECT_EQ(lock->text(), "F Lock");
    EXPECT_EQ(limits, 1);
    EXPECT_EQ(w->selectedScale(), kScaleTrans);
    QTest::mouseClick(Get("HlabelB_0"), Qt::LeftButton);
    EXPECT_EQ(w->selectedScale(), kScaleTrans) << "frequency labels are ignored while locked";

    // Phase label 4 nails scale 3; Up moves it by one division and relabels.
    QTest::mouseClick(Get("VlabelC_4"), Qt::LeftButton);
    EXPECT_EQ(w->selectedScale(), kScalePhase);
    QTest::mouseClick(Get<QPushButton>("TulBut_0"), Qt::LeftButton);
    EXPECT_EQ(Text("VlabelC_0"), "-144");

    // Messurechange marks the chosen measurement's label green and leaves the others white.
    w->Messurechange(2);
    EXPECT_TRUE(Get("VerId_2")->styleSheet().contains("#00ff00"));
    EXPECT_TRUE(Get("VerId_1")->styleSheet().contains("#ffffff"));
}

TEST_F(GrafFixture, VswrUnitLabelsAndTraces) {
    // The second flag turns S11's magnitude axis to VSWR, labelled 1 to 11.
    settings.RTLUnit = {false, true};
    Make();
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(Text(QString("VlabelB_%1").arg(k)), QString::number(k + 1));
    EXPECT_EQ(Text("VcapB"), "VSWR");
    // |S11| = 3/7 is VSWR 2.5: the trace lies half way between lines 1 and 2.
    s->Smessure = 0;
    w->NewQrg(10000000, 510000000);
    for (int i = 0; i <= 100; ++i)
        w->makelive(Put(*s, SweepQrg(i), 0, {-3.0 / 7, 0}));
    const QImage& img = w->plot().image();
    // VSWR = (1 + 3/7) / (1 - 3/7) = (10/7) / (4/7) = 2.5.
    const int y = w->plot().scales()[kScaleVswr].GetPoint(PlotMagnitude(20 * std::log10(3.0 / 7), 0, true));
    EXPECT_NEAR(PlotMagnitude(20 * std::log10(3.0 / 7), 0, true), 2.5, 1e-12);
    // A little above the frequency of point 33, so the pixel is taken on the trace away from its
    // dot.
    const int x = w->plot().scales()[kScaleQrg].GetPoint(SweepQrg(33) + 1000000);
    // Alpha is forced to opaque on both sides, so only the colour is compared.
    EXPECT_EQ(img.pixel(x, y) | 0xFF000000u, settings.rows[0].colour[kTraceS11] | 0xFF000000u);
    EXPECT_TRUE(Text("VnaRpt").startsWith("Speed=0  Wait=0  Div=5MHz"));
}

TEST_F(GrafFixture, DefaultSizeShowsEveryButtonCaptionAndEightMarkerRows) {
    // Built without Make, so the window takes its own default size.
    w = std::make_unique<QrgGraf>(*s, settings, markers);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_GE(w->width(), w->minimumSizeHint().width());
    // Every button lies inside the window, as wide as its caption.
    const QRect inside = w->rect();
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        // The colour swatch buttons are left out of the position and caption checks.
        if (!b->isVisible() || b->objectName().startsWith("Col") || b->objectName().startsWith("AngCol"))
            continue;
        const QRect at(b->mapTo(w.get(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(inside.contains(at)) << b->objectName().toStdString();
        // Each caption must fit its button without clipping.
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->objectName().toStdString();
    }
    // The captions and labels of all three value columns are on screen.
    EXPECT_EQ(Text("VcapA"), "S21 dB");
    EXPECT_EQ(Text("VcapB"), "S11 dB");
    EXPECT_EQ(Text("VcapC"), "Deg");
    for (const char* name : {"VcapA", "VcapB", "VcapC", "VlabelA_0", "VlabelB_10", "VlabelC_5"}) {
        QWidget* l = Get(name);
        EXPECT_TRUE(l->isVisible() && inside.contains(QRect(l->mapTo(w.get(), QPoint(0, 0)), l->size()))) << name;
    }
    // Eight rows of the marker table fit under its header; the splitter
    // gives it more room when dragged.
    auto* table = Get<QTableWidget>("MarkerTable");
    // The viewport must hold eight rows at the header's default row height.
    EXPECT_GE(table->viewport()->height(), 8 * table->verticalHeader()->defaultSectionSize());
    auto* split = Get<QSplitter>("GrafSplit");
    const int before = table->height();
    // Moves 100 pixels from the first pane to the table's pane; 90 leaves room for rounding by the
    // splitter.
    split->setSizes({split->sizes()[0] - 100, split->sizes()[1] + 100});
    EXPECT_GE(table->height(), before + 90);
}

TEST_F(GrafFixture, RightClickPlacesMarkersAndTheTableShowsThem) {
    Make();
    w->NewQrg(10000000, 510000000);
    for (int i = 0; i <= 100; ++i)
        w->makelive(Put(*s, SweepQrg(i), 1, std::polar(0.5, -0.05 * i)));
    const QImage before = w->plot().image().copy();
    auto* menu = w->markerMenu();

    // Outside the bounds (the edge itself): nothing happens.
    QTest::mouseClick(Area(), Qt::RightButton, {}, QPoint(0, 50));
    EXPECT_FALSE(markers.click().valid);
    EXPECT_FALSE(menu->isVisible());

    // Inside: MarkerId keeps the click and the menu opens with the visible traces.
    const int x = w->plot().scales()[kScaleQrg].GetPoint(SweepQrg(40));
    QTest::mouseClick(Area(), Qt::RightButton, {}, QPoint(x, 60));
    ASSERT_TRUE(markers.click().valid);
    // The kept click may differ from point 40 by 2 % of a division, the width of one pixel's
    // readout.
    EXPECT_NEAR(markers.click().frequency, SweepQrg(40), 2 * w->plot().scales()[kScaleQrg].Div() / 100.0);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->findChild<QAction*>("MnuMrkS21")->isVisible());
    // Only S21 was put, so the S11 entry is hidden.
    EXPECT_FALSE(menu->findChild<QAction*>("MnuMrkS11")->isVisible()) << "S11 is not measured";
    menu->findChild<QAction*>("MnuMrkS21")->trigger();
    menu->hide();
    ASSERT_EQ(markers.count(), 1);
    // |S21| = 0.5 reads -6.02 dB.
    EXPECT_NEAR(markers.at(0).value, 20 * std::log10(0.5), 0.01);
    EXPECT_NE(w->plot().image(), before);
    auto* table = Get<QTableWidget>("MarkerTable");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 3)->text(), "-6.02");

    // Dragging the marker moves its frequency; deleting it restores the plot.
    const QPoint at = *w->plot().markerPos(0);
    const int x2 = w->plot().scales()[kScaleQrg].GetPoint(SweepQrg(70));
    QTest::mousePress(Area(), Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(x2, at.y()), Area()->mapToGlobal(QPointF(x2, at.y())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Area(), &move);
    QTest::mouseRelease(Area(), Qt::LeftButton, {}, QPoint(x2, at.y()));
    // The marker snaps to the readout under the pointer, so it may miss point 70 by a twentieth of
    // a division.
    EXPECT_NEAR(markers.at(0).frequency, SweepQrg(70), w->plot().scales()[kScaleQrg].Div() / 20.0);
    table->selectRow(0);
    // Deleting needs a selected row; it removes the marker and its row, and the plot returns to
    // the unmarked picture.
    QTest::mouseClick(Get<QPushButton>("MarkerDel"), Qt::LeftButton);
    EXPECT_EQ(markers.count(), 0);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(w->plot().image(), before);

    // The readout under the pointer.
    QTest::mouseMove(Area(), QPoint(x, 30));
    EXPECT_TRUE(Area()->toolTip().startsWith("Qrg = "));
}

TEST_F(GrafFixture, TooSmallWindowDrawsNothingAndHiddenTracesGoAway) {
    Make();
    w->NewQrg(10000000, 510000000);
    for (int i = 0; i <= 100; ++i)
        w->makelive(Put(*s, SweepQrg(i), 1, {0.15, 0}));  // -16.5 dB, off the grid
    const QImage drawn = w->plot().image().copy();
    // Hiding row 0's S21 trace redraws without it; showing it again gives back the first picture
    // exactly.
    Get<QCheckBox>("VisS21_0")->setChecked(false);
    const QImage hidden = w->plot().image().copy();
    EXPECT_NE(hidden, drawn);
    Get<QCheckBox>("VisS21_0")->setChecked(true);
    EXPECT_EQ(w->plot().image(), drawn);

    // A colour chosen in the dialog becomes the swatch's and the trace's colour.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<QColorDialog*>(top)) {
                dlg->setCurrentColor(QColor(0, 160, 160));
                dlg->accept();
            }
    });
    QTest::mouseClick(Get<QPushButton>("ColS21_0"), Qt::LeftButton);
    EXPECT_EQ(settings.rows[0].colour[kTraceS21], qRgb(0, 160, 160));
    // #00a0a0 is (0, 160, 160) in hex.
    EXPECT_TRUE(Get("ColS21_0")->styleSheet().contains("#00a0a0"));
    const int x = w->plot().scales()[kScaleQrg].GetPoint(SweepQrg(33) + 1000000);
    EXPECT_EQ(w->plot().image().pixel(x, w->plot().scales()[kScaleTrans].GetPoint(20 * std::log10(0.15))) | 0xFF000000u,
              qRgb(0, 160, 160) | 0xFF000000u) << "redrawn in the new colour";

    // At this size the layout becomes invalid, and a new live point leaves the image untouched.
    Get("GrafPanel")->resize(40, 40);  // as small as in a minimised window
    EXPECT_FALSE(w->plot().layoutValid());
    const QImage kept = w->plot().image().copy();
    w->makelive(Put(*s, SweepQrg(50), 1, {0.9, 0}));
    EXPECT_EQ(w->plot().image(), kept) << "nothing drawn while the layout is not valid";
}

} // namespace

int main(int argc, char** argv) {
    // The widgets need a QApplication before any test runs.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
