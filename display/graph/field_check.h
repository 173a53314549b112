#pragma once
// Checks of what the user types into a field, without widgets: each check
// answers an empty text when the text is valid, or a sentence that says
// what is wrong and what is allowed, ready for the field's tool tip. A
// window shows an invalid field with FieldStyle(false) and the sentence as
// its tool tip, and does not take the value.

#include <QString>

#include <cstdint>

/// The style sheet of a field: empty when valid, a red background when not.
QString FieldStyle(bool valid);

/// A whole number (optional sign, digits, blanks around it) within lo .. hi;
/// `what` names the field in the sentence ("The TCP port").
QString WholeNumberProblem(const QString& text, int64_t lo, int64_t hi, const QString& what);

/// A number (decimal point, optional exponent) within lo .. hi.
QString NumberProblem(const QString& text, double lo, double hi, const QString& what);

/// A scale's step list: the leading digits of the division steps within one
/// decade, whole numbers 1 .. 9 separated by commas, ascending, e.g. "1,2,5".
QString StepListProblem(const QString& text);
