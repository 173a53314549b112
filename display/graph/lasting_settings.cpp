/*
 * Saves and restores the display choices in an INI file through QSettings: step lists, reflection
 * unit, dots, scan size, line thickness, shown slots, trace visibility and colour, scale limits,
 * the frequency lock and the markers. Saving clears the file and rewrites everything with a format
 * number. Loading first rejects a damaged or foreign file, then reads each key through Reader: an
 * absent key keeps the current value silently, while a present but unusable one keeps it and adds
 * a warning naming the group, key and file. DefaultDisplayChoices sets the values used when there
 * is no file.
 */
#include "display/graph/lasting_settings.h"

#include "display/graph/field_check.h"

#include <QColor>
#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <optional>

namespace {

// Written under "format"; IsDisplayChoicesFile compares it as text, so a stored "1" matches.
constexpr int kFormat = 1;
const char* const kScaleKeys[kScaleCount] = {"trans", "refl", "vswr", "phase", "qrg"};
const char* const kTraceKeys[kTraceCount] = {"S11", "S21", "S12", "S22", "phase"};
// Trace settings are stored only for row 0 and rows 9..12; other rows are neither saved nor
// loaded.
constexpr std::array<int, 5> kRows{0, 9, 10, 11, 12};

// The key is named with its group, for example "display/DbDiv".
QString NotUsable(const QSettings& q, const QString& key) {
    const QString name = q.group().isEmpty() ? key : q.group() + "/" + key;
    return QString("Setting %1 in %2 is not usable; the default is kept.").arg(name, q.fileName());
}

class Reader {
public:
    Reader(QSettings& q, QStringList& warnings) : q_(q), w_(warnings) {}
    // The integer at key within lo..hi, or nothing (with a warning when present).
    std::optional<int64_t> Int(const QString& key, int64_t lo, int64_t hi) {
        return LastingInt(q_, key, lo, hi, w_);
    }
    // Text that is not a number, and NaN or infinity, are rejected with a warning.
    std::optional<double> Real(const QString& key) {
        if (!q_.contains(key))
            return std::nullopt;
        bool ok = false;
        const double v = q_.value(key).toDouble(&ok);
        if (ok && std::isfinite(v))
            return v;
        Bad(key);
        return std::nullopt;
    }
    // The range 0..1 means that "2" or "yes" gives a warning rather than true.
    std::optional<bool> Bool(const QString& key) {
        const auto v = Int(key, 0, 1);
        return v ? std::optional<bool>(*v != 0) : std::nullopt;
    }
    // A stored list that fails StepListProblem leaves `target` unchanged and adds a warning.
    void Steps(const QString& key, QString& target) {
        if (!q_.contains(key))
            return;
        const QString v = q_.value(key).toString();
        if (StepListProblem(v).isEmpty())
            target = v;
        else
            Bad(key);
    }
    void Bad(const QString& key) { w_ << NotUsable(q_, key); }

private:
    QSettings& q_;
    QStringList& w_;
};

} // namespace

// Returns nothing without a warning when the key is absent. For example, with lo 1 and hi 10 a
// stored "12" or "abc" gives a warning and nothing.
std::optional<int64_t> LastingInt(QSettings& q, const QString& key, int64_t lo, int64_t hi,
                                  QStringList& warnings) {
    if (!q.contains(key))
        return std::nullopt;
    bool ok = false;
    const qlonglong v = q.value(key).toLongLong(&ok);
    if (ok && v >= lo && v <= hi)
        return v;
    warnings << NotUsable(q, key);
    return std::nullopt;
}

QString LastingSettingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath("tavrel13/tavrel13.ini");
}

