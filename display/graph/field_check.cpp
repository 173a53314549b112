/*
 * Validates a scale's step list and returns an empty text when it is valid, or else a sentence
 * naming the first bad part followed by the allowed form.
 */
#include "display/graph/field_check.h"

#include <QStringList>

#include <cmath>

namespace {

QString Quoted(const QString& text) { return QString("\"%1\"").arg(text.trimmed()); }

} // namespace

QString StepListProblem(const QString& text) {
    const QString allowed = "Allowed: whole numbers from 1 to 9, ascending, separated by commas, e.g. 1,2,5.";
    if (text.trimmed().isEmpty())
        return "The step list is empty. " + allowed;
    int last = 0;
    // Each comma-separated part is trimmed and must parse. "1, 2,5" passes; "1,,2" fails on the
    // empty part, "2,2" fails on order, and because `last` starts at 0 any first value from 1 to 9
    // is accepted.
    for (const QString& part : text.split(',')) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok)
            return QString("%1 is not a whole number. %2").arg(Quoted(part), allowed);
        if (v < 1 || v > 9)
            return QString("%1 is not a step from 1 to 9. %2").arg(Quoted(part), allowed);
        if (v <= last)
            return QString("%1 does not follow %2 in ascending order. %3").arg(Quoted(part)).arg(last).arg(allowed);
        last = v;
    }
    return {};
}
