#include "display/config/field_mark.h"

#include <QMetaObject>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace {

// Where a field keeps its own tooltip and its mark while marked.
constexpr const char kOwnTip[] = "vnaOwnToolTip";
constexpr const char kMarked[] = "vnaFieldProblem";

} // namespace

void MarkField(QWidget* field, const QString& problem) {
    if (!field)
        return;
    const bool marked = FieldMarked(field);
    if (problem.isEmpty()) {
        if (!marked)
            return;
        field->setStyleSheet(QString());
        field->setToolTip(field->property(kOwnTip).toString());
        field->setProperty(kMarked, QVariant());
        return;
    }
    if (!marked)
        field->setProperty(kOwnTip, field->toolTip());
    field->setProperty(kMarked, problem);
    // The field's own class only: its tooltip keeps the usual colours.
    field->setStyleSheet(QString("%1 { background-color: rgb(255, 170, 170); color: black; }")
                             .arg(field->metaObject()->className()));
    field->setToolTip(problem);
}

bool FieldMarked(const QWidget* field) { return field && field->property(kMarked).isValid(); }
