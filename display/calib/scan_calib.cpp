/*
 * Runs the scan calibration as a state machine over ScanCalState and CalibrationPlug in
 * MeasureState. The start button clears the captured flags and prompts for the thru. The ready
 * button then advances through detector open, open, short and load, while AfterCorrect copies each
 * corrected point's raw value into the current standard's slot. A standard is done when the sweep
 * returns to a point already captured; that sets state 4 and runs the ready handler. After the
 * load, CapturedAlike decides whether the captured standards are refused.
 */
#include "display/calib/scan_calib.h"

#include "display/calib/calib_procedure.h"
#include "display/calib/calib_state.h"
#include "display/measure/point_list.h"

// Sets state 2 so nothing is captured until the user confirms; the mount callback gets the fixture
// of that plug.
void ScanCalibration::Prompt(int16_t plug, const char* caption) {
    s_.CalibrationPlug = plug;
    s_.ScanCalState = 2;
    if (mount_)
        mount_(FixtureOfPlug(plug));
    if (view_)
        view_->ShowScanCalRdy(true, caption);
}

void ScanCalibration::ScanCalib_Click() {
    ClearDone(s_);
    if (view_)
        view_->ShowScanCalib(false);
    Prompt(0, "Mount Thru");
}

void ScanCalibration::ScanCalRdy_Click() {
    // State 2 goes to 3 and starts capturing. State 4 goes only to 1, and the next corrected
    // point, through AfterCorrect in state 1, comes back here to prompt the next standard.
    switch (s_.ScanCalState) {
    case 2:
        if (view_)
            view_->ShowScanCalRdy(false, {});
        s_.ScanCalState = 3;
        s_.ScanCalibrationON = true;
        break;
    case 4:
        s_.ScanCalState = 1;
        break;
    case 1:
        // Plug numbers follow the slot arrays in AfterCorrect: 0 thru, 1 detector open, 2 open, 3
        // short, 4 load. After 4 the procedure ends.
        switch (s_.CalibrationPlug) {
        case 0: Prompt(1, "Open Detector"); break;
        case 1: Prompt(2, "Open Bridge"); break;
        case 2: Prompt(3, "Short Bridge"); break;
        case 3: Prompt(4, "Lad Bridge"); break;
        default: {
            s_.ScanCalState = 0;
            s_.ScanCalibrationON = false;
            // When the standards read alike the captured flags are cleared, so the table's
            // interpolated values are used again.
            const bool alike = CapturedAlike();
            if (alike)
                ClearDone(s_);  // the table's calibration corrects again
            s_.scancalOK = !alike;
            if (mount_)
                mount_("DUT");
            if (view_) {
                view_->ShowScanCalib(true);
                view_->ScanCalEnded(alike ? kStandardsAlikeText : "");
            }
            break;
        }
        }
        break;
    default:  // 0 idle, 3 capturing: nothing
        break;
    }
}

bool ScanCalibration::CapturedAlike() const {
    int points = 0, alike = 0;
    for (int16_t q = NextLive(s_, kLowerEnd); q != kUpperEnd; q = NextLive(s_, q)) {
        const QrgPoint& p = s_.QrgPoints[q];
        if (!p.OpeBCaptured || !p.ShoBCaptured || !p.LoadBCaptured)
            continue;
        ++points;
        alike += StandardsAlike(p.OpeB, p.ShoB, p.LoadB);
    }
    // A strict majority is needed. With 10 compared points, 6 alike refuse and 5 do not; with no
    // compared points the calibration is never refused.
    return 2 * alike > points;
}

void ScanCalibration::AfterCorrect(const VnaDataRec& rec) {
    // State 1 is set by the ready handler from state 4; the first corrected point after it moves
    // on to the next prompt.
    if (s_.ScanCalState == 1)
        ScanCalEvent();
    // Only state 3 captures, and only for plugs 0 to 4, which index the five-entry arrays below.
    if (s_.ScanCalState != 3 || s_.CalibrationPlug < 0 || s_.CalibrationPlug > 4)
        return;
    const int16_t q = FindQrg(s_, rec.Qrg);
    if (q < 2 || q >= kQrgPointCount)
        return;
    QrgPoint& p = s_.QrgPoints[q];
    Cplx* value[5] = {&p.Thru, &p.OpeD, &p.OpeB, &p.ShoB, &p.LoadB};
    bool* captured[5] = {&p.ThruCaptured, &p.OpeDCaptured, &p.OpeBCaptured, &p.ShoBCaptured,
                         &p.LoadBCaptured};
    // The value is written even on the pass that detects the wrap, so that point keeps its newest
    // reading.
    const int k = s_.CalibrationPlug;
    *value[k] = p.Mess;
    if (*captured[k]) {
        // The sweep has come round to a point it captured already.
        s_.ScanCalState = 4;
        ScanCalEvent();
    } else {
        *captured[k] = true;
    }
}
