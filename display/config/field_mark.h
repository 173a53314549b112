#pragma once
// The mark of an input field whose text cannot be used: the field turns red
// and its tooltip says why and what is allowed. One helper for every window
// that checks its input where it is typed.

#include <QString>

class QWidget;

/// Marks `field` with `problem` (red, the problem as its tooltip), or takes
/// the mark away when `problem` is empty (the field's own tooltip comes back).
void MarkField(QWidget* field, const QString& problem);

/// The field carries a mark.
bool FieldMarked(const QWidget* field);
