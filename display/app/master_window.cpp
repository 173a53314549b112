/*
 * Builds and runs the main window: a strip of sweep buttons, mode radio buttons and frequency
 * fields above the frequency graph, with the configuration, debug, display-settings and Smith
 * windows as dock panels on the right. Clicks and edits go to MasterSession and its SweepControl.
 * SweepControl's FieldsChanged and CaptionsChanged signals come back through SyncFields and
 * SyncCaptions, which copy its state into the widgets. The two adapter classes pass the session's
 * graph reports on to QrgGraf and SmithGraf. The constructor registers the window, the debug
 * window and these adapters with the session, and the destructor unregisters them; GraphSettings
 * and the MarkerTable are owned here and shared by both graphs.
 */
#include "display/app/master_window.h"

#include "display/app/frm_debug.h"
#include "display/app/help_window.h"
#include "display/config/field_mark.h"
#include "display/app/master_session.h"
#include "display/measure/qt_text.h"
#include "display/app/sweep_control.h"
#include "display/app/sweep_control_check.h"
#include "display/config/vna_control.h"
#include "display/graph/widgets/dsp_set_window.h"
#include "display/graph/widgets/qrg_graf.h"
#include "display/graph/widgets/smith_graf.h"
#include "display/measure/point_list.h"
#include "display/sfile/touchstone_writer.h"

#include <QCloseEvent>

#include <algorithm>
#include <QScreen>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The width at which the frequency graph shows its buttons and scales whole.
constexpr int kGraphWidth = 860;

// Menu entries whose windows are not built yet: visible, disabled.
QAction* Pending(QMenu* menu, const QString& text, const char* name) {
    // Adds the entry, names it so it can be found by objectName, and disables it. BuildMenus
    // ignores the returned pointer for the calibration entry.
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    a->setEnabled(false);
    return a;
}

// The session's reports to the frequency graph.
class QrgGrafView : public GraphView {
public:
    // Holds a reference to the graph. graphView_ is a member, so it is destroyed before the
    // QMainWindow base deletes the child widget it points to.
    explicit QrgGrafView(QrgGraf& g) : g_(g) {}
    void NewQrg(int32_t min, int32_t max) override { g_.NewQrg(min, max); }
    void Messurechange(int16_t smessure) override { g_.Messurechange(smessure); }
    void makelive(int16_t p) override { g_.makelive(p); }
    void Refscreen() override { g_.Refscreen(); }

private:
    QrgGraf& g_;
};

// The session's reports to the Smith chart.
class SmithGrafView : public SmithView {
public:
    // Same pattern as QrgGrafView. smithView_ is created only once ShowSmith has built the chart.
    explicit SmithGrafView(SmithGraf& g) : g_(g) {}
    void SmithNewQrg(int32_t min, int32_t max) override { g_.SmithNewQrg(min, max); }
    void Messurechange(int16_t smessure) override { g_.Messurechange(smessure); }
    void Makesmithlive(int16_t p) override { g_.Makesmithlive(p); }

private:
    SmithGraf& g_;
};

} // namespace

