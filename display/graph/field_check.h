#pragma once
// Checks of what the user types into a field, without widgets: each check
// answers an empty text when the text is valid, or a sentence that says
// what is wrong and what is allowed, ready for the field's tool tip. A
// window marks an invalid field with MarkField (display/config/field_mark.h)
// and does not take the value.

#include <QString>

#include <cstdint>

/// A scale's step list: the leading digits of the division steps within one
/// decade, whole numbers 1 .. 9 separated by commas, ascending, e.g. "1,2,5".
QString StepListProblem(const QString& text);