void SaveDisplayChoices(QSettings& q, const DisplayChoices& c) {
    const GraphSettings& g = c.settings;
    // Clearing first means keys of markers that are no longer used do not survive into the new
    // file.
    q.clear();
    q.setValue("format", kFormat);
    q.beginGroup("display");
    q.setValue("DbDiv", g.DbDiv);
    q.setValue("VswrStep", g.VswrStep);
    q.setValue("PhaseStep", g.PhaseStep);
    q.setValue("FreqDiv", g.FreqDiv);
    q.setValue("RTLUnit", g.Vswr() ? 1 : 0);
    q.setValue("dots", g.dots ? 1 : 0);
    q.setValue("VnaScanSize", c.state.VnaScanSize);
    q.setValue("LineTykkelse", c.state.LineTykkelse);
    for (int slot = 0; slot < kSdataTables; ++slot)
        q.setValue(QString("GrafProb_%1").arg(slot), g.GrafProb[static_cast<size_t>(slot)] ? 1 : 0);
    q.endGroup();
    q.beginGroup("traces");
    for (int row : kRows)
        for (int t = 0; t < kTraceCount; ++t) {
            // For example trace 1 of row 9 gives keys "S21_9_visible" and "S21_9_colour".
            const QString key = QString("%1_%2").arg(kTraceKeys[t]).arg(row);
            q.setValue(key + "_visible", g.rows[static_cast<size_t>(row)].visible[static_cast<size_t>(t)] ? 1 : 0);
            // The colour is stored by its "#rrggbb" name, so alpha is not kept.
            q.setValue(key + "_colour", QColor(g.rows[static_cast<size_t>(row)].colour[static_cast<size_t>(t)]).name());
        }
    q.endGroup();
    q.beginGroup("scales");
    for (int i = 0; i < kScaleCount; ++i) {
        q.setValue(QString(kScaleKeys[i]) + "_min", c.scales[i].min());
        q.setValue(QString(kScaleKeys[i]) + "_max", c.scales[i].max());
    }
    q.setValue("QrgLock", c.frequencyLocked ? 1 : 0);
    q.endGroup();
    q.beginGroup("markers");
    q.setValue("reference", c.markers.reference());
    for (int k = 0; k < MarkerTable::kMarkers; ++k) {
        const MarkerRecord& m = c.markers.at(k);
        // Unused markers write no keys; on load their missing keys make the loader skip them.
        if (!m.used)
            continue;
        const QString key = QString("m%1_").arg(k);
        q.setValue(key + "kind", m.kind);
        q.setValue(key + "frequency", m.frequency);
        q.setValue(key + "scale", m.scale);
        q.setValue(key + "value", m.value);
    }
    q.endGroup();
    q.sync();
}

bool IsDisplayChoicesFile(const QSettings& q) {
    return q.status() == QSettings::NoError && q.value("format").toString() == QString::number(kFormat);
}