Master::Master(MasterSession& session, QWidget* parent) : QMainWindow(parent), m_(session) {
    setObjectName("Master");
    // Tabbed and nested docks are what AddPanel's tabifyDockWidget and MnuArr_Click's
    // splitDockWidget rely on.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                   QMainWindow::AllowNestedDocks);
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    auto* central = new QWidget(this);
    auto* box = new QVBoxLayout(central);
    box->setContentsMargins(2, 2, 2, 2);
    // The strip goes first in the vertical box, so it sits above the graph container added later.
    box->addWidget(BuildControlStrip());
    setCentralWidget(central);
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName("StatusText");
    // Stretch 1 lets the label take the whole width of the status bar.
    statusBar()->addWidget(statusLabel_, 1);

    // Built without a parent; AddPanel's setWidget puts it inside its dock.
    debug_ = new FrmDebug;
    control_ = new VnaControl(session.options().workDir, session.builtInHelp().toStdString());
    // What the configuration window shows is what the program works with.
    connect(control_, &VnaControl::ConfigLoaded, this,
            [this](const VnaConfig& cfg) { m_.setConfig(cfg); });
    connect(control_, &VnaControl::ConfigChanged, this,
            [this](const VnaConfig& cfg) { m_.setConfig(cfg); });
    connect(control_, &VnaControl::Message, this, &Master::Message);
    connect(control_, &VnaControl::TestVnaRequested, &m_, &MasterSession::TestVna);
    connect(control_, &VnaControl::ShowStateChanged, &m_, &MasterSession::ShowServerState);
    // Each progress report replaces the shown result and keeps the Running state until
    // VnaTestFinished chooses Passed or Failed.
    connect(&m_, &MasterSession::VnaTestProgress, control_, [this](const QString& report) {
        control_->ShowTestResult(report, VnaControl::TestState::Running);
    });
    connect(&m_, &MasterSession::VnaTestFinished, control_,
            [this](bool passed, const QString& report) {
                control_->ShowTestResult(report, passed ? VnaControl::TestState::Passed
                                                        : VnaControl::TestState::Failed);
            });
    // Any change of the control bytes in the session is mirrored in the configuration window.
    connect(&m_, &MasterSession::UserBytesChanged, control_,
            [this] { control_->ShowUserBytes(m_.state().ControlBytes); });
    // Whether the server-state view can be switched on follows the session's serverWindow option.
    control_->setShowStateAvailable(session.options().serverWindow);
    // The configuration panel is added first, so the debug panel added next becomes a tab beside
    // it.
    controlSub_ = AddPanel(control_, "Configuration");
    // The menu's tick follows the configuration window however it is shown
    // or closed (the menu, its title-bar button, a window arrangement).
    controlSub_->installEventFilter(this);
    debugSub_ = AddPanel(debug_, "Debug");
    // Both are created before the graph because QrgGraf (and later SmithGraf) takes them by
    // reference.
    graphSettings_ = std::make_unique<GraphSettings>();
    markers_ = std::make_unique<MarkerTable>();
    qrgGraf_ = new QrgGraf(m_.state(), *graphSettings_, *markers_);
    // The graph's frequency scale starts out with the session's frequency range.
    qrgGraf_->plot().scales()[kScaleQrg].setMax(m_.Scales(MasterSession::kFreqScale).max());
    qrgGraf_->plot().scales()[kScaleQrg].setMin(m_.Scales(MasterSession::kFreqScale).min());
    // The graph can ask the sweep for its frequency limits through this callback.
    qrgGraf_->setGetQRGLimits([this] { m_.sweep().GetQRGLimits(); });
    // The graph in the middle, under the sweep controls.
    qrgSub_ = new QWidget(central);
    qrgSub_->setObjectName("QRGGRAFWindow");
    auto* graphBox = new QVBoxLayout(qrgSub_);
    graphBox->setContentsMargins(0, 0, 0, 0);
    graphBox->addWidget(qrgGraf_);
    // Stretch 1: the graph takes all the height the control strip leaves.
    box->addWidget(qrgSub_, 1);
    graphView_ = std::make_unique<QrgGrafView>(*qrgGraf_);
    // BuildDspSet runs after the graph exists, because its hooks call qrgGraf_.
    BuildDspSet();
    // The menus need the graph too, since the Markers menu copies its marker actions. They also
    // create SpeedSelect_ and TimeSlct_, which SyncCaptions below writes to.
    BuildMenus();

    connect(&m_.sweep(), &SweepControl::FieldsChanged, this, &Master::SyncFields);
    connect(&m_.sweep(), &SweepControl::CaptionsChanged, this, &Master::SyncCaptions);
    // The first sync is done by hand; the signals above only report later changes.
    SyncFields();
    SyncCaptions();
    VnaMessureCaption(MasterSession::MessureCaption(m_.state().Smessure));
    setWindowTitle(m_.title());
    // Sizing comes after every panel exists, because it resizes controlSub_.
    FirstPlaces();
    // Registration comes last, so the session reports to the window only once all its widgets
    // exist.
    m_.setMainWindow(this);
    m_.setDiagnostic(debug_);
    m_.setGraph(graphView_.get());
}

