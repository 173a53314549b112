/*
 * Runs the batch measurement and holds the helpers that both batch jobs share. Run checks the
 * options and any calibration file, then StartAndConnect starts the server and waits for the link.
 * MeasureOne then sweeps each chosen S-parameter in turn, listening to RecordArriving and
 * ScanEnded, and TakeSweep copies the last complete sweep into result_. Every wait goes through
 * WaitFor, which runs the event loop and stops early once the ServerEnded handler from the
 * BatchJob constructor has recorded the server's end. After EndServer, result_ is written as a
 * Touchstone file and, when asked, as a graph and a Smith chart.
 */
#include "display/app/batch_run.h"

#include "display/calib/calib_file.h"
#include "display/measure/qt_text.h"
#include "display/graph/qrg_picture.h"
#include "display/graph/skala.h"
#include "display/graph/smith_picture.h"
#include "display/measure/formatting.h"
#include "display/measure/point_list.h"
#include "display/sfile/touchstone_writer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

// Sums the conversion time of the speed, the settling time converted from milliseconds and a fixed
// 0.005 s; a speed outside 0..3 is clamped to the nearest end. Example: speed 0, time 20 gives
// 0.140 + 0.020 + 0.005 = 0.165 s.
double RowSeconds(int speed, int timeMs) {
    // Conversion times of the four speeds (upper figures), settling, port.
    constexpr double kConversionS[4] = {0.140, 0.045, 0.025, 0.015};
    return kConversionS[std::clamp(speed, 0, 3)] + timeMs / 1000.0 + 0.005;
}

// Stops at the first bad option and returns its message. The outputs are written only when every
// check passes, and only through non-null pointers, so a caller may ask for just some of them.
QString CheckBatchOptions(const BatchOptions& o, int32_t* startOut, int32_t* endOut,
                          std::vector<int16_t>* params) {
    const int32_t start = ParseFreq(o.start.toStdString());
    const int32_t end = ParseFreq(o.end.toStdString());
    if (!QrgInRange(start))
        return "--start " + o.start + " is not a frequency from 40K to 61M (give a unit: 1M, 500K).";
    if (!QrgInRange(end))
        return "--end " + o.end + " is not a frequency from 40K to 61M (give a unit: 60M).";
    // Equal start and end frequencies are refused too.
    if (end <= start)
        return "--end must lie above --start.";
    if (o.points != 50 && o.points != 100 && o.points != 200 && o.points != 400)
        return "--points must be 50, 100, 200 or 400.";
    if (o.speed < 0 || o.speed > 3)
        return "--speed must be 0, 1, 2 or 3.";
    if (std::find(SweepControl::kTimes.begin(), SweepControl::kTimes.end(), o.time) ==
        SweepControl::kTimes.end())
        return "--time must be 1, 2, 4, 8, 10, 15 or 20.";
    if (o.sweeps < 1)
        return "--sweeps must be at least 1.";
    std::vector<int16_t> p;
    // Upper-cased first, so "all" and "s21" are accepted.
    const QString m = o.measure.toUpper();
    if (m == "ALL")
        p = {0, 1, 2, 3};
    else if (m == "S11")
        p = {0};
    else if (m == "S21")
        p = {1};
    else if (m == "S12")
        p = {2};
    else if (m == "S22")
        p = {3};
    else
        return "--measure must be S11, S21, S12, S22 or all.";
    if (o.out.isEmpty())
        return "--out needs a file name.";
    // An empty name means no picture and passes; the suffix is compared in lower case, so ".PNG"
    // is accepted.
    for (const auto& [option, file] : {std::pair<QString, QString>{"--plot", o.plot}, {"--smith", o.smith}}) {
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (!file.isEmpty() && suffix != "png" && suffix != "svg" && suffix != "pdf")
            return option + " needs a file ending in .png, .svg or .pdf.";
    }
    // The size is checked even when no picture is asked for.
    if (QSize size; !ParsePictureSize(o.plotSize, size))
        return "--plot-size must be WIDTHxHEIGHT, each 200..10000 (e.g. 1200x800).";
    if (startOut)
        *startOut = start;
    if (endOut)
        *endOut = end;
    if (params)
        *params = p;
    return {};
}

