/*
 * Checks a sweep field's text in stages and turns each failure into a sentence that names the text
 * and adds what is allowed. Values are in 0.1 Hz units.
 */
#include "display/app/sweep_control_check.h"

#include "display/measure/formatting.h"
#include "link/text_rules.h"

#include <QRegularExpression>

namespace {

QString Short(int32_t f) { return QString::fromStdString(QrgShort(f)); }

} // namespace

// Form checks (empty, no leading number, negative, no unit letter) come before ParseFreq. A number
// above 100 with M, such as 150M, is refused before its parsed value matters. The span floor of
// 100 units is 10 Hz.
FreqCheck CheckFreqText(const QString& text, bool span) {
    FreqCheck r;
    const QString t = text.trimmed();
    const std::string s = t.toStdString();
    const txt::NumberScan n = txt::ScanNumber(s);
    QString why;
    if (t.isEmpty())
        why = "The field is empty.";
    else if (!n.digits)
        why = QString("\"%1\" is not a frequency: it does not begin with a number.").arg(t);
    else if (n.value < 0)
        why = QString("\"%1\" is negative.").arg(t);
    else if (!t.contains(QRegularExpression("[HhKkMm]")))
        why = QString("\"%1\" has no unit.").arg(t);
    if (why.isEmpty()) {
        r.value = ParseFreq(s);
        if (r.value > kQrgMax || (n.value > 100 && t.contains(QRegularExpression("[Mm]"))))
            why = QString("\"%1\" is above the highest frequency 61M.").arg(t);
        else if (span && r.value < 100)
            why = QString("\"%1\" is below the smallest span 10H.").arg(t);
        else if (!span && r.value < kQrgMin)
            why = QString("\"%1\" is below the lowest frequency 40K.").arg(t);
    }
    if (!why.isEmpty())
        r.problem = why + " " + (span ? kSpanAllowed : kFreqAllowed);
    return r;
}

// Example: a problem and the range 1M to 60M end with "The sweep stays at 1M to 60M."
QString KeptRangeText(const QString& problem, int32_t min, int32_t max) {
    return problem + QString(" The sweep stays at %1 to %2.").arg(Short(min), Short(max));
}
