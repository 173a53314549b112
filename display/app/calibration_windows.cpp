#include "display/app/calibration_windows.h"

#include "display/app/calibration.h"
#include "display/app/diagnostic_dump.h"
#include "display/app/master_session.h"
#include "display/app/master_window.h"
#include "display/measure/qt_text.h"
#include "display/calib/calib_dump.h"
#include "display/calib/calib_state.h"
#include "display/calib/calib_win.h"
#include "display/config/vna_control.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QDockWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

CalibrationWindows::CalibrationWindows(Master& master, MasterSession& session,
                                       Calibration& calibration)
    : QObject(&master), w_(master), m_(session), c_(calibration) {
    win_ = new CalibWin(c_.procedure(), m_.options().workDir);
    sub_ = w_.AddPanel(win_, "Calibration");  // "CalibWinWindow"
    connect(win_, &CalibWin::Message, &w_, &Master::Message);
    connect(win_, &CalibWin::Status, &w_, &Master::Status);

    MenuCal_ = w_.findChild<QAction*>("MenuCal");
    if (MenuCal_) {
        MenuCal_->setEnabled(true);
        MenuCal_->setCheckable(true);
        connect(MenuCal_, &QAction::triggered, this, &CalibrationWindows::MenuCal_Click);
        // Ticked while the panel is open, in front of its tabs or not.
        // (On this object, not the action: when the main window closes, the
        // panel is hidden after this object has gone.)
        connect(win_, &CalibWin::VisibilityChanged, this,
                [this, menu = QPointer<QAction>(MenuCal_)](bool) {
                    if (menu)
                        menu->setChecked(!sub_->isHidden());
                });
    }
    ScanCalib_ = w_.findChild<QPushButton*>("ScanCalib");
    ScanCalRdy_ = w_.findChild<QPushButton*>("ScanCalRdy");
    if (ScanCalib_ && ScanCalRdy_) {
        ScanCalib_->setEnabled(true);
        ScanCalRdy_->setEnabled(true);
        ScanCalRdy_->hide();
        // Hidden during a step without moving the buttons beside them, so
        // that a click lands where the user aimed.
        for (QPushButton* b : {ScanCalib_, ScanCalRdy_}) {
            QSizePolicy policy = b->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            b->setSizePolicy(policy);
        }
        connect(ScanCalib_, &QPushButton::clicked, this, [this] { c_.scan().ScanCalib_Click(); });
        connect(ScanCalRdy_, &QPushButton::clicked, this, [this] { c_.scan().ScanCalRdy_Click(); });
        c_.scan().setView(this);
    }
    if (auto* dump = w_.findChild<QPushButton*>("DUMDUM")) {
        dump->setEnabled(true);
        connect(dump, &QPushButton::clicked, this, &CalibrationWindows::DUMDUM_Click);
    }
    // S-Switch follows the configuration's switch option when it changes.
    if (auto* control = w_.findChild<VnaControl*>("VnaControl")) {
        auto follow = [this](const VnaConfig& cfg) {
            if (cfg.SparmSw != switchFitted_)
                win_->setSwitchFitted(switchFitted_ = cfg.SparmSw);
        };
        connect(control, &VnaControl::ConfigChanged, this, follow);
        connect(control, &VnaControl::ConfigLoaded, this, follow);
    }
    // Shown at start-up, like the other child windows.
    sub_->show();
}

CalibrationWindows::~CalibrationWindows() {
    c_.scan().setView(nullptr);
    c_.procedure().setView(nullptr);
}

void CalibrationWindows::AfterStartup() {
    win_->InitSpeeds(m_.config().VNAType);
    switchFitted_ = m_.config().SparmSw;
    win_->setSwitchFitted(switchFitted_);
    win_->setSimulated(c_.Simulated());
    // The window says what the status bar said at start-up.
    const QString file = m_.LoadedCalFile();
    if (m_.state().CalMastData && !file.isEmpty()) {
        win_->ShowCalibrationFile(file, Q(m_.calib().title));
        win_->CalibMessage(CalibrationLoadedText(file.toStdString()));
    } else {
        win_->CalibMessage(CalibratedText(m_.state()));
    }
}

void CalibrationWindows::MenuCal_Click() {
    const bool shown = w_.TogglePanel(sub_);
    if (MenuCal_)
        MenuCal_->setChecked(shown);
}

void CalibrationWindows::DUMDUM_Click() {
    const QString dir = m_.options().workDir;
    const QString err = WriteDiagnosticDump(m_, c_.procedure(), dir);
    if (!err.isEmpty())
        w_.Message("The diagnostic dump was not written: " + err);
    else
        w_.Status("Diagnostic dump written to " + QDir(dir).filePath(kDumpFileName));
}

void CalibrationWindows::ShowScanCalib(bool shown) { ScanCalib_->setVisible(shown); }

void CalibrationWindows::ScanCalEnded(const std::string& refusal) {
    const std::string text =
        refusal.empty() ? std::string("Scan calibration done:") + CalibratedText(m_.state())
                        : "Scan calibration refused: " + refusal;
    win_->CalibMessage(text);
    w_.Status(Q(text));
    // The end comes inside the handler of a data report; the message box
    // waits for the user, so it opens after the report has been taken (the
    // server waits for that over the local link).
    if (!refusal.empty())
        QTimer::singleShot(0, this, [this, t = Q(text)] { w_.Message(t); });
}

void CalibrationWindows::ShowScanCalRdy(bool shown, const std::string& caption) {
    if (shown)
        ScanCalRdy_->setText(Q(caption));
    ScanCalRdy_->setVisible(shown);
}