// Reads the whole file into a scratch table that is thrown away, so only its readability is tested
// and the session's own table is left untouched.
QString CheckCalFile(const QString& calFile) {
    if (calFile.isEmpty())
        return {};
    if (!QFileInfo::exists(calFile))
        return "--cal: there is no calibration file " + calFile + ".";
    auto scratch = std::make_unique<CalibTable>();
    std::string switchOption;
    const CalibFileStatus st =
        ReadCalibrationFile(calFile.toStdString(), *scratch, switchOption);
    return st.ok ? QString() : "--cal: the calibration file cannot be read: " + Q(st.message);
}

BatchJob::BatchJob(MasterSession& session, QTextStream& err) : m_(session), err_(err) {
    // These fields are set once, when the server ends; WaitFor, Fail, ServerGone and EndServer all
    // read them. An empty error text becomes "exit status N".
    connect(&m_, &MasterSession::ServerEnded, this, [this](int code, const QString& e) {
        serverEnded_ = true;
        serverCode_ = code;
        serverError_ = e.isEmpty() ? QString("exit status %1").arg(code) : e;
    });
}

int BatchJob::ServerGone() const {
    return serverCode_ == kServerCannotWrite ? kBatchWrite : kBatchServer;
}

// Shutdown comes first so that an end notice delivered during it is seen below. Only an end with
// kServerCannotWrite turns into kBatchWrite; any other end, or none, counts as kBatchOk. Fail({})
// prints the server's reason, because serverEnded_ is true here.
int BatchJob::EndServer() {
    m_.Shutdown();
    if (!serverEnded_ || serverCode_ != kServerCannotWrite)
        return kBatchOk;
    Fail({});
    return kBatchWrite;
}

// The 20 ms tick quits the nested loop, so done(), the deadline and serverEnded_ are checked again
// at least that often even when no other event comes. Example: seconds 1.5 gives a deadline of
// 1500 ms.
bool BatchJob::WaitFor(const std::function<bool()>& done, double seconds) {
    QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start();
    while (!done()) {
        if (deadline.hasExpired() || serverEnded_)
            return done();
        loop.exec();
    }
    return true;
}

void BatchJob::Fail(const QString& otherwise) {
    // The server's reason takes precedence over the caller's text.
    err_ << "tavrel13: " << (serverEnded_ ? "the server ended: " + serverError_ : otherwise)
         << "\n";
    err_.flush();
}

int BatchJob::StartAndConnect(const StartOptions& options, double linkTimeout) {
    m_.setOptions(options);
    const bool started = m_.Startup();
    const LinkPlan& plan = m_.linkPlan();
    if (!started) {
        // The start-up error is printed only when it has not already been shown.
        if (!m_.lastErrorShown())
            err_ << "tavrel13: " << m_.lastError() << "\n";
        // Without a usable key nothing could ever connect: the key file is
        // as wrong as a bad option.
        return plan.failed() ? kBatchUsage : kBatchServer;
    }
    // 0 or less means the default: 60 s for a remote server, which may still have to be started,
    // and 15 s otherwise.
    if (linkTimeout <= 0)
        linkTimeout = plan.remoteServer ? 60 : 15;
    if (plan.remoteServer) {
        err_ << QString("tavrel13: waiting up to %1 s for the server to connect (start it on "
                        "its machine with brindlev1 --display THIS-HOST:%2 --key FILE)\n")
                    .arg(linkTimeout)
                    .arg(m_.tcpPort());
        if (!options.serverOptions.isEmpty())
            err_ << "tavrel13: the server runs elsewhere: " << options.serverOptions.join(' ')
                 << " not used\n";
    } else {
        err_ << "tavrel13: server started, waiting for the link\n";
    }
    err_.flush();
    if (!WaitFor([this] { return m_.linkUp(); }, linkTimeout)) {
        Fail(QString(plan.remoteServer ? "no server connected within %1 s"
                                       : "the link to the server did not come up within %1 s")
                 .arg(linkTimeout));
        // When the link failed because the server ended, the server's status is used instead of
        // kBatchLink.
        return serverEnded_ ? ServerGone() : kBatchLink;
    }
    return kBatchOk;
}

BatchRun::BatchRun(MasterSession& session, BatchOptions options, QTextStream& err)
    : BatchJob(session, err), o_(std::move(options)) {
    // The clock starts with the job, so "first point stored after" counts from construction.
    clock_.start();
}

