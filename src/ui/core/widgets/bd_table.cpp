/*
 * Builds a table from a frame and a body that rebuild() makes anew when the rows, the empty view
 * or the shrink-wrap mode change. The cell function is kept because every rebuild with rows asks
 * it for new widgets. Padding, minimum height and tap handler are applied to the existing rows in
 * place and again to the rows of the next body. The empty view outlives the bodies, while a row
 * pointer is good only until the next rebuild.
 */
#include "ui/core/widgets/bd_table.h"

#include "ui/core/widgets/bd_table_frame.h"
#include "ui/core/widgets/bd_table_row.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

// The frame reads m_columns, not the moved-from parameter, so m_columns must stay declared before
// m_frame.
BdTable::BdTable(QList<BdColumn> columns, QWidget *parent)
    : QWidget(parent)
    , m_columns(std::move(columns))
    , m_frame(new BdTableFrame(m_columns, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    rebuild();
}

BdTableHeader *BdTable::header() const
{
    return m_frame->header();
}

// Null for an index out of range, and so for any index while the table has no rows.
BdTableRow *BdTable::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

void BdTable::setRows(int rowCount, Cells cells)
{
    m_rowCount = rowCount;
    m_cells = std::move(cells);
    rebuild();
}

// Each row's handler holds only its index and calls through m_onRowTap; an empty handler clears
// the rows' own.
void BdTable::setOnRowTap(RowTap onRowTap)
{
    m_onRowTap = std::move(onRowTap);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_onRowTap)
            m_rows[i]->setOnTap([this, i] { m_onRowTap(i); });
        else
            m_rows[i]->setOnTap({});
    }
}

// Passing the view already held keeps it; another one, or null, deletes it at once.
void BdTable::setEmpty(QWidget *empty)
{
    // The empty view lives in the body, which a rebuild replaces: keep it out of the way first.
    if (m_empty && m_empty != empty)
        delete m_empty;
    m_empty = empty;
    if (empty)
        empty->setParent(this);
    rebuild();
}

void BdTable::setShrinkWrap(bool shrinkWrap)
{
    m_shrinkWrap = shrinkWrap;
    rebuild();
}

void BdTable::setMargin(const QMargins &margin)
{
    m_frame->setMargin(margin);
}

void BdTable::setRowMinHeight(int height)
{
    m_rowMinHeight = height;
    for (BdTableRow *row : std::as_const(m_rows))
        row->setMinHeight(height);
}

void BdTable::setRowPadding(const QMargins &padding)
{
    m_rowPadding = padding;
    for (BdTableRow *row : std::as_const(m_rows))
        row->setPadding(padding);
}

void BdTable::rebuild()
{
    // Drops the pointers only: the row widgets belong to the old body and go with it.
    m_rows.clear();
    // setBody() below schedules the old body and its children for deletion, so the empty view has
    // to leave it first.
    if (m_empty)
        m_empty->setParent(this);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_rowCount < 1) {
        if (m_empty) {
            column->addWidget(m_empty);
            // Changing the parent hid the view, so it needs showing again.
            m_empty->show();
        }
    } else {
        for (int i = 0; i < m_rowCount; ++i) {
            if (i > 0) {
                auto *divider = new QFrame(body);
                divider->setProperty("bdDivider", true);
                column->addWidget(divider);
            }
            auto *row = new BdTableRow(m_columns, m_cells ? m_cells(i) : QList<QWidget *>(), body);
            row->setPadding(m_rowPadding);
            row->setMinHeight(m_rowMinHeight);
            column->addWidget(row);
            m_rows.append(row);
        }
        if (m_empty)
            m_empty->hide();
    }
    if (m_shrinkWrap) {
        m_frame->setBody(body, 0);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    } else {
        // Takes up the spare height when the viewport is taller than the rows, which would
        // otherwise be spread over it.
        column->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(body);
        body->setAutoFillBackground(false); // after setWidget, which turns it on
        m_frame->setBody(scroll, 1);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    // The new rows have no handler yet. The argument is a copy, so moving it back into the member
    // loses nothing.
    setOnRowTap(m_onRowTap);
}
