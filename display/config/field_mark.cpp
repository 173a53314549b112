#include "display/config/field_mark.h"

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
    field->setStyleSheet("background-color: rgb(255, 170, 170); color: black;");
    field->setToolTip(problem);
}

bool FieldMarked(const QWidget* field) { return field && field->property(kMarked).isValid(); }