double BatchRun::SweepSeconds() const {
    if (o_.sweepTimeout > 0)
        return o_.sweepTimeout;
    // Example: points 100, speed 0, time 20 gives rows 204 and RowSeconds 0.165, so 30 + 3 × 204 ×
    // 0.165 ≈ 131 s.
    const double rows = (o_.points + 2) * 2.0;
    return 30 + 3 * rows * RowSeconds(o_.speed, o_.time);
}

int BatchRun::TakeSweep(int16_t smessure, const std::set<int32_t>& freqs) {
    // Every live point of the sweep that just ended with both its readings;
    // points left from an earlier table are not part of it.
    const MeasureState& s = m_.state();
    int taken = 0;
    // Walks the live point list from kLowerEnd through NextLive until kUpperEnd. Magnitude goes
    // into slot 2·smessure and the angle, in degrees, into the next slot: S21 (1) fills slots 2
    // and 3. Slots of other S-parameters at the same frequency keep what earlier calls stored, and
    // a new frequency starts from a zeroed row.
    for (int16_t p = NextLive(s, kLowerEnd); p != kUpperEnd; p = NextLive(s, p)) {
        const QrgPoint& q = s.QrgPoints[p];
        if (!q.MessRealPresent || !q.MessImagPresent || !freqs.count(q.Qrg))
            continue;
        const SBlock& b = s.Sdata[s.Livestable][p].S[static_cast<size_t>(smessure)];
        auto& row = result_[q.Qrg];
        row[static_cast<size_t>(2 * smessure)] = b.MA.real();
        row[static_cast<size_t>(2 * smessure + 1)] = b.MA.imag() * 180 / kPi;
        ++taken;
    }
    return taken;
}

int BatchRun::MeasureOne(int16_t smessure) {
    MeasureState& s = m_.state();
    m_.SetMeasured(smessure);
    // Read after SetMeasured; used both to set up the scan and to recognise its first row.
    const int16_t B0 = s.ControlBytes[0];
    const QString name = MasterSession::MessureCaption(smessure).mid(14);
    // A sweep of this table starts with row 2 at the start frequency and this
    // switch word, speed and time; rows of the table before it, still on
    // their way, do not count.
    bool started = false;
    int rows = 0, complete = 0;
    std::set<int32_t> freqs;  // frequencies of the sweep under way
    auto onRecord = [&](const VnaDataRec& r) {
        // Only table 0, the table set up below, is followed.
        if (r.table != 0)
            return;
        if (!started && r.idx == 2 && r.Phase == 0 && r.Qrg == start_ && r.B[0] == B0 &&
            r.Speed == s.SpeedSelected && r.Time == s.FilterTime) {
            // The first point of the new sweep: drop what earlier tables left.
            started = true;
            InitLiv(s);
        }
        if (started) {
            // firstPointShown_ is a member, so the message appears once per run, not once per
            // S-parameter.
            if (!firstPointShown_ && r.idx >= 2) {
                firstPointShown_ = true;
                err_ << "tavrel13: first point stored after "
                     << QString::number(clock_.elapsed() / 1000.0, 'f', 3) << " s\n";
                err_.flush();
            }
            // rows counts every row of the sweep, while freqs keeps only rows from index 2 on.
            ++rows;
            if (r.idx >= 2)
                freqs.insert(r.Qrg);
        }
    };
    auto c1 = connect(&m_, &MasterSession::RecordArriving, this, onRecord);
    int taken = 0;
    auto c2 = connect(&m_, &MasterSession::ScanEnded, this, [&] {
        // Scan ends seen before the start row, or after enough sweeps, are ignored.
        if (!started || complete >= o_.sweeps)
            return;
        ++complete;
        err_ << "tavrel13: " << name << " sweep " << complete << "/" << o_.sweeps << ": " << rows
             << " rows\n";
        err_.flush();
        rows = 0;
        if (complete == o_.sweeps)
            taken = TakeSweep(smessure, freqs);  // before the next sweep overwrites it
        freqs.clear();
    });
    // Listening before the commands go out: over the local link the first
    // rows of the new table can arrive while the commands are delivered.
    m_.vnaSetUpScan(0, s.VnaScanSize, start_, end_, s.SpeedSelected, s.FilterTime, 24, B0,
                    s.ControlBytes[1], s.ControlBytes[2], s.ControlBytes[3], s.ControlBytes[4]);
    m_.vnaNewScan(0);
    // Each sweep has its own deadline: a server that stops answering is
    // given up after one sweep's time, however many sweeps were asked for.
    bool ok = true;
    while (ok && complete < o_.sweeps) {
        const int before = complete;
        // Each pass waits for a single further sweep end.
        ok = WaitFor([&] { return complete > before; }, SweepSeconds());
    }
    disconnect(c1);
    disconnect(c2);
    if (!ok)
        return serverEnded_ ? ServerGone() : kBatchNoData;
    // A sweep that ended with no usable point, for example with readings missing everywhere, also
    // counts as no data.
    if (taken == 0)
        return kBatchNoData;
    return kBatchOk;
}