// Clears every pointer the session holds into this window, so the session makes no calls into a
// window being destroyed. The Smith pointer is cleared even if the chart was never built.
Master::~Master() {
    m_.setMainWindow(nullptr);
    m_.setDiagnostic(nullptr);
    m_.setGraph(nullptr);
    m_.setSmith(nullptr);
}

// Builds the chart lazily on the first call and returns that same instance on later calls, which
// only show its panel. The new chart shares the state, settings and markers, starts with the
// session's frequency range and measured S-parameter, and is registered with the session through
// its adapter.
SmithGraf* Master::ShowSmith() {
    if (!smithGraf_) {
        smithGraf_ = new SmithGraf(m_.state(), *graphSettings_, *markers_);
        smithGraf_->SmithNewQrg(m_.Scales(MasterSession::kFreqScale).min(),
                                m_.Scales(MasterSession::kFreqScale).max());
        smithGraf_->Messurechange(m_.state().Smessure);
        smithGraf_->setGetQRGLimits([this] { m_.sweep().GetQRGLimits(); });
        // A colour chosen in either graph shows in both.
        connect(smithGraf_, &SmithGraf::ColoursChanged, qrgGraf_, &QrgGraf::Refscreen);
        // Colours chosen in the frequency graph redraw the Smith chart, and markers moved in the
        // Smith chart redraw the frequency graph.
        connect(qrgGraf_, &QrgGraf::ColoursChanged, smithGraf_, &SmithGraf::redrawlive);
        connect(smithGraf_, &SmithGraf::MarkersChanged, qrgGraf_, &QrgGraf::Refscreen);
        smithSub_ = AddPanel(smithGraf_, "Smith Chart");
        smithView_ = std::make_unique<SmithGrafView>(*smithGraf_);
        m_.setSmith(smithView_.get());
    }
    ShowPanel(smithSub_);
    return smithGraf_;
}

// Called once the start-up has read the configuration. It pushes that configuration and the
// control bytes into the configuration window, refreshes the strip and opens the configuration
// panel.
void Master::AfterStartup() {
    control_->setConfig(m_.config());
    control_->ShowUserBytes(m_.state().ControlBytes);
    SyncFields();
    SyncCaptions();
    ShowPanel(controlSub_);
}

// The dock is named after the widget: a widget named Foo gives a dock named FooWindow.
QDockWidget* Master::AddPanel(QWidget* w, const QString& title) {
    // A short title, so that the tabs of the panels are read whole.
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(w->objectName() + "Window");
    dock->setWidget(w);
    dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    // The panels share the right-hand side as tabs; each can float or close.
    QDockWidget* first = nullptr;
    // The new dock is already a child of this window, so it is skipped. It is tabbed onto the
    // first docked, non-floating panel on the right; the first panel added finds none and is
    // simply docked.
    for (QDockWidget* d : findChildren<QDockWidget*>())
        if (d != dock && dockWidgetArea(d) == Qt::RightDockWidgetArea && !d->isFloating()) {
            first = d;
            break;
        }
    addDockWidget(Qt::RightDockWidgetArea, dock);
    if (first)
        tabifyDockWidget(first, dock);
    return dock;
}

