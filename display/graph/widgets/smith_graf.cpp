/*
 * Builds and runs the Smith chart window. The left column is a vertical splitter: above sit the
 * chart area, which paints the plot's backing image and carries grid and ring labels as child
 * labels; a live trace row; the stored-table panel; a frequency slide; and the legend grid. Below
 * is the marker panel. The right is a scrolling column with the display choice, the scale tools,
 * the frequency lock, the buttons, an info panel and the Smith line fields. Controls change
 * `plot_` and then call Refscreen, which redraws and then rewrites every label from the plot's
 * scales and layout. Live points go through Drawsmithlive, which draws one point and leaves the
 * marker table to a short single-shot timer.
 */
#include "display/graph/widgets/smith_graf.h"
#include "display/graph/widgets/trace_colour.h"
#include "display/measure/qt_text.h"
#include "display/graph/widgets/print_window.h"

#include "display/graph/widgets/marker_panel.h"
#include "display/graph/smith_picture.h"
#include "display/calib/calib_state.h"
#include "display/measure/formatting.h"

#include <algorithm>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

// The chart area: paints the backing store, lays the chart out when resized
// and hands the pointer on.
class SmithArea : public QWidget {
public:
    // Mouse tracking lets hover moves reach SmithArea_MouseMove with no button held; the paint
    // event covers every pixel, so the widget is marked opaque.
    SmithArea(SmithGraf* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setObjectName("SmithArea");
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(200, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QImage& img = owner_->plot().image();
        // White only where the picture does not reach (before the first
        // layout, or while a resize is under way).
        if (img.isNull() || img.width() < width() || img.height() < height())
            p.fillRect(rect(), Qt::white);
        if (!img.isNull())
            p.drawImage(0, 0, img);
    }
    // Every resize lays the plot out for the new size and then runs Refscreen, so the picture and
    // the overlaid labels follow the new geometry.
    void resizeEvent(QResizeEvent*) override {
        owner_->plot().Layout(size());
        owner_->Refscreen();
    }
    void mouseMoveEvent(QMouseEvent* e) override { owner_->SmithArea_MouseMove(e->position().toPoint()); }

private:
    SmithGraf* owner_;
};

namespace {

// Index k (0..3) here matches visible[k], colour[k] and State(k) everywhere; `&kParam[k][1]` skips
// the "S" to give "11", "21" and so on for swatch names.
const char* const kParam[] = {"S11", "S21", "S12", "S22"};

// Rounds to the nearest integer before formatting, e.g. 1499999.6 becomes 1500000.
QString Freq(double f) { return QString::fromStdString(QrgUnit(static_cast<int32_t>(std::lround(f)))); }
void Paint(QWidget* w, const char* colour) { w->setStyleSheet(QString("background-color: %1;").arg(colour)); }


} // namespace

SmithGraf::SmithGraf(const MeasureState& s, GraphSettings& settings, MarkerTable& markers, QWidget* parent)
    : QWidget(parent), s_(s), settings_(settings), plot_(s, settings, markers) {
    setObjectName("SmithGraf");
    setWindowTitle("Smith Chart");
    Build();
    // Loading: scale 0 while configuring, the ticks, S11 shown, then the
    // frequency scale selected and its division put on the step sequence.
    selected_ = kScaleTrans;
    SmithTickChange();
    plot_.Messurechange(0);
    selS_->setText("S11");
    selected_ = kScaleQrg;
    // setChecked does not emit clicked, so SmiScaAdj_Click is not run here; selected_ was set
    // directly just above, so the two following tool presses act on the frequency scale.
    scaAdj_[0]->setChecked(true);
    resize(980, 700);
    TulBut_Click(4);
    TulBut_Click(2);
}

SmithGraf::~SmithGraf() = default;

void SmithGraf::Build() {
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    // The chart with its rows above the marker table, which the splitter
    // lets the user enlarge.
    auto* split = Named(new QSplitter(Qt::Vertical, this), "SmithSplit");
    split->setChildrenCollapsible(false);
    top->addWidget(split, 1);
    auto* chart = new QWidget(split);
    auto* left = new QVBoxLayout(chart);
    left->setContentsMargins(0, 0, 0, 0);
    split->addWidget(chart);
    // The side column scrolls when the window is too low for it.
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(BuildSide());
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // The 20 pixels beyond the side column's fixed 300 leave room for the vertical scroll bar,
    // since the horizontal one is off.
    scroll->setFixedWidth(320);
    top->addWidget(scroll);

    area_ = new SmithArea(this, this);
    left->addWidget(area_, 1);
    for (int f = 0; f < kFamilyCount; ++f)
        for (int i = 0; i < SmithLines::kFields; ++i) {
            // The labels are children of the chart area, so PlaceLabels positions them in chart
            // pixels; being transparent to the mouse, they let hover events reach the area
            // beneath.
            auto* l = Named(new QLabel(area_), QString("%1_%2").arg(SmithLines::LabelName(f)).arg(i));
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            l->hide();
            labels_[f][i] = l;
        }
    // Nine ring labels, addressed in PlaceLabels by a GridLabel index of 1..9.
    for (int k = 0; k < 9; ++k) {
        ringLabels_[k] = Named(new QLabel(area_), QString("LabRing_%1").arg(k));
        ringLabels_[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
        ringLabels_[k]->hide();
    }
    readout_ = Named(new QLabel(this), "SmithReadout");
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(readout_);

    // The live row's boxes and swatches.
    const auto traceRow = [this](QWidget* parent, QHBoxLayout* lay, int row) {
        AddTraceBoxes(parent, lay, settings_, row, 4, this, [this] { redrawlive(); },
                      [this](int r, int k) { ChooseColour(r, k); });
    };
    auto* bar = new QWidget(this);
    auto* tb = new QHBoxLayout(bar);
    tb->setContentsMargins(0, 0, 0, 0);
    tb->addWidget(new QLabel("Live:", bar));
    traceRow(bar, tb, 0);
    tb->addStretch(1);
    left->addWidget(bar);

    // Stored tables 9..12, shown and hidden by ShwSelDat.
    dataSel_ = BuildDataSelection(this, 0, traceRow);
    left->addWidget(dataSel_);

    // The frequency slide readout.
    track_ = Named(new QFrame(this), "Frametest");
    track_->setFrameShape(QFrame::StyledPanel);
    track_->setFixedHeight(22);
    knob_ = Named(new QPushButton(track_), "Commandtest");
    knob_->setFixedSize(14, 18);
    knob_->move(0, 2);
    knob_->installEventFilter(this);
    slideVal_ = Named(new QLabel(track_), "SlideVal");
    slideVal_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* ends = new QHBoxLayout;
    slideStart_ = Named(new QLabel(this), "QrgSlideStart");
    slideEnd_ = Named(new QLabel(this), "QrgSlideEnd");
    ends->addWidget(slideStart_);
    ends->addStretch(1);
    ends->addWidget(slideEnd_);
    left->addWidget(track_);
    left->addLayout(ends);

    // Legend rows with the slide values; the marker readings.
    auto* legend = new QGridLayout;
    for (int i = 0; i < kLegendRows; ++i) {
        legendTxt_[i] = Named(new QLabel(this), QString("InfoLintxt_%1").arg(i));
        legendColour_[i] = Named(new QLabel(this), QString("InfoLinColor_%1").arg(i));
        legendColour_[i]->setFixedSize(18, 10);
        legendValue_[i] = Named(new QLabel(this), QString("InfoValue_%1").arg(i));
        // Four entries per grid row, each taking three columns (swatch, name, value); e.g. entry 5
        // lands in row 1, columns 3 to 5.
        legend->addWidget(legendColour_[i], i / 4, (i % 4) * 3);
        legend->addWidget(legendTxt_[i], i / 4, (i % 4) * 3 + 1);
        legend->addWidget(legendValue_[i], i / 4, (i % 4) * 3 + 2);
    }
    left->addLayout(legend);
    markerPanel_ = Named(new MarkerPanel(s_, plot_.markers(), this), "SmithMarkerPanel");
    markerPanel_->setMinimumRows(3);
    connect(markerPanel_, &MarkerPanel::ReferenceClicked, this, [this](int k) {
        // Clicking the current reference clears it (-1); clicking any other marker makes that
        // marker the reference.
        plot_.markers().setReference(plot_.markers().reference() == k ? -1 : k);
        Refscreen();
        emit MarkersChanged();
    });
    connect(markerPanel_, &MarkerPanel::DeleteClicked, this, [this](int k) {
        plot_.markers().Remove(k);
        Refscreen();
        emit MarkersChanged();
    });
    split->addWidget(markerPanel_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // Drawsmithlive starts this only while it is idle, so a burst of live points rewrites the
    // marker table at most once per 150 ms.
    markerTimer_ = new QTimer(this);
    markerTimer_->setSingleShot(true);
    markerTimer_->setInterval(150);
    connect(markerTimer_, &QTimer::timeout, this, &SmithGraf::UpdateMarkerTable);
    ApplyColours();
}

QWidget* SmithGraf::BuildSide() {
    // Created without a parent; setWidget in Build reparents it into the scroll area.
    auto* side = new QWidget;
    side->setFixedWidth(300);
    auto* v = new QVBoxLayout(side);
    v->setContentsMargins(2, 0, 2, 0);

    auto* disp = Named(new QGroupBox("Select Display", side), "FrmDispType");
    auto* dl = new QHBoxLayout(disp);
    const char* const dispText[] = {"S11/S22", "S21/S12", "Auto"};
    for (int i = 0; i < 3; ++i) {
        dispType_[i] = Named(new QRadioButton(dispText[i], disp), QString("DispType_%1").arg(i));
        connect(dispType_[i], &QRadioButton::clicked, this, [this, i] { DispType_Click(i); });
        dl->addWidget(dispType_[i]);
    }
    dispType_[0]->setChecked(true);
    v->addWidget(disp);

    auto* scaleRow = new QHBoxLayout;
    selS_ = Named(new QLabel("S11", side), "SmiSelS");
    Paint(selS_, "#ffffff");
    scaleRow->addWidget(selS_);
    const char* const adjText[] = {"Frequency", "Magnitude"};
    for (int i = 0; i < 2; ++i) {
        scaAdj_[i] = Named(new QRadioButton(adjText[i], side), QString("SmiScaAdj_%1").arg(i));
        connect(scaAdj_[i], &QRadioButton::clicked, this, [this, i] { SmiScaAdj_Click(i); });
        scaleRow->addWidget(scaAdj_[i]);
    }
    v->addLayout(scaleRow);

    auto* tools = new QGridLayout;
    const char* const tulText[] = {"Up", "Fine+", "Div-", "Center", "Div+", "Fine-", "Dn"};
    for (int i = 0; i < 7; ++i) {
        auto* b = Named(new QPushButton(tulText[i], side), QString("TulBut_%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { TulBut_Click(i); });
        // Four columns: Up to Center fill row 0, and Div+, Fine- and Dn fill row 1; the lock takes
        // the last cell at (1, 3).
        tools->addWidget(b, i / 4, i % 4);
    }
    lock_ = Named(new QPushButton("F Lock", side), "QrgLock");
    Paint(lock_, "#ff0000");
    connect(lock_, &QPushButton::clicked, this, &SmithGraf::QrgLock_Click);
    tools->addWidget(lock_, 1, 3);
    v->addLayout(tools);

    auto* buttons = new QGridLayout;
    auto* ref = Named(new QPushButton("Refresh", side), "GrafRef");
    connect(ref, &QPushButton::clicked, this, &SmithGraf::redrawlive);
    auto* info = Named(new QPushButton("Info", side), "SmiIndi");
    connect(info, &QPushButton::clicked, this, &SmithGraf::SmiIndi_Click);
    auto* sel = Named(new QPushButton("Select Data", side), "ShwSelDat");
    connect(sel, &QPushButton::clicked, this, [this] {
        // The stored-table panel changes which rows count, so the legend is rebuilt as well.
        dataSel_->setVisible(!dataSel_->isVisible());
        redrawlive();
    });
    auto* print = Named(new QPushButton("Print", side), "SmiPrint");
    connect(print, &QPushButton::clicked, this, &SmithGraf::SmiPrint_Click);
    auto* save = SaveImageButton(this, side, "SmiSaveImage",
                                 [this](const QString& path) { return SaveImage(path); });
    buttons->addWidget(ref, 0, 0);
    buttons->addWidget(info, 0, 1);
    buttons->addWidget(sel, 0, 2);
    buttons->addWidget(print, 1, 0);
    buttons->addWidget(save, 1, 1);
    v->addLayout(buttons);
    printInfo_ = Named(new QLabel(side), "PrintInfo");
    printInfo_->setWordWrap(true);
    printInfo_->hide();
    v->addWidget(printInfo_);

    indi_ = Named(new QFrame(side), "RfmIndi");
    indi_->setFrameShape(QFrame::StyledPanel);
    auto* il = new QGridLayout(indi_);
    // The two label pointers are passed by reference, so each call fills the matching member
    // fields.
    const auto row = [&](int r, const char* caption, QLabel*& a, const char* na, QLabel*& b, const char* nb) {
        il->addWidget(new QLabel(caption, indi_), r, 0);
        a = Named(new QLabel(indi_), na);
        b = Named(new QLabel(indi_), nb);
        il->addWidget(a, r, 1);
        il->addWidget(b, r, 2);
    };
    row(0, "Centre / Div", labQrgCenter_, "LabQrgCenter", labQrgDiv_, "LabQrgDiv");
    row(1, "Magnitude / Div", labMag_, "LabMag", labMagDiv_, "LabMagDiv");
    row(2, "Speed / Wait", vnaSpd_, "VnaSpd", vnaTi_, "VnaTi");
    calib_ = Named(new QLabel(indi_), "SmithCalib");
    il->addWidget(calib_, 3, 0, 1, 3);
    v->addWidget(indi_);
    v->addWidget(BuildLines());
    v->addStretch(1);
    return side;
}

// One column per family: the label tick in row 0 and the value fields below it. A finished edit
// stores the text in the plot's line settings and redraws; a tick only re-places the labels.
QWidget* SmithGraf::BuildLines() {
    auto* box = Named(new QGroupBox("Smith Lines", this), "FrmSmithLines");
    auto* g = new QGridLayout(box);
    g->setSpacing(2);
    const char* const caption[] = {"R", "+jX", "-jX", "VSWR"};
    for (int f = 0; f < kFamilyCount; ++f) {
        auto* tick = Named(new QCheckBox(caption[f], box), SmithLines::TickName(f));
        tick->setToolTip("Show the labels of this family");
        tick->setChecked(plot_.lines().labels[f]);
        connect(tick, &QCheckBox::toggled, this, [this, f](bool on) {
            plot_.lines().labels[f] = on;
            PlaceLabels();
        });
        g->addWidget(tick, 0, f);
        for (int i = 0; i < SmithLines::kFields; ++i) {
            auto* e = Named(new QLineEdit(plot_.lines().fields[f][i], box), QString("%1_%2").arg(SmithLines::Name(f)).arg(i));
            e->setMaximumWidth(64);
            connect(e, &QLineEdit::editingFinished, this, [this, f, i, e] {
                plot_.lines().fields[f][i] = e->text();
                Refscreen();
            });
            fields_[f][i] = e;
            g->addWidget(e, i + 1, f);
        }
    }
    return box;
}

void SmithGraf::ApplyColours() {
    // Rows 0 and 9..12 (the live and stored tables). Swatches are looked up by object name, and
    // any that are not found are skipped.
    for (int row : {0, 9, 10, 11, 12})
        for (int k = 0; k < 4; ++k)
            if (auto* sw = findChild<QPushButton*>(QString("ColS%1_%2").arg(&kParam[k][1]).arg(row)))
                sw->setStyleSheet(Swatch(settings_.rows[row].colour[k]));
}

void SmithGraf::ChooseColour(int row, int k) {
    // Nothing changes if the picker is cancelled; otherwise the swatches, the chart and, through
    // the signal, the other graph follow.
    if (!PickTraceColour(this, settings_, row, k, kParam[k]))
        return;
    ApplyColours();
    redrawlive();
    emit ColoursChanged();
}

void SmithGraf::InfoLabels() {
    const Skala& q = plot_.scales()[kScaleQrg];
    // The scale's value at index 5 is what the "Centre" field shows.
    labQrgCenter_->setText(Freq(q.valu(5)));
    labQrgDiv_->setText(Freq(q.Div()));
    // Magnitude uses the scale that belongs to the parameter shown now, so it changes with
    // Messurechange and DispType_Click.
    const Skala& m = plot_.scales()[plot_.MagnitudeScaleOfShown()];
    labMag_->setText(QString::number(m.valu(5)));
    labMagDiv_->setText(QString::number(m.Div()));
    vnaSpd_->setText(QString::number(s_.VnaReportSpeed));
    vnaTi_->setText(QString::number(s_.VnaReportTime));
    calib_->setText(CalibratedText(s_));
}

void SmithGraf::PlaceLabels() {
    // Everything is hidden first, so labels of a family that was ticked off, or missing from the
    // new layout, do not linger; without a valid layout all labels stay hidden.
    for (auto& fam : labels_)
        for (QLabel* l : fam)
            l->hide();
    for (QLabel* l : ringLabels_)
        l->hide();
    if (!plot_.layoutValid())
        return;
    for (const GridLabel& g : plot_.Labels()) {
        // A negative family marks a ring label.
        QLabel* l = g.family < 0 ? ringLabels_[g.index - 1] : labels_[g.family][g.index];
        l->setText(g.text);
        l->setStyleSheet(g.red ? "color: red;" : "color: #404040;");
        l->adjustSize();
        // Centres the label on its point, using the size that adjustSize gave it just above.
        l->move(static_cast<int>(g.at.x()) - l->width() / 2, static_cast<int>(g.at.y()) - l->height() / 2);
        l->show();
    }
}

void SmithGraf::SlideLabels() {
    const Skala& q = plot_.scales()[kScaleQrg];
    slideStart_->setText(Freq(q.min()));
    slideEnd_->setText(Freq(q.max()));
}

// A live legend row whose parameter the live table no longer holds: its
// values became old (another range, points or calibration).
static bool LiveRowGone(const std::vector<std::pair<int, int>>& rows, const SdataHeadRec& live) {
    // True when any legend row of the live table (first == 0) has a parameter the table now
    // reports as absent; stored-table rows are not checked.
    return std::any_of(rows.begin(), rows.end(),
                       [&](const auto& r) { return r.first == 0 && live.State(r.second) == kSAbsent; });
}

void SmithGraf::Refscreen() {
    // The legend is rebuilt first, so stale live rows go before the chart and labels are redrawn;
    // the marker table is rewritten at once here rather than through the timer.
    if (LiveRowGone(legendRows_, s_.SdataHead[static_cast<size_t>(s_.Livestable)]))
        Legend();
    plot_.Refscreen();
    InfoLabels();
    PlaceLabels();
    SlideLabels();
    area_->update();
    UpdateMarkerTable();
}

void SmithGraf::redrawlive() {
    // The unconditional rebuild for changes of visibility, colour or table selection, which
    // Refscreen alone would not notice.
    Legend();
    Refscreen();
}

void SmithGraf::Legend() {
    // Rows come in a fixed order: live S11..S22, then tables 9 to 12. A stored table counts only
    // with Length of at least 3. Rows past kLegendRows stay in legendRows_ but get no label.
    legendRows_.clear();
    const SdataHeadRec& live = s_.SdataHead[static_cast<size_t>(s_.Livestable)];
    for (int k = 0; k < 4; ++k)
        if (settings_.rows[0].visible[k] && live.State(k) != kSAbsent)
            legendRows_.emplace_back(0, k);
    for (int t = 9; t <= 12; ++t) {
        const SdataHeadRec& h = s_.SdataHead[static_cast<size_t>(t)];
        if (auto* l = findChild<QLabel*>(QString("VisKilde_%1").arg(t)))
            l->setText(h.Length >= 3 ? QString::fromStdString(h.Filename) : QString("(table %1 empty)").arg(t));
        for (int k = 0; k < 4; ++k)
            if (h.Length >= 3 && settings_.rows[t].visible[k] && h.State(k) != kSAbsent)
                legendRows_.emplace_back(t, k);
    }
    for (int i = 0; i < kLegendRows; ++i) {
        const bool used = i < static_cast<int>(legendRows_.size());
        legendTxt_[i]->setVisible(used);
        legendColour_[i]->setVisible(used);
        legendValue_[i]->setVisible(used);
        // Values are cleared; the slide fills them in again when dragged.
        legendValue_[i]->clear();
        if (!used)
            continue;
        const auto [t, k] = legendRows_[static_cast<size_t>(i)];
        // E.g. table 10 and k = 1 give "T10 S21 ".
        legendTxt_[i]->setText(t == 0 ? QString("%1 ").arg(kParam[k]) : QString("T%1 %2 ").arg(t).arg(kParam[k]));
        legendColour_[i]->setStyleSheet(Swatch(settings_.rows[t].colour[k]));
    }
}

void SmithGraf::Makesmithlive(int16_t p) {
    const int k = s_.Smessure;
    // Only a parameter in 0..3 whose live box is ticked is drawn.
    if (k >= 0 && k <= 3 && settings_.rows[0].visible[k])
        Drawsmithlive(p);
}

void SmithGraf::Drawsmithlive(int16_t p) {
    InfoLabels();
    // The first point of a parameter that was not measured before: its legend row.
    const int k = s_.Smessure;
    const SdataHeadRec& live = s_.SdataHead[static_cast<size_t>(s_.Livestable)];
    // The legend is rebuilt when the measured parameter has just gained data but has no row yet,
    // or when a live row has gone absent.
    if ((k >= 0 && k <= 3 && std::find(legendRows_.begin(), legendRows_.end(), std::make_pair(0, k)) == legendRows_.end() &&
         live.State(k) != kSAbsent && settings_.rows[0].visible[k]) ||
        LiveRowGone(legendRows_, live))
        Legend();
    plot_.Drawsmithlive(p);
    area_->update();
    if (plot_.markers().count() > 0 && !markerTimer_->isActive())
        markerTimer_->start();
}

void SmithGraf::SmithTickChange() { ::TickChange(plot_.scales(), settings_); }

void SmithGraf::Messurechange(int parameter) {
    // Out-of-range parameters are ignored. With "Magnitude" checked, the tools move on to the new
    // parameter's magnitude scale.
    if (parameter < 0 || parameter > 3)
        return;
    selS_->setText(kParam[parameter]);
    plot_.Messurechange(parameter);
    if (scaAdj_[1]->isChecked())
        selected_ = plot_.MagnitudeScaleOfShown();
    redrawlive();
}

void SmithGraf::SmithNewQrg(int32_t start, int32_t end) {
    // With the lock free, the frequency scale keeps its own span.
    if (!locked_)
        return;
    plot_.scales()[kScaleQrg].setMin(start);
    plot_.scales()[kScaleQrg].setMax(end);
    Refscreen();
}

void SmithGraf::DispType_Click(int index) {
    plot_.setDispType(index);
    // In "Auto" the plot picks the parameter, so the label shows what it chose; setChecked keeps
    // the radio buttons right when this is called from code.
    if (index == 2)
        selS_->setText(kParam[plot_.shown()]);
    dispType_[static_cast<size_t>(index)]->setChecked(true);
    Refscreen();
}

void SmithGraf::SmiScaAdj_Click(int index) {
    // Any index other than 0 selects the magnitude scale.
    selected_ = index == 0 ? int{kScaleQrg} : plot_.MagnitudeScaleOfShown();
    scaAdj_[static_cast<size_t>(index == 0 ? 0 : 1)]->setChecked(true);
}

void SmithGraf::TulBut_Click(int index) {
    // Redraws only when ScaleTool reports a change to the selected scale.
    if (!ScaleTool(plot_.scales()[selected_], index))
        return;
    Refscreen();
}

void SmithGraf::QrgLock_Click() {
    locked_ = !locked_;
    lock_->setText(locked_ ? "F Lock" : "F Free");
    Paint(lock_, locked_ ? "#ff0000" : "#00ff00");
    // Turning red again calls the main window's callback, if set.
    if (locked_ && getQrgLimits_)
        getQrgLimits_();
}

void SmithGraf::SmiIndi_Click() { indi_->setVisible(!indi_->isVisible()); }

void SmithGraf::Commandtest_MouseMove(int x) {
    const int w = track_->width();
    const int half = knob_->width() / 2;
    // Keeps the knob inside the track; the min and max with w/2 keep the bounds in order when the
    // track is narrower than the knob. E.g. w = 200 and half = 7 give a centre in 8..192.
    const int centre = std::clamp(x, std::min(half + 1, w / 2), std::max(w - half - 1, w / 2));
    knob_->move(centre - half, knob_->y());
    slideVal_->adjustSize();
    // The value label sits on the side away from the knob: at w/4 when the knob is in the right
    // half, otherwise at 3w/5.
    slideVal_->move(centre > w / 2 ? w / 4 : w * 3 / 5, (track_->height() - slideVal_->height()) / 2);
    const Skala& q = plot_.scales()[kScaleQrg];
    // Maps the knob centre linearly over the track width; e.g. a scale of 1 to 11 MHz, w = 200 and
    // centre 100 give 6 MHz.
    const auto f = static_cast<int64_t>(q.min() + static_cast<double>(knob_->x() + half) * (static_cast<double>(q.max()) - q.min()) / std::max(1, w));
    // Only the shown frequency is rounded down to a multiple of Div/100 (at least 1), e.g. 10 kHz
    // steps for a 1 MHz division; the readout below uses the unrounded value.
    const int64_t step = std::max<int64_t>(1, q.Div() / 100);
    slideVal_->setText(Freq(static_cast<double>(f - f % step)));
    slideVal_->adjustSize();
    const auto values = plot_.SlideReadout(static_cast<double>(f));
    for (int i = 0; i < kLegendRows && i < static_cast<int>(legendRows_.size()); ++i) {
        legendValue_[i]->clear();
        // Each legend row takes the found value that matches its table and parameter, with one
        // decimal place.
        for (const auto& v : values)
            if (v.found && v.table == legendRows_[static_cast<size_t>(i)].first && v.k == legendRows_[static_cast<size_t>(i)].second)
                legendValue_[i]->setText(QString::number(v.value, 'f', 1));
    }
    area_->update();
}

bool SmithGraf::eventFilter(QObject* o, QEvent* e) {
    // Only knob moves with the left button held are handled; the position is mapped into track
    // coordinates, and the event is consumed. Everything else goes to the base class.
    if (o == knob_ && e->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->buttons() & Qt::LeftButton) {
            Commandtest_MouseMove(knob_->mapToParent(m->position().toPoint()).x());
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void SmithGraf::SmithArea_MouseMove(QPoint pos) {
    const auto h = plot_.HoverAt(pos);
    // The text is empty when HoverAt finds nothing there, which clears the readout and the
    // tooltip.
    const QString text = h ? SmithHoverText(h->reading) : QString();
    readout_->setText(text);
    area_->setToolTip(text);
    // The tooltip is shown at once, without the usual delay, but only while the area is visible
    // and under the pointer.
    if (!text.isEmpty() && area_->isVisible() && area_->underMouse())
        QToolTip::showText(area_->mapToGlobal(pos), text, area_);
}

void SmithGraf::UpdateMarkerTable() { markerPanel_->Update(); }

QString SmithGraf::SaveImage(const QString& path) {
    // Always renders 900×900, whatever the window's size, with the window title as its title.
    return SaveSmithPicture(path, QSize(900, 900), plot_, windowTitle());
}

bool SmithGraf::PrintOn(QPrinter& printer, const QString& caption) {
    return PrintGraph(printer, printInfo_, windowTitle(), caption,
                      [this](QPainter& p, QSize size, const QString& title) {
                          // Printing draws the same picture as "Save image", sized to the
                          // printer's area.
                          RenderSmithPicture(p, size, plot_, title);
                      });
}

void SmithGraf::SmiPrint_Click() {
    // The caption comes from CurrentPrintInfo.
    PrintWindow(*this, [this](QPrinter& printer) { return PrintOn(printer, CurrentPrintInfo()); });
}