int BatchRun::Run() {
    std::vector<int16_t> params;
    QString bad = CheckBatchOptions(o_, &start_, &end_, &params);
    if (bad.isEmpty())
        bad = CheckCalFile(o_.start_.calFile);  // before the server is started
    if (!bad.isEmpty()) {
        err_ << "tavrel13: " << bad << "\n";
        return kBatchUsage;
    }
    if (const int rc = StartAndConnect(o_.start_, o_.linkTimeout); rc != kBatchOk)
        return rc;
    MeasureState& s = m_.state();
    // Copied into the state before measuring, so MeasureOne's scan setup and its start-row match
    // use them.
    s.VnaScanSize = static_cast<int16_t>(o_.points);
    s.SpeedSelected = static_cast<int16_t>(o_.speed);
    s.FilterTime = static_cast<int16_t>(o_.time);
    m_.Scales(MasterSession::kFreqScale).setMax(end_);
    m_.Scales(MasterSession::kFreqScale).setMin(start_);
    // Only a warning: the run carries on with uncalibrated values.
    if (!s.CalMastData)
        err_ << "tavrel13: no calibration loaded: the values written are uncalibrated\n";

    // The first S-parameter that fails ends the run; later ones are not measured and no file is
    // written.
    for (int16_t p : params) {
        const int rc = MeasureOne(p);
        if (rc != kBatchOk) {
            Fail("no complete sweep of " + MasterSession::MessureCaption(p).mid(14) +
                 " arrived in time");
            return rc;
        }
    }

    // The server is done with: its port trace is complete only now.
    const int traced = EndServer();
    TouchstoneWriter w;
    const QString info = QString("Batch measurement %1 %2 to %3, %4 points, speed %5, time %6")
                             .arg(o_.measure, o_.start, o_.end)
                             .arg(o_.points + 1)
                             .arg(o_.speed)
                             .arg(o_.time);
    w.WriteTouchstoneHeader(o_.out.toStdString(), info.toStdString());
    std::array<bool, 4> measured{};
    for (int16_t p : params)
        measured[static_cast<size_t>(p)] = true;
    w.WriteMeasuredComments(measured);
    // result_ is a std::map, so lines are written in rising frequency order.
    for (const auto& [qrg, row] : result_)
        w.WriteTouchstoneLine(qrg, row);
    std::string error;
    // Write errors are reported at Close.
    if (!w.Close(error)) {
        err_ << "tavrel13: " << Q(error) << "\n";
        return kBatchWrite;
    }
    err_ << "tavrel13: wrote " << result_.size() << " points to " << o_.out << "\n";
    if (!o_.plot.isEmpty()) {
        QSize size;
        // The result is not checked here, because CheckBatchOptions has already accepted the size.
        ParsePictureSize(o_.plotSize, size);
        const QString e = SaveSweepPicture(o_.plot, size, result_, params, start_, end_,
                                           "Frequency Graf  " + info);
        if (!e.isEmpty()) {
            err_ << "tavrel13: " << e << "\n";
            return kBatchWrite;
        }
        err_ << "tavrel13: drew the graph into " << o_.plot << "\n";
    }
    if (!o_.smith.isEmpty()) {
        QSize size;
        ParsePictureSize(o_.plotSize, size);
        const QString e = SaveSweepSmith(o_.smith, size, result_, params, start_, end_, "Smith Chart  " + info);
        if (!e.isEmpty()) {
            err_ << "tavrel13: " << e << "\n";
            return kBatchWrite;
        }
        err_ << "tavrel13: drew the Smith chart into " << o_.smith << "\n";
    }
    // The measurement and pictures are written, but the status is still kBatchWrite when the
    // server could not finish its port trace.
    return traced;
}
