/*
 * Routes analyser data records into the measurement state. DataRecordIn logs each record and sends
 * it to the running calibration procedure, or takes row 1 as the temperature offset, or passes
 * later rows of table 0 to MeasurementIn. MeasurementIn stores the drift-adjusted reading as the
 * real or imaginary half of the frequency point's raw value. Once both halves are present it
 * attaches interpolated calibration, and on the nonzero-Phase record it calls CorrectPoint.
 * CorrectPoint turns the raw value into a corrected S-parameter block for the live table and slot,
 * marks whether calibration applied and notifies the display.
 */
#include "display/calib/data_intake.h"

#include "display/calib/correction.h"
#include "display/measure/point_list.h"
#include "display/measure/sweep_generation.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcCalib, "vna.calib")

namespace {

// Speed indexes the calibration table's per-speed sets, so only 0 to kCalSpeeds-1 may be used.
bool SpeedValid(int16_t speed) { return speed >= 0 && speed < kCalSpeeds; }

// Clamps to the 32-bit range instead of wrapping: 3,000,000,000 becomes 2,147,483,647.
int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

void DataRecordIn(MeasureState& s, const CalibTable& cal, CalibEvents& ev,
                  const VnaDataRec& rec) {
    // Speed and time are reported even for records rejected below, so the display shows what the
    // analyser sent.
    s.LogRecord(rec);
    s.VnaReportSpeed = rec.Speed;
    s.VnaReportTime = rec.Time;
    if (!SpeedValid(rec.Speed)) {
        qCWarning(lcCalib) << "data record with speed" << rec.Speed << "(table" << rec.table
                           << "row" << rec.idx << ") has no calibration set; not used";
        return;
    }
    // While calibration runs, only table 1 records feed it, and no record reaches the measurement
    // path.
    if (s.CalibrationOn) {
        if (rec.table == 1)
            ev.CalibrationNextIn(rec);
        return;
    }
    // Row 1 carries the offset reading. The drift is the stored offset for this speed minus it:
    // stored 1200 and read 1150 give 50, which is added to every later reading.
    if (rec.idx == 1) {
        s.OffsetValue = rec.Data;
        s.CalOffsetValue = cal.speed[rec.Speed].CalOffsetValue;
        s.drift = Saturate32(int64_t{s.CalOffsetValue} - s.OffsetValue);
        ev.ShowTempOffset(s.drift);
    } else if (rec.idx > 1 && rec.Qrg > 0 && rec.table == 0) {
        // Rows after the offset row, with a nonzero frequency and in table 0, are measurements.
        MeasurementIn(s, cal, ev, rec);
    }
}

// Each standard of the point is interpolated from the per-speed table between the entries
// bracketing its frequency, unless scan calibration captured it at this point. With port swap the
// bridge standards come from their swapped slots.
void AttachCalibration(QrgPoint& pt, const CalibTable& cal, int speed, bool portSwap) {
    const SpeedTable& t = cal.speed[speed];
    const CalBracket b = FindCalBracket(t, cal.Maxinuse, pt.Qrg);
    const int32_t f = pt.Qrg;
    if (!pt.OpeDCaptured)
        pt.OpeD = InterpolateSlot(t, b, f, kSlotOpeD);
    if (!pt.ThruCaptured)
        pt.Thru = InterpolateSlot(t, b, f, kSlotThru);
    if (!pt.OpeBCaptured)
        pt.OpeB = InterpolateSlot(t, b, f, portSwap ? kSlotOpeBS : kSlotOpeB);
    if (!pt.LoadBCaptured)
        pt.LoadB = InterpolateSlot(t, b, f, portSwap ? kSlotLoadBS : kSlotLoadB);
    if (!pt.ShoBCaptured)
        pt.ShoB = InterpolateSlot(t, b, f, portSwap ? kSlotShoBS : kSlotShoB);
}

void MeasurementIn(MeasureState& s, const CalibTable& cal, CalibEvents& ev,
                   const VnaDataRec& rec) {
    if (!SpeedValid(rec.Speed))
        return;
    // With temperature correction off the drift is zeroed, so the stored offset is not added
    // below.
    if (!ev.TempCorr())
        s.drift = 0;
    // InsertLive gives the point index for this frequency, or kNoRecord when no point is free.
    const int16_t p = InsertLive(s, rec.Qrg);
    if (p == kNoRecord) {
        qCWarning(lcCalib) << "no free frequency point for" << rec.Qrg << "; reading dropped";
        return;
    }
    QrgPoint& pt = s.QrgPoints[p];
    // Wider than 32 bits, so a reading near the limit plus the drift cannot wrap.
    const double reading = static_cast<double>(int64_t{rec.Data} + s.drift);
    // Nonzero Phase writes the imaginary half and zero writes the real half; each half sets its
    // own present flag.
    if (rec.Phase != 0) {
        pt.Mess.imag(reading);
        pt.MessImagPresent = true;
    } else {
        pt.Mess.real(reading);
        pt.MessRealPresent = true;
    }
    // Calibration is attached only once both halves are in, and again on each later reading of the
    // point, refreshing the standards that were not captured.
    if (pt.MessRealPresent && pt.MessImagPresent && rec.Qrg != 0)
        AttachCalibration(pt, cal, rec.Speed, s.PortSwapActive);
    // Correction runs on the imaginary-half record; CorrectPoint itself returns while either half
    // is missing.
    if (rec.Phase != 0) {
        CorrectPoint(s, ev, p);
        ev.ScanCalAfterCorrect(rec);
    }
}

void CorrectPoint(MeasureState& s, CalibEvents& ev, int16_t p) {
    // Indexes 0 and 1 are rejected here as in the scan calibration, as is any index past the point
    // array.
    if (p < 2 || p >= kQrgPointCount)
        return;
    const QrgPoint& pt = s.QrgPoints[p];
    if (!pt.MessRealPresent || !pt.MessImagPresent)
        return;
    const int t = s.Livestable;
    const int k = s.Smessure;
    // The live table and the S-parameter slot (0 to 3) come from the state; out of range, nothing
    // is stored.
    if (t < 0 || t >= kSdataTables || k < 0 || k > 3)
        return;
    SdataPoint& sp = s.Sdata[t][p];
    sp.Qrg = pt.Qrg;
    SBlock& block = sp.S[k];
    // Slots 0 and 3 are corrected as reflections from detector open, open, short and load and
    // stored through StoreRi. Slots 1 and 2 use detector open and thru and are stored through
    // StoreMa.
    const bool reflection = (k == 0 || k == 3);
    bool ok;
    if (reflection) {
        const CorrectionResult r = CorrectReflection(pt.Mess, pt.OpeD, pt.OpeB, pt.ShoB, pt.LoadB);
        ok = StoreRi(block, r.value) && r.calibrated;
    } else {
        const CorrectionResult r = CorrectTransmission(pt.Mess, pt.OpeD, pt.Thru);
        ok = StoreMa(block, r.value) && r.calibrated;
    }
    // The slot is live only when both the store and the correction succeeded; otherwise it is live
    // but uncalibrated.
    s.SdataHead[t].State(k) = ok ? int16_t{kSLive} : int16_t{kSLiveUncalibrated};
    LiveMeasured(s, p, k);
    // Only transmission results are sent to the real/imaginary readout.
    if (!reflection)
        ev.showri(block.RI.real(), block.RI.imag());
    ev.makelive(p);
    ev.Makesmithlive(p);
}