// The docking decision is made only for a panel that is hidden, not floating, and shown in a
// visible main window. Otherwise the panel is just shown and raised.
void Master::ShowPanel(QDockWidget* dock) {
    if (dock->isHidden() && !dock->isFloating() && isVisible()) {
        // Beside the graph only where both are read whole; otherwise the
        // panel floats over the right-hand part of the window, at its size.
        const QSize least = dock->widget()->minimumSizeHint();
        // Example: a 1400 px window and a panel needing at least 600 px leave 800 px, which is
        // below 860, so the panel floats. A 1600 px window leaves 1000 px, so the panel docks.
        if (width() - least.width() < kGraphWidth) {
            dock->setFloating(true);
            const QRect avail = screen()->availableGeometry();
            // Most of the screen's height: the forms and pictures are tall.
            const QSize size = dock->widget()
                                   ->sizeHint()
                                   .expandedTo(least)
                                   .expandedTo(QSize(0, avail.height() * 17 / 20))
                                   .boundedTo(avail.size());
            // Lines the panel's right edge up with the window's right edge, 40 px below the
            // window's top, in screen coordinates.
            const QPoint right = mapToGlobal(QPoint(width() - size.width(), 40));
            // Clamps the position so the floating panel stays inside the screen's available area.
            dock->setGeometry(
                QRect(QPoint(std::clamp(right.x(), avail.left(), avail.right() - size.width()),
                             std::clamp(right.y(), avail.top(), avail.bottom() - size.height())),
                      size));
        }
    }
    dock->show();
    dock->widget()->show();
    // raise brings the panel to the front of its tab group.
    dock->raise();
}

bool Master::TogglePanel(QDockWidget* dock) {
    // Open means not closed: a panel behind another tab is open too.
    if (dock->isHidden()) {
        // Command2_Click ignores the returned state.
        ShowPanel(dock);
        return true;
    }
    dock->hide();
    return false;
}

