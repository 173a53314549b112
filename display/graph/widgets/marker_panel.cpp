/*
 * Builds the marker table widget beside a column of Reference and Delete buttons, and refills the
 * table from MarkerRows on each Update. Every cell of a row stores that row's marker number under
 * Qt::UserRole, so Selected maps the current row back to a marker whatever the row order. The
 * buttons and the Delete key all go through Selected and emit only when a marker is picked. The
 * panel holds references to the measure state and the marker table, so both must outlive it.
 */
#include "display/graph/widgets/marker_panel.h"

#include "display/graph/marker_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

MarkerPanel::MarkerPanel(const MeasureState& s, const MarkerTable& markers, QWidget* parent)
    : QWidget(parent), s_(s), markers_(markers) {
    setObjectName("MarkerPanel");
    auto* mp = new QHBoxLayout(this);
    mp->setContentsMargins(2, 2, 2, 2);
    // The column count and the header labels both come from MarkerColumns, so the two stay in
    // step.
    table_ = new QTableWidget(0, MarkerColumns().size(), this);
    table_->setObjectName("MarkerTable");
    table_->setHorizontalHeaderLabels(MarkerColumns());
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The filter lets the Delete key reach eventFilter before the table handles it.
    table_->installEventFilter(this);
    mp->addWidget(table_, 1);
    auto* mb = new QVBoxLayout;
    auto* refBtn = new QPushButton("Reference", this);
    refBtn->setObjectName("MarkerRef");
    refBtn->setToolTip("Make the selected marker the reference; again to clear");
    connect(refBtn, &QPushButton::clicked, this, [this] {
        if (const int k = Selected(); k >= 0)
            emit ReferenceClicked(k);
    });
    auto* delBtn = new QPushButton("Delete", this);
    delBtn->setObjectName("MarkerDel");
    connect(delBtn, &QPushButton::clicked, this, [this] {
        if (const int k = Selected(); k >= 0)
            emit DeleteClicked(k);
    });
    mb->addWidget(refBtn);
    mb->addWidget(delBtn);
    mb->addStretch(1);
    mp->addLayout(mb);
}

void MarkerPanel::setMinimumRows(int rows) {
    // The height is the header, plus `rows` default row heights, plus a horizontal scroll bar,
    // plus the frame on both sides. For example, a 24-pixel header, 8 rows of 30, a 16-pixel
    // scroll bar and a 1-pixel frame give 24 + 240 + 16 + 2 = 282.
    const int scrollBar = table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table_);
    table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() +
                             rows * table_->verticalHeader()->defaultSectionSize() + scrollBar +
                             2 * table_->frameWidth());
}

QSize MarkerPanel::sizeHint() const {
    // The extra 4 pixels cover the layout's 2-pixel margins above and below, so the panel starts
    // tall enough for the table's minimum.
    return {QWidget::sizeHint().width(), std::max(minimumSizeHint().height(), table_->minimumHeight() + 4)};
}

int MarkerPanel::Selected() const {
    const int row = table_->currentRow();
    // The marker is read from column 0. The result is -1 when there is no current row or that cell
    // has no item.
    return row < 0 || !table_->item(row, 0) ? -1 : table_->item(row, 0)->data(Qt::UserRole).toInt();
}

bool MarkerPanel::eventFilter(QObject* o, QEvent* e) {
    if (o == table_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        if (const int k = Selected(); k >= 0)
            emit DeleteClicked(k);
        // Every Delete press on the table is consumed, even with nothing selected, so the table
        // itself never sees it.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void MarkerPanel::Update() {
    const auto rows = MarkerRows(s_, markers_);
    // The current row's position is kept across the refill and selected again if it is still in
    // range. It follows the position, not the marker that was in it.
    const int current = table_->currentRow();
    // setRowCount drops surplus rows. Existing items are reused, and only missing cells get new
    // items.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < table_->columnCount(); ++c) {
            QTableWidgetItem* item = table_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                table_->setItem(r, c, item);
            }
            // A row with fewer cells than the table has columns gets empty text in the rest.
            item->setText(c < rows[r].cells.size() ? rows[r].cells[c] : QString());
            item->setData(Qt::UserRole, rows[r].marker);
        }
    }
    if (current >= 0 && current < table_->rowCount())
        table_->selectRow(current);
}
