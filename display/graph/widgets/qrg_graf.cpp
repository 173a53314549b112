/*
 * Builds the frequency graph window: a top bar of parameter indicators, a status line, window
 * buttons, scale tools and the frequency lock, and under it a splitter that puts the plot, with
 * its labels, trace boxes and data selection, above the marker panel. plot_ owns the scales, the
 * markers and the backing image. QrgGraf places labels around the plot, fills their texts from the
 * scales and forwards mouse actions. Refscreen is the central redraw, and resizing the plot box
 * triggers it. Label clicks choose the selected scale and its nail line, which the tool buttons
 * then act on.
 */
#include "display/graph/widgets/qrg_graf.h"
#include "display/graph/widgets/trace_colour.h"

#include "display/graph/widgets/print_window.h"

#include "display/graph/widgets/marker_panel.h"
#include "display/graph/qrg_picture.h"
#include "display/calib/calib_state.h"
#include "display/graph/trace_map.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

// The plot area: paints the backing store and hands its mouse events on.
class GrafArea : public QWidget {
public:
    GrafArea(QrgGraf* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setObjectName("GrafArea");
        // Tracking sends move events with no button held, which the frequency readout tooltip
        // needs.
        setMouseTracking(true);
        // Qt skips clearing the background because paintEvent draws the backing image, or fills
        // white, itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Until the first valid layout the image is null, and the area shows plain white.
        const QImage& img = owner_->plot().image();
        if (img.isNull())
            p.fillRect(rect(), Qt::white);
        else
            p.drawImage(0, 0, img);
    }
    // Positions stay in the area's own coordinates, which match the plot image because the image
    // is drawn at 0,0.
    void mousePressEvent(QMouseEvent* e) override { owner_->GrafArea_MouseDown(e->button(), e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override { owner_->GrafArea_MouseMove(e->buttons(), e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override { owner_->GrafArea_MouseUp(e->button(), e->position().toPoint()); }

private:
    QrgGraf* owner_;
};

// The plot area with its value and frequency labels around it, laid out by
// the window's Resize whenever its size changes.
class PlotBox : public QWidget {
public:
    PlotBox(QrgGraf* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setObjectName("GrafPanel");
    }
    QSize sizeHint() const override { return {760, 420}; }
    QSize minimumSizeHint() const override { return {300, 200}; }

protected:
    // Every resize of the plot box reruns Refscreen, which moves the area and the labels through
    // Resize.
    void resizeEvent(QResizeEvent*) override { owner_->Refscreen(); }

private:
    QrgGraf* owner_;
};

namespace {

const char* const kParam[] = {"S11", "S21", "S12", "S22"};
const char* const kTraceName[] = {"S11", "S21", "S12", "S22", "Ang"};
constexpr int kCaption = 18;    // the captions over the value label columns
constexpr int kLabelW = 46;     // one value label column
constexpr int kBottom = 22;     // frequency labels
constexpr int kMarkerRows = 8;  // the marker table shows at least these rows

// An empty colour clears the style sheet, which returns the widget to its default look.
void Paint(QWidget* w, const QString& colour) {
    w->setStyleSheet(colour.isEmpty() ? QString() : QString("background-color: %1;").arg(colour));
}

// A button as narrow as its caption, so that a row of them fits a narrow window.
QPushButton* Compact(QPushButton* b) {
    // The extra 14 pixels leave room for the button's padding around its caption.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 14);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return b;
}


} // namespace

QrgGraf::QrgGraf(const MeasureState& s, GraphSettings& settings, MarkerTable& markers, QWidget* parent)
    : QWidget(parent), s_(s), settings_(settings), plot_(s, settings, markers) {
    setObjectName("QRGGRAF");
    setWindowTitle("Frequency Graf");
    Build();
    // Loading: HlabelB(2) green, scale 0 selected, ticks, labels of 0..4.
    SelectNail(hB_[2]);
    selected_ = 0;
    TickChange();
    for (int i = 0; i < kScaleCount; ++i)
        QrgReScale(i);
    resize(sizeHint());
}

// The window starts at least 900 by 720, whatever its layout asks for.
QSize QrgGraf::sizeHint() const { return QWidget::sizeHint().expandedTo(QSize(900, 720)); }

QrgGraf::~QrgGraf() = default;

void QrgGraf::Build() {
    // Two rows: what is measured, the status line and the window's buttons;
    // the scale tools and the frequency lock.
    topBar_ = new QWidget(this);
    auto* rows = new QVBoxLayout(topBar_);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(3);
    rows->addLayout(top);
    for (int k = 0; k < 4; ++k) {
        verId_[k] = new QLabel(kParam[k], topBar_);
        verId_[k]->setObjectName(QString("VerId_%1").arg(k));
        verId_[k]->setAlignment(Qt::AlignCenter);
        verId_[k]->setMinimumWidth(32);
        Paint(verId_[k], "#ffffff");
        top->addWidget(verId_[k]);
    }
    vnaRpt_ = new QLabel(topBar_);
    vnaRpt_->setObjectName("VnaRpt");
    vnaRpt_->setMinimumWidth(60);
    vnaRpt_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Paint(vnaRpt_, "#ffffff");
    top->addWidget(vnaRpt_, 1);
    auto* ref = Compact(new QPushButton("Refresh", topBar_));
    ref->setObjectName("GrafRef");
    connect(ref, &QPushButton::clicked, this, &QrgGraf::Refscreen);
    top->addWidget(ref);
    auto* sel = Compact(new QPushButton("Select Data", topBar_));
    sel->setObjectName("ShwSelDat");
    // The same button shows the data selection panel and hides it again.
    connect(sel, &QPushButton::clicked, this, [this] { dataSel_->setVisible(!dataSel_->isVisible()); });
    top->addWidget(sel);
    top->addWidget(Compact(SaveImageButton(this, topBar_, "QrgSaveImage",
                                           [this](const QString& path) { return SaveImage(path); })));
    auto* print = Compact(new QPushButton("Print", topBar_));
    print->setObjectName("QrgPrint");
    connect(print, &QPushButton::clicked, this, &QrgGraf::QrgPrint_Click);
    top->addWidget(print);
    top = new QHBoxLayout;
    top->setSpacing(3);
    rows->addLayout(top);
    const char* const tulText[] = {"Up", "Fine+", "Div-", "Center", "Div+", "Fine-", "Dn"};
    const char* const tulTip[] = {"Move the selected scale one division up",
                                  "Move the selected scale a fine step up", "Smaller division",
                                  "Snap the nail line to a whole division", "Larger division",
                                  "Move the selected scale a fine step down",
                                  "Move the selected scale one division down"};
    for (int i = 0; i < 7; ++i) {
        tul_[i] = Compact(new QPushButton(tulText[i], topBar_));
        tul_[i]->setObjectName(QString("TulBut_%1").arg(i));
        tul_[i]->setToolTip(tulTip[i]);
        // Each tool button passes its index 0..6 to TulBut_Click. The index follows the order of
        // tulText and tulTip.
        connect(tul_[i], &QPushButton::clicked, this, [this, i] { TulBut_Click(i); });
        top->addWidget(tul_[i]);
    }
    lock_ = Compact(new QPushButton("F Lock", topBar_));
    lock_->setObjectName("QrgLock");
    // "F Lock" on red is the look that QrgLock_Click gives the locked state.
    Paint(lock_, "#ff0000");
    connect(lock_, &QPushButton::clicked, this, &QrgGraf::QrgLock_Click);
    top->addWidget(lock_);
    top->addStretch(1);
    // The caption of the last print (it stands in the printed picture's title).
    printInfo_ = new QLabel(topBar_);
    printInfo_->setObjectName("PrintInfo");
    // The label stays hidden. PrintGraph writes the caption into it on each print.
    printInfo_->hide();

    plotBox_ = new PlotBox(this, this);
    area_ = new GrafArea(this, plotBox_);
    // The captions over the value columns: which scale each column belongs to.
    const auto caption = [this](const char* name, Qt::Alignment align) {
        auto* l = new QLabel(plotBox_);
        l->setObjectName(name);
        l->setAlignment(align | Qt::AlignBottom);
        return l;
    };
    capA_ = caption("VcapA", Qt::AlignRight);
    capA_->setText("S21 dB");
    capB_ = caption("VcapB", Qt::AlignRight);
    capB_->setText("S11 dB");
    capC_ = caption("VcapC", Qt::AlignLeft);
    capC_->setText("Deg");
    for (int k = 0; k <= 10; ++k) {
        // Each column gets eleven labels, 0..10, one per division line. This window filters each
        // label's events, so a press reaches eventFilter.
        const auto make = [&](const char* name, std::array<QLabel*, 11>& arr, void (QrgGraf::*)(int)) {
            auto* l = new QLabel(plotBox_);
            l->setObjectName(QString("%1_%2").arg(name).arg(k));
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->installEventFilter(this);
            Paint(l, "#ffffff");
            arr[k] = l;
        };
        make("VlabelA", vA_, &QrgGraf::VlabelA_Click);
        make("VlabelB", vB_, &QrgGraf::VlabelB_Click);
        make("VlabelC", vC_, &QrgGraf::VlabelC_Click);
        // The phase column sits right of the plot, so its texts align left and override the right
        // alignment set by make.
        vC_[k]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (int k = 0; k < 5; ++k) {
        hB_[k] = new QLabel(plotBox_);
        hB_[k]->setObjectName(QString("HlabelB_%1").arg(k));
        hB_[k]->setAlignment(Qt::AlignCenter);
        hB_[k]->installEventFilter(this);
        Paint(hB_[k], "#ffffff");
    }

    // Trace boxes and swatches of a table row (0 live, 9..12 stored).
    const auto traceRow = [this](QWidget* parent, QHBoxLayout* lay, int row) {
        // AddTraceBoxes adds one row's visibility boxes and colour swatches. A toggle redraws
        // through Refscreen, and a swatch click opens ChooseColour for that row and trace.
        AddTraceBoxes(parent, lay, settings_, row, kTraceCount, this, [this] { Refscreen(); },
                      [this](int r, int t) { ChooseColour(r, t); });
    };
    traceBar_ = new QWidget(this);
    auto* tb = new QHBoxLayout(traceBar_);
    tb->setContentsMargins(4, 0, 4, 0);
    auto* info = new QLabel("Live:", traceBar_);
    info->setObjectName("InfoLintxt_0");
    tb->addWidget(info);
    traceRow(traceBar_, tb, 0);
    tb->addStretch(1);

    dataSel_ = BuildDataSelection(this, 4, traceRow);

    markerPanel_ = new MarkerPanel(s_, plot_.markers(), this);
    markerPanel_->setMinimumRows(kMarkerRows);
    connect(markerPanel_, &MarkerPanel::DeleteClicked, this, [this](int k) {
        // The marker is unpainted while plot_ can still find it, and only then removed from the
        // table.
        plot_.Unpaint(k);
        plot_.markers().Remove(k);
        MarkersChanged();
    });
    connect(markerPanel_, &MarkerPanel::ReferenceClicked, this, [this](int k) {
        // Reference on the current reference marker clears the reference (-1). On any other marker
        // it makes that marker the reference.
        plot_.markers().setReference(plot_.markers().reference() == k ? -1 : k);
        MarkersChanged();
    });

    menu_ = new QMenu(this);
    menu_->setObjectName("MarkerPopup");
    menu_->addSection("Marker")->setObjectName("MnuMarker");
    const auto entry = [this](const QString& name, const QString& text, int16_t kind) {
        QAction* a = menu_->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, kind] { PlaceMarker(kind); });
    };
    entry("MnuMrkQrg", "Marker at this frequency", kMarkQrg);
    for (int k = 0; k < 4; ++k)
        entry(QString("MnuMrk") + kParam[k], QString("Marker on %1 magnitude").arg(kParam[k]),
              static_cast<int16_t>(kMarkMagS11 + k));
    for (int k = 0; k < 4; ++k)
        entry(QString("MnuMrk%1H").arg(kParam[k]), QString("Marker on %1 phase").arg(kParam[k]),
              static_cast<int16_t>(kMarkPhaseS11 + k));

    markerTimer_ = new QTimer(this);
    markerTimer_->setSingleShot(true);
    // The single-shot timer starts in makelive only when it is idle, so fast sweeps rebuild the
    // marker table at most about once per 150 ms.
    markerTimer_->setInterval(150);
    connect(markerTimer_, &QTimer::timeout, this, &QrgGraf::UpdateMarkerTable);
    ApplyColours();

    // The buttons on top; below, the plot with its trace boxes and data
    // selection above the marker table, which the splitter lets the user enlarge.
    auto* upper = new QWidget(this);
    auto* ul = new QVBoxLayout(upper);
    ul->setContentsMargins(0, 0, 0, 0);
    ul->setSpacing(0);
    ul->addWidget(plotBox_, 1);
    ul->addWidget(traceBar_);
    ul->addWidget(dataSel_);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("GrafSplit");
    split->addWidget(upper);
    split->addWidget(markerPanel_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setChildrenCollapsible(false);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(topBar_);
    main->addWidget(split, 1);
}

void QrgGraf::ApplyColours() {
    // The rows are the live row and the stored tables. Swatch names drop the leading S of the
    // trace name, so S21 in row 9 is "ColS21_9", while phase uses "AngCol_9". A swatch that is
    // missing is skipped.
    for (int row : {0, 9, 10, 11, 12})
        for (int t = 0; t < kTraceCount; ++t) {
            const QString name = t == kTracePhase ? QString("AngCol_%1").arg(row)
                                                  : QString("ColS%1_%2").arg(&kTraceName[t][1]).arg(row);
            if (auto* sw = findChild<QPushButton*>(name))
                sw->setStyleSheet(Swatch(settings_.rows[row].colour[t]));
        }
}

void QrgGraf::Resize() {
    const int w = plotBox_->width(), h = plotBox_->height();
    // The area leaves two label columns on the left, one on the right, the caption band on top and
    // the frequency band below. A 760x420 box gives an area at (96, 26), 610 wide and 372 high.
    const QRect area(2 * kLabelW + 4, kCaption + 8, w - 3 * kLabelW - 12, h - kCaption - 8 - kBottom);
    // A window too small to draw (for instance minimised) keeps its layout.
    plot_.Layout(area.size());
    if (!plot_.layoutValid())
        return;
    // The label geometry below is only reached after a valid layout, so a window too small to draw
    // keeps its old label places.
    area_->setGeometry(area);
    const int lh = 16;
    for (int k = 0; k <= 10; ++k) {
        // Each row's labels centre on the pixel of scale 0's k-th division value, so all three
        // columns share the transmission grid. Subtracting lh / 2 = 8 centres the 16-pixel label.
        const int y = area.top() + plot_.scales()[kScaleTrans].GetPoint(plot_.scales()[kScaleTrans].valu(k)) - lh / 2;
        vA_[k]->setGeometry(2, y, kLabelW - 4, lh);
        vB_[k]->setGeometry(kLabelW + 2, y, kLabelW - 4, lh);
        vC_[k]->setGeometry(area.right() + 4, y, kLabelW - 4, lh);
    }
    capA_->setGeometry(0, 0, kLabelW - 2, kCaption);
    capB_->setGeometry(kLabelW, 0, kLabelW - 2, kCaption);
    capC_->setGeometry(area.right() + 4, 0, kLabelW + 4, kCaption);
    for (int k = 0; k < 5; ++k) {
        // The frequency labels sit at odd tenths of the width. With a width of 610, k = 2 gives 96
        // + lround(5 * 609 / 10) = 401, and that label spans 356..446.
        const int x = area.left() + static_cast<int>(std::lround((2 * k + 1) * (area.width() - 1) / 10.0));
        hB_[k]->setGeometry(x - 45, area.bottom() + 3, 90, kBottom - 4);
    }
}

void QrgGraf::NewQrg(int32_t start, int32_t end) {
    Skala& f = plot_.scales()[kScaleQrg];
    // Sweep limits apply only while the scale is locked and only when they differ, which spares a
    // full redraw for every identical sweep.
    if (!locked_ || (f.min() == start && f.max() == end))
        return;
    plot_.scales()[kScaleQrg].setMin(start);
    plot_.scales()[kScaleQrg].setMax(end);
    Refscreen();
}

void QrgGraf::makelive(int16_t p) {
    if (!plot_.layoutValid())
        return;
    const bool calibrated = LiveCalibrated(s_);
    vnaRpt_->setText(StatusText(s_.VnaReportSpeed, s_.VnaReportTime, plot_.scales()[kScaleQrg], calibrated));
    if (vnaRptGreen_ != calibrated) {  // a style change costs a relayout: only on change
        vnaRptGreen_ = calibrated;
        Paint(vnaRpt_, vnaRptGreen_ ? "#00ff00" : "#ffffff");
    }
    plot_.makelive(p);
    area_->update();
    // The timer starts only when markers exist and it is idle, so a stream of live updates does
    // not keep pushing the table rebuild back.
    if (plot_.markers().count() > 0 && !markerTimer_->isActive())
        markerTimer_->start();
}

void QrgGraf::QrgReScale(int scale) {
    const ScaleSet& sc = plot_.scales();
    switch (scale) {
    case kScaleTrans:
    case kScalePhase: {
        const auto t = ValueLabels(sc[scale]);
        for (int k = 0; k <= 10; ++k)
            (scale == kScaleTrans ? vA_ : vC_)[k]->setText(t[k]);
        break;
    }
    case kScaleRefl:
    case kScaleVswr:
        // Column B shows only the scale now in use: reflection when Vswr() is false, VSWR when it
        // is true. A rescale of the other scale is ignored.
        if ((scale == kScaleRefl) == !settings_.Vswr()) {
            capB_->setText(scale == kScaleRefl ? "S11 dB" : "VSWR");
            const auto t = ValueLabels(sc[scale]);
            for (int k = 0; k <= 10; ++k)
                vB_[k]->setText(t[k]);
        }
        break;
    case kScaleQrg: {
        const auto t = FreqLabels(sc[kScaleQrg]);
        for (int k = 0; k < 5; ++k)
            hB_[k]->setText(t[k]);
        break;
    }
    default:
        break;
    }
}

void QrgGraf::TickChange() { ::TickChange(plot_.scales(), settings_); }

void QrgGraf::Refscreen() {
    QrgReScale(kScaleQrg);
    Resize();
    // Value labels and the names of the stored tables are refreshed only after a valid layout. The
    // plot and the marker table are refreshed in every case.
    if (plot_.layoutValid()) {
        QrgReScale(kScaleTrans);
        QrgReScale(settings_.Vswr() ? kScaleVswr : kScaleRefl);
        QrgReScale(kScalePhase);
        for (int row = 9; row <= 12; ++row)
            if (auto* l = findChild<QLabel*>(QString("VisKilde_%1").arg(row))) {
                const SdataHeadRec& h = s_.SdataHead[row];
                // A stored table shows its file name when its Length is at least 3. Otherwise it
                // shows a note naming the table.
                l->setText(h.Length >= 3 ? QString::fromStdString(h.Filename) : QString("(table %1 empty)").arg(row));
            }
    }
    plot_.Refscreen();
    area_->update();
    UpdateMarkerTable();
}

void QrgGraf::marker(int k) {
    plot_.marker(k);
    area_->update();
}

void QrgGraf::Messurechange(int parameter) {
    for (int k = 0; k < 4; ++k)
        Paint(verId_[k], "#ffffff");
    if (parameter >= 0 && parameter <= 3)
        Paint(verId_[parameter], "#00ff00");
}

void QrgGraf::TulBut_Click(int index) {
    // ScaleTool returns false when the tool changed nothing, and then nothing is redrawn.
    if (!ScaleTool(plot_.scales()[selected_], index))
        return;
    Refscreen();
    QrgReScale(selected_);
}

void QrgGraf::SelectNail(QLabel* label) {
    // Only one label at a time carries the green nail mark. The previous one is repainted white,
    // and a null label is allowed on either side.
    if (nail_)
        Paint(nail_, "#ffffff");
    nail_ = label;
    if (nail_)
        Paint(nail_, "#00ff00");
}

void QrgGraf::QrgLock_Click() {
    if (locked_) {
        locked_ = false;
        lock_->setText("F Free");
        Paint(lock_, "#00ff00");
        return;
    }
    locked_ = true;
    lock_->setText("F Lock");
    Paint(lock_, "#ff0000");
    // Locking moves the selection to scale 0 and its nail label, because the frequency labels
    // ignore clicks while locked. It then requests the current limits through getQrgLimits_ when
    // that is set.
    selected_ = kScaleTrans;
    SelectNail(vA_[plot_.scales()[kScaleTrans].Nail()]);
    if (getQrgLimits_)
        getQrgLimits_();
}

void QrgGraf::VlabelA_Click(int index) {
    selected_ = kScaleTrans;
    plot_.scales()[selected_].setNail(static_cast<int16_t>(index));
    SelectNail(vA_[index]);
}

void QrgGraf::VlabelB_Click(int index) {
    selected_ = settings_.Vswr() ? kScaleVswr : kScaleRefl;
    plot_.scales()[selected_].setNail(static_cast<int16_t>(index));
    SelectNail(vB_[index]);
}

void QrgGraf::VlabelC_Click(int index) {
    selected_ = kScalePhase;
    plot_.scales()[selected_].setNail(static_cast<int16_t>(index));
    SelectNail(vC_[index]);
}

void QrgGraf::HlabelB_Click(int index) {
    if (locked_)
        return;  // the frequency scale follows the sweep while locked
    selected_ = kScaleQrg;
    // Frequency label k stands on division 2k + 1, so label 2 sets nail 5, the middle of ten
    // divisions.
    plot_.scales()[selected_].setNail(static_cast<int16_t>(2 * index + 1));
    SelectNail(hB_[index]);
}

bool QrgGraf::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        for (int k = 0; k <= 10; ++k) {
            // A press on any value or frequency label is consumed here. All other events pass on
            // unchanged.
            if (o == vA_[k]) { VlabelA_Click(k); return true; }
            if (o == vB_[k]) { VlabelB_Click(k); return true; }
            if (o == vC_[k]) { VlabelC_Click(k); return true; }
        }
        for (int k = 0; k < 5; ++k)
            if (o == hB_[k]) { HlabelB_Click(k); return true; }
    }
    return QWidget::eventFilter(o, e);
}

void QrgGraf::GrafArea_MouseDown(Qt::MouseButton button, QPoint pos) {
    downButton_ = button;
    downPos_ = pos;
    dragging_ = -1;
    if (button != Qt::LeftButton)
        return;
    for (int k = 0; k < MarkerTable::kMarkers; ++k)
        if (const auto at = plot_.markerPos(k); at && (*at - pos).manhattanLength() <= 8) {
            dragging_ = k;
            return;
        }
}

void QrgGraf::GrafArea_MouseMove(Qt::MouseButtons buttons, QPoint pos) {
    // Moves outside the plot image are ignored, and drags stop there too.
    if (!plot_.layoutValid() || !QRect(QPoint(0, 0), plot_.image().size()).contains(pos))
        return;
    const QString text = ReadoutText(plot_.scales()[kScaleQrg], pos.x());
    area_->setToolTip(text);
    if (area_->isVisible() && area_->underMouse())
        QToolTip::showText(area_->mapToGlobal(pos), text, area_);
    if (dragging_ >= 0 && (buttons & Qt::LeftButton)) {
        plot_.Unpaint(dragging_);
        // The marker moves to the frequency the readout shows. Follow then reads its values again
        // before the marker is repainted.
        plot_.markers().Move(dragging_, static_cast<double>(ReadoutQrg(plot_.scales()[kScaleQrg], pos.x())));
        plot_.markers().Follow(s_, settings_.Vswr());
        marker(dragging_);
        UpdateMarkerTable();
    }
}

void QrgGraf::GrafArea_MouseUp(Qt::MouseButton button, QPoint pos) {
    dragging_ = -1;
    // The menu opens only when the press and the release were both the right button. Clearing
    // downButton_ keeps a later release from opening it again.
    if (button != Qt::RightButton || downButton_ != Qt::RightButton)
        return;
    downButton_ = Qt::NoButton;
    const ScaleSet& sc = plot_.scales();
    const Skala& x = sc[kScaleQrg];
    const Skala& y = sc[kScaleTrans];
    // Inside the bounds of the frequency scale and scale 0, bounds exclusive.
    if (!plot_.layoutValid() || downPos_.x() <= x.Offset() || downPos_.x() >= x.Offset() + x.Points() ||
        downPos_.y() <= y.Offset() || downPos_.y() >= y.Offset() + y.Points())
        return;
    // The frequency as the readout shows it, so markers sit on whole steps.
    plot_.markers().MarkerId(static_cast<double>(ReadoutQrg(x, downPos_.x())), sc[0].GetValue(downPos_.y()), sc[1].GetValue(downPos_.y()),
                             sc[2].GetValue(downPos_.y()), sc[3].GetValue(downPos_.y()));
    // The entries follow the live table: a magnitude entry shows when its parameter is present and
    // its trace is visible in row 0, and a phase entry only for the parameter that plot_ draws as
    // phase.
    const SdataHeadRec& head = s_.SdataHead[s_.Livestable];
    for (int k = 0; k < 4; ++k) {
        const bool shown = head.State(k) != kSAbsent;
        menu_->findChild<QAction*>(QString("MnuMrk") + kParam[k])->setVisible(shown && settings_.rows[0].visible[k]);
        menu_->findChild<QAction*>(QString("MnuMrk%1H").arg(kParam[k]))
            ->setVisible(shown && settings_.rows[0].visible[kTracePhase] && k == plot_.phaseParameter());
    }
    // The menu opens at the release point, while the marker data was taken at the press point.
    menu_->popup(area_->mapToGlobal(pos));
}

void QrgGraf::PlaceMarker(int16_t kind) {
    const int k = plot_.markers().Place(kind, s_.Smessure, settings_.Vswr());
    // Place returns a negative index when it places nothing. The message appears only when the
    // table is full.
    if (k < 0) {
        if (plot_.markers().count() >= MarkerTable::kMarkers)
            QMessageBox::information(this, "Markers", "All eleven markers are in use; delete one first.");
        return;
    }
    plot_.markers().Follow(s_, settings_.Vswr());
    marker(k);
    UpdateMarkerTable();
}

void QrgGraf::MarkersChanged() {
    // Every marker slot is repainted because a removal or a new reference can change what each
    // marker shows.
    for (int k = 0; k < MarkerTable::kMarkers; ++k)
        plot_.marker(k);
    area_->update();
    UpdateMarkerTable();
}

void QrgGraf::UpdateMarkerTable() { markerPanel_->Update(); }

void QrgGraf::ChooseColour(int row, int trace) {
    // A cancelled colour pick returns false and changes nothing.
    if (!PickTraceColour(this, settings_, row, trace, kTraceName[trace]))
        return;
    ApplyColours();
    Refscreen();
    // Other windows are told only after this one has applied and redrawn the new colours.
    emit ColoursChanged();
}

void QrgGraf::SettingsChanged(bool frequencyLocked) {
    for (int row : {0, 9, 10, 11, 12})
        for (int t = 0; t < kTraceCount; ++t) {
            const QString base = t == kTracePhase ? QString("AngVis") : QString("VisS") + &kTraceName[t][1];
            if (auto* box = findChild<QCheckBox*>(QString("%1_%2").arg(base).arg(row))) {
                // The blocker keeps setChecked from firing each box's toggle handler, so only the
                // single Refscreen at the end runs.
                const QSignalBlocker block(box);
                box->setChecked(settings_.rows[row].visible[t]);
            }
        }
    ApplyColours();
    // QrgLock_Click toggles the lock, so it is called only when the two states differ.
    if (frequencyLocked != locked_)
        QrgLock_Click();
    TickChange();
    for (int i = 0; i < kScaleCount; ++i)
        QrgReScale(i);
    Refscreen();
}

bool QrgGraf::PrintOn(QPrinter& printer, const QString& caption) {
    return PrintGraph(printer, printInfo_, windowTitle(), caption,
                      [this](QPainter& p, QSize size, const QString& title) {
                          RenderQrgPicture(p, size, plot_, title);
                      });
}

void QrgGraf::QrgPrint_Click() {
    PrintWindow(*this, [this](QPrinter& printer) { return PrintOn(printer, CurrentPrintInfo()); });
}

QString QrgGraf::SaveImage(const QString& path) {
    // An image takes the plot box's size, but at least 600x400, so a 500x700 box gives 600x700.
    // Before a valid layout it is 1200x800.
    const QSize size = plot_.layoutValid() ? QSize(std::max(600, plotBox_->width()), std::max(400, plotBox_->height()))
                                           : QSize(1200, 800);
    return SaveQrgPicture(path, size, plot_, windowTitle());
}