void Master::FirstPlaces() {
    // Most of the screen; a small screen whole (maximised where a window
    // manager does that), as the graph and a panel need every pixel there.
    QSize size(1100, 700);
    // Without a screen the window keeps 1100 x 700. Example: an available area of 1920 x 1040 is
    // not small, so the window gets 90 percent of it, 1728 x 936. An area of 1366 x 768 is small,
    // so the window takes all of it.
    if (const QScreen* scr = screen()) {
        const QSize avail = scr->availableGeometry().size();
        const bool small = avail.width() < 1600;
        size = small ? avail : (avail * 0.9).expandedTo(size).boundedTo(avail);
        if (small)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    resize(size);
    // The panels as wide as one column of the configuration's frames; the
    // graph takes the rest.
    const int panel = std::max(control_->minimumSizeHint().width(), size.width() / 3);
    resizeDocks({controlSub_}, {std::min(panel, size.width() / 2)}, Qt::Horizontal);
}

void Master::BuildDspSet() {
    // Shares the measurement state and graph settings with the graphs. The hooks below turn the
    // settings window's requests into calls on the session and the graphs.
    dspSet_ = new DspSet(m_.state(), *graphSettings_);
    dspSet_->model().VnaCTitle_Change(0, m_.VnaCTitle(0));
    DspSetHooks hooks;
    // Stopping before setting the interval makes the new period count from now.
    hooks.restartScanTimer = [this](int ms) {
        QTimer& t = m_.sweep().ScanUpdateTimer();
        t.stop();
        t.setInterval(ms);
        t.start();
    };
    // The Smith chart is refreshed only if ShowSmith has built it.
    hooks.tickRefresh = [this] {
        qrgGraf_->TickChange();
        qrgGraf_->Refscreen();
        if (smithGraf_)
            smithGraf_->SmithTickChange();
    };
    hooks.freqTicks = [this](const QString& steps) {
        m_.Scales(MasterSession::kFreqScale).setTicks(steps);
    };
    hooks.redraw = [this] {
        qrgGraf_->Refscreen();
        if (smithGraf_)
            smithGraf_->redrawlive();
    };
    // The link pauses while the file is read; the graphs redraw after it.
    hooks.loadBegins = [this] { m_.VnaStopTCP(); };
    hooks.loadEnds = [this] {
        m_.VnaStartTCP();
        qrgGraf_->Refscreen();
        if (smithGraf_)
            smithGraf_->redrawlive();
    };
    // Renamed slot titles go back to the session, which DoSavSparm_Click later reads for slot 0.
    hooks.titleChanged = [this](int slot, const QString& title) { m_.setVnaCTitle(slot, title); };
    dspSet_->setHooks(std::move(hooks));
    // Sync copies the current state into the settings window before it is docked.
    dspSet_->Sync();
    dspSub_ = AddPanel(dspSet_, "Display settings");
    // The panel starts closed; the Display menu opens it.
    dspSub_->hide();
}

void Master::BuildMenus() {
    QMenu* conf = menuBar()->addMenu("&Configuration");
    conf->setObjectName("MenuConfig");
    MenuConW_ = conf->addAction("VNA &Configuration");
    MenuConW_->setObjectName("MenuConW");
    MenuConW_->setCheckable(true);
    // Starts ticked because the configuration panel is added visible; eventFilter keeps the tick
    // in step afterwards.
    MenuConW_->setChecked(true);
    connect(MenuConW_, &QAction::triggered, this, &Master::MenuConW_Click);
    Pending(conf, "C&alibration", "MenuCal");
    QAction* defaults = conf->addAction("&Restore default settings");
    defaults->setObjectName("MnuDefaults");
    connect(defaults, &QAction::triggered, this, &Master::MnuDefaults_Click);

    QMenu* win = menuBar()->addMenu("&Window");
    const char* arr[3] = {"Panels side by side", "Panels one above the other",
                          "Panels as tabs"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = win->addAction(arr[i]);
        a->setObjectName(QString("MnuArr_%1").arg(i));
        // The lambda captures the index (0, 1 or 2), which picks the arrangement in MnuArr_Click.
        connect(a, &QAction::triggered, this, [this, i] { MnuArr_Click(i); });
    }

    QMenu* display = menuBar()->addMenu("&Display");
    display->setObjectName("MnuDisplayMenu");
    // Each entry shows its window and brings it to the front.
    QAction* graph = display->addAction("&Frequency Graf");
    graph->setObjectName("MnuQrgGraf");
    // The frequency graph lives in the central widget rather than in a dock, so it is only shown,
    // never raised.
    connect(graph, &QAction::triggered, this, [this] {
        qrgSub_->show();
        qrgGraf_->show();
    });
    QAction* dsp = display->addAction("&Display settings");
    dsp->setObjectName("MnuDisplay");
    connect(dsp, &QAction::triggered, this, [this] { ShowPanel(dspSub_); });

    QAction* smith = display->addAction("&Smith Chart");
    smith->setObjectName("MnuSmith");
    connect(smith, &QAction::triggered, this, &Master::ShowSmith);

    // The marker choices: the same entries the graph's right-click opens.
    QMenu* markers = menuBar()->addMenu("&Markers");
    markers->setObjectName("MnuMarkers");
    // The same QAction objects are added here, so a choice made in either place shows in both.
    markers->addActions(qrgGraf_->markerMenu()->actions());

    // Speed and time are top-level menu-bar actions whose text is the sweep's caption, kept
    // current by SyncCaptions.
    SpeedSelect_ = menuBar()->addAction(m_.sweep().SpeedSelectCaption());
    SpeedSelect_->setObjectName("SpeedSelect");
    connect(SpeedSelect_, &QAction::triggered, &m_.sweep(), &SweepControl::SpeedSelect_Click);
    TimeSlct_ = menuBar()->addAction(m_.sweep().TimeSlctCaption());
    TimeSlct_->setObjectName("TimeSlct");
    connect(TimeSlct_, &QAction::triggered, &m_.sweep(), &SweepControl::TimeSlct_Click);

    QAction* help = menuBar()->addAction("&Help");
    help->setObjectName("NmuHelp");
    connect(help, &QAction::triggered, this, &Master::NmuHelp_Click);
}

QWidget* Master::BuildControlStrip() {
    auto* strip = new QWidget(this);
    strip->setObjectName("ControlStrip");
    auto* rows = new QVBoxLayout(strip);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    rows->addLayout(row);

    auto* command2 = Named(new QPushButton("Debug", strip), "Command2");
    connect(command2, &QPushButton::clicked, this, &Master::Command2_Click);
    auto* dump = Named(new QPushButton("Dump", strip), "DUMDUM");
    dump->setEnabled(false);  // the diagnostic dump comes with its own window work
    auto* save = Named(new QPushButton("Save S2P", strip), "DoSavSparm");
    connect(save, &QPushButton::clicked, this, &Master::DoSavSparm_Click);
    auto* scanCalib = Named(new QPushButton("Scan Cal", strip), "ScanCalib");
    scanCalib->setEnabled(false);
    auto* scanCalRdy = Named(new QPushButton("Cal Ready", strip), "ScanCalRdy");
    scanCalRdy->setEnabled(false);
    VnaMessure_ = Named(new QPushButton(strip), "VnaMessure");
    connect(VnaMessure_, &QPushButton::clicked, &m_, &MasterSession::VnaMessure_Click);
    // The switch bits it set show in the configuration window.
    connect(VnaMessure_, &QPushButton::clicked, this,
            [this] { control_->ShowUserBytes(m_.state().ControlBytes); });
    ConfigDone_ = Named(new QPushButton("Config Done", strip), "ConfigDone");
    // Shown only while a configuration step waits; its place stays when hidden.
    QSizePolicy keep = ConfigDone_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ConfigDone_->setSizePolicy(keep);
    ConfigDone_->hide();
    connect(ConfigDone_, &QPushButton::clicked, &m_, &MasterSession::ConfigDone_Click);
    for (QWidget* w : {static_cast<QWidget*>(command2), static_cast<QWidget*>(dump),
                       static_cast<QWidget*>(save), static_cast<QWidget*>(scanCalib),
                       static_cast<QWidget*>(scanCalRdy), static_cast<QWidget*>(VnaMessure_),
                       static_cast<QWidget*>(ConfigDone_)})
        row->addWidget(w);
    row->addStretch(1);
    row = new QHBoxLayout;
    rows->addLayout(row);

    const char* modes[3] = {"Center/Span", "Start/End", "Step"};
    // The button index is the sweep mode, both in QScaMo_Click and in SyncFields, which checks
    // scaMo_[mode].
    for (int i = 0; i < 3; ++i) {
        scaMo_[static_cast<size_t>(i)] =
            Named(new QRadioButton(modes[i], strip), QString("QScaMo_%1").arg(i));
        connect(scaMo_[static_cast<size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { m_.sweep().QScaMo_Click(i); });
        row->addWidget(scaMo_[static_cast<size_t>(i)]);
    }
    LCommand1_ = Named(new QPushButton(strip), "LCommand1");
    LCommand1_->setFlat(true);
    LCommand3_ = Named(new QPushButton(strip), "LCommand3");
    LCommand3_->setFlat(true);
    // The index order start, end, center, span must match SweepControl::Field, since SyncFields
    // casts the index to it. The span field gets its own tooltip.
    const char* names[4] = {"QStart", "QEnd", "Qcent", "QSpan"};
    for (int i = 0; i < 4; ++i) {
        auto* e = Named(new QLineEdit(strip), names[i]);
        e->setMaximumWidth(90);
        e->setToolTip(i == 3 ? kSpanAllowed : kFreqAllowed);
        fields_[static_cast<size_t>(i)] = e;
    }
    SweepControl& sw = m_.sweep();
    // textChanged also fires on setText, which is why SyncFields blocks the signals while copying.
    connect(fields_[0], &QLineEdit::textChanged, &sw, &SweepControl::QStart_Change);
    connect(fields_[1], &QLineEdit::textChanged, &sw, &SweepControl::QEnd_Change);
    connect(fields_[2], &QLineEdit::textChanged, &sw, &SweepControl::Qcent_Change);
    connect(fields_[3], &QLineEdit::textChanged, &sw, &SweepControl::QSpan_Change);
    // Laid out as label, start, center, label, end, span; SyncFields decides which of these are
    // visible.
    row->addWidget(LCommand1_);
    row->addWidget(fields_[0]);
    row->addWidget(fields_[2]);
    row->addWidget(LCommand3_);
    row->addWidget(fields_[1]);
    row->addWidget(fields_[3]);
    const char* tul[7] = {"Up", "Fine Up", "Div -", "Center", "Div +", "Fine Dn", "Dn"};
    // The index of each of the seven step buttons is passed to TulBut_Click.
    for (int i = 0; i < 7; ++i) {
        auto* b = Named(new QPushButton(tul[i], strip), QString("TulBut_%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { m_.sweep().TulBut_Click(i); });
        tulBut_[static_cast<size_t>(i)] = b;
        row->addWidget(b);
    }
    QrgInfo_ = Named(new QPushButton(strip), "QrgInfo");
    QrgInfo_->setFlat(true);
    row->addWidget(QrgInfo_);
    row->addStretch(1);
    return strip;
}

// Writes a field only when its text differs, with its signals blocked. This keeps the copy from
// feeding back into QStart_Change and the other handlers, and leaves a field being typed in
// untouched.
void Master::SyncFields() {
    const SweepControl& sw = m_.sweep();
    for (int i = 0; i < 4; ++i) {
        QLineEdit* e = fields_[static_cast<size_t>(i)];
        const EntryField& f = sw.field(static_cast<SweepControl::Field>(i));
        if (e->text() != f.text) {
            const QSignalBlocker block(e);
            e->setText(f.text);
        }
        MarkField(e, f.problem);
        e->setVisible(f.visible);
    }
    LCommand1_->setText(sw.LCommand1());
    LCommand3_->setText(sw.LCommand3());
    LCommand1_->setVisible(sw.labelsVisible());
    LCommand3_->setVisible(sw.labelsVisible());
    for (QPushButton* b : tulBut_)
        b->setVisible(sw.stepButtonsVisible());
    QrgInfo_->setVisible(sw.stepButtonsVisible());
    // setChecked does not emit clicked, and the radio buttons are exclusive, so checking one
    // clears the others without sending a mode change back.
    scaMo_[static_cast<size_t>(sw.mode())]->setChecked(true);
}

void Master::SyncCaptions() {
    SpeedSelect_->setText(m_.sweep().SpeedSelectCaption());
    TimeSlct_->setText(m_.sweep().TimeSlctCaption());
    QrgInfo_->setText(m_.sweep().QrgInfoCaption());
}

// ---- MainWindowView ----

void Master::Message(const QString& text) {
    // With modal messages switched off the text is dropped, and that includes save errors from
    // DoSavSparm_Click.
    if (modal_)
        QMessageBox::information(this, windowTitle(), text);
}

void Master::SetCaption(const QString& caption) { setWindowTitle(caption); }
void Master::Status(const QString& text) { statusLabel_->setText(text); }
void Master::VnaMessureCaption(const QString& caption) { VnaMessure_->setText(caption); }

// Red means the scan waits for Config Done. The button then shows with a red background; otherwise
// its style is cleared and it hides, and its retained size keeps the strip from shifting.
void Master::ConfigDoneRed(bool red) {
    if (red) {
        ConfigDone_->setStyleSheet("background-color: rgb(255, 0, 0);");
        ConfigDone_->show();
    } else {
        ConfigDone_->setStyleSheet(QString());
        ConfigDone_->hide();
    }
}

// ---- menus and buttons ----

void Master::MenuConW_Click() {
    // The action has toggled its check mark already.
    if (MenuConW_->isChecked())
        ShowPanel(controlSub_);
    else
        controlSub_->hide();
}

// Toggles the debug panel, shown or closed, as TogglePanel does.
void Master::Command2_Click() { TogglePanel(debugSub_); }

void Master::MnuArr_Click(int index) {
    // Indexes other than 0, 1 or 2 do nothing.
    if (index < 0 || index > 2)
        return;
    // The panels shown, docked again beside the graph: 0 in columns side by
    // side, 1 one above the other, 2 as tabs of one panel.
    QList<QDockWidget*> shown;
    // Collects every dock that is not closed, including floating ones and tabs lying behind
    // others.
    for (QDockWidget* d : findChildren<QDockWidget*>())
        if (!d->isHidden())
            shown << d;
    if (shown.isEmpty())
        return;
    for (QDockWidget* d : shown) {
        d->setFloating(false);
        addDockWidget(Qt::RightDockWidgetArea, d);
    }
    // Example: shown panels A, B and C with index 0 give split(A,B) and then split(B,C), placing
    // them side by side. With index 2, B and C both become tabs of A.
    for (int i = 1; i < shown.size(); ++i) {
        if (index == 2)
            tabifyDockWidget(shown.first(), shown[i]);
        else
            splitDockWidget(shown[i - 1], shown[i], index == 0 ? Qt::Horizontal : Qt::Vertical);
    }
    for (QDockWidget* d : shown)
        d->show();
    // After tabbing, the first panel is brought to the front.
    if (index == 2)
        ShowPanel(shown.first());
}

void Master::NmuHelp_Click() {
    // The help page of the configuration: a manual on this machine shows in
    // the help window, any other address in the desktop's browser; the
    // built-in manual stands in for a page that cannot be opened.
    const QString page = Q(m_.state().Helppage);
    const QString builtIn = QUrl(m_.builtInHelp()).toLocalFile();
    // A relative page is resolved against the working directory, and input that could be either a
    // file or an address is read as a file.
    const QUrl url = QUrl::fromUserInput(page, m_.options().workDir, QUrl::AssumeLocalFile);
    QString show = builtIn;
    if (url.isLocalFile() && HelpWindow::CanShow(url.toLocalFile())) {
        show = url.toLocalFile();
    } else if (!page.isEmpty() && !url.isLocalFile() && QDesktopServices::openUrl(url)) {
        return;
    } else if (!page.isEmpty() && page != m_.builtInHelp()) {
        Status("Cannot open the help page " + page + "; the built-in manual is shown.");
    }
    // Created on first use at 1000 x 760, shrunk to 90 percent of the screen when that is smaller.
    if (!help_) {
        help_ = new HelpWindow(this);
        QSize size(1000, 760);
        if (const QScreen* scr = screen())
            size = size.boundedTo(scr->availableGeometry().size() * 0.9);
        help_->resize(size);
    }
    // Even when the file cannot be read, the help window is still shown and raised.
    if (!help_->Open(show))
        Status("The manual " + show + " cannot be read.");
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void Master::DoSavSparm_Click() {
    // The link stays stopped only while the dialog is open. It restarts before the file is
    // written, whether or not a name was chosen.
    m_.VnaStopTCP();
    // The dialog starts in the working directory and proposes the live
    // data's title; a name typed without a suffix gets ".S2P", so that the
    // program's own reader takes the file back.
    QFileDialog dialog(this, "Select S-Parm filename", m_.options().workDir,
                       "2 Port Sparameter (*.S2P)");
    dialog.setObjectName("DoSavSparmDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("S2P");
    // Proposes slot 0's title as the file name.
    dialog.selectFile(m_.VnaCTitle(0));
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    m_.VnaStartTCP();
    if (!chosen)
        return;
    QString file = dialog.selectedFiles().first();
    // Example: "trace" becomes "trace.S2P", while "trace.txt" is kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += ".S2P";
    std::string error;
    if (!SaveLiveTouchstone(file.toStdString(), m_.title().toStdString(), m_.state(), error))
        Message(Q(error));
    else
        Status("Saved " + file);
}

// The filter is installed on controlSub_ before BuildMenus creates MenuConW_, hence the null
// check. Every event is still passed on to the base class.
bool Master::eventFilter(QObject* watched, QEvent* event) {
    if (watched == controlSub_ && MenuConW_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        MenuConW_->setChecked(!controlSub_->isHidden());
    return QMainWindow::eventFilter(watched, event);
}

void Master::closeEvent(QCloseEvent* event) {
    // Settings are written before the session shuts down, and then the close is accepted.
    SaveSettings();
    m_.Shutdown();
    event->accept();
}