QStringList LoadDisplayChoices(QSettings& q, DisplayChoices& c) {
    QStringList warnings;
    if (q.status() != QSettings::NoError) {
        warnings << QString("The settings file %1 is damaged and was ignored.").arg(q.fileName());
        return warnings;
    }
    // An empty file, such as before the first save, changes nothing and gives no warning.
    if (q.allKeys().isEmpty())
        return warnings;
    if (!IsDisplayChoicesFile(q)) {
        warnings << QString("The settings file %1 is not one of this program's and was ignored.").arg(q.fileName());
        return warnings;
    }
    Reader r(q, warnings);
    GraphSettings& g = c.settings;
    q.beginGroup("display");
    r.Steps("DbDiv", g.DbDiv);
    r.Steps("VswrStep", g.VswrStep);
    r.Steps("PhaseStep", g.PhaseStep);
    r.Steps("FreqDiv", g.FreqDiv);
    if (const auto v = r.Int("RTLUnit", 0, 1))
        g.RTLUnit = {*v == 0, *v == 1};
    if (const auto v = r.Bool("dots"))
        g.dots = *v;
    // The range check is followed by a check for the four scan sizes, so for example 300 gives a
    // warning.
    if (const auto v = r.Int("VnaScanSize", 50, 400)) {
        if (*v == 50 || *v == 100 || *v == 200 || *v == 400)
            c.state.VnaScanSize = static_cast<int16_t>(*v);
        else
            r.Bad("display/VnaScanSize");
    }
    if (const auto v = r.Int("LineTykkelse", 1, 10))
        c.state.LineTykkelse = static_cast<int16_t>(*v);
    for (int slot = 0; slot < kSdataTables; ++slot)
        if (const auto v = r.Bool(QString("GrafProb_%1").arg(slot)))
            g.GrafProb[static_cast<size_t>(slot)] = *v;
    q.endGroup();
    q.beginGroup("traces");
    for (int row : kRows)
        for (int t = 0; t < kTraceCount; ++t) {
            const QString key = QString("%1_%2").arg(kTraceKeys[t]).arg(row);
            TraceRow& tr = g.rows[static_cast<size_t>(row)];
            if (const auto v = r.Bool(key + "_visible"))
                tr.visible[static_cast<size_t>(t)] = *v;
            if (q.contains(key + "_colour")) {
                const QColor colour(q.value(key + "_colour").toString());
                if (colour.isValid())
                    tr.colour[static_cast<size_t>(t)] = colour.rgb();
                else
                    r.Bad("traces/" + key + "_colour");
            }
        }
    q.endGroup();
    q.beginGroup("scales");
    for (int i = 0; i < kScaleCount; ++i) {
        Skala& s = c.scales[i];
        // Both limits must lie within the scale's Low..High. If either is missing or unusable the
        // scale stays as it was, and equal or reversed limits (for example 10 and 10) give a
        // warning.
        const auto lo = r.Int(QString(kScaleKeys[i]) + "_min", s.Low(), s.High());
        const auto hi = r.Int(QString(kScaleKeys[i]) + "_max", s.Low(), s.High());
        if (!lo || !hi)
            continue;
        if (*lo >= *hi) {
            r.Bad(QString("scales/%1").arg(kScaleKeys[i]));
            continue;
        }
        s.setMin(static_cast<double>(*lo));
        s.setMax(static_cast<int32_t>(*hi));
    }
    if (const auto v = r.Bool("QrgLock"))
        c.frequencyLocked = *v;
    q.endGroup();
    q.beginGroup("markers");
    for (int k = 0; k < MarkerTable::kMarkers; ++k) {
        const QString key = QString("m%1_").arg(k);
        // A marker is taken only when all four keys are usable; if any is missing, marker k stays
        // as it was.
        const auto kind = r.Int(key + "kind", kMarkMagS11, kMarkPhaseS22);
        const auto f = r.Real(key + "frequency");
        const auto scale = r.Int(key + "scale", 0, 3);
        const auto value = r.Real(key + "value");
        if (!kind || !f || !scale || !value)
            continue;
        // Frequencies outside 0..1e10 are rejected even though they parse as numbers.
        if (*f < 0 || *f > 1e10) {
            r.Bad("markers/" + key + "frequency");
            continue;
        }
        c.markers.at(k) = MarkerRecord{true, static_cast<int16_t>(*kind), *f,
                                       static_cast<int16_t>(*scale), *value};
    }
    // Read after the markers so that used() sees the loaded ones. A reference to an unused marker
    // becomes -1, meaning no reference.
    if (const auto ref = r.Int("reference", -1, MarkerTable::kMarkers - 1))
        c.markers.setReference(*ref >= 0 && c.markers.used(static_cast<int>(*ref)) ? static_cast<int>(*ref) : -1);
    q.endGroup();
    return warnings;
}

// The settings without a file: 100 points, thickness 1, the frequency scales set up from fresh
// graph settings and locked, no markers and no reference marker.
void DefaultDisplayChoices(DisplayChoices& c) {
    c.settings = GraphSettings();
    c.state.VnaScanSize = 100;
    c.state.LineTykkelse = 1;
    SetupQrgScales(c.scales, c.settings);
    c.frequencyLocked = true;
    for (int k = 0; k < MarkerTable::kMarkers; ++k)
        c.markers.Remove(k);
    c.markers.setReference(-1);
}
