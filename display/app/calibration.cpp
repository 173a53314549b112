/*
 * Connects the calibration procedure to the session: it mounts standards only when auto-mount is
 * on, and registers itself with the session for its lifetime.
 */
#include "display/app/calibration.h"

#include "display/app/master_session.h"

#include <QTimer>

Calibration::Calibration(MasterSession& session)
    : m_(session),
      link_(session),
      procedure_(session.state(), session.calib(), link_),
      scan_(session.state()) {
    scan_.setMount([this](std::string_view fixture) {
        if (procedure_.autoMount())
            link_.VnaMount(fixture);
    });
    m_.setCalibration(this);
}

void Calibration::CalibrationEndScan() {
    // CalAuto is posted through the event loop, so the next step starts only after the current
    // scan-end handling has returned.
    if (procedure_.EndStep())
        QTimer::singleShot(0, &context_, [this] { procedure_.CalAuto(); });
}

// Unregisters from the session, so the session keeps no pointer to this destroyed object.
Calibration::~Calibration() { m_.setCalibration(nullptr); }

bool Calibration::Simulated() const { return m_.Simulated(); }
