#pragma once

#include "ui/core/widgets/bd_column.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

class BdTableFrame;
class BdTableHeader;
class BdTableRow;

// A complete kit table for short lists: a bordered frame with the header, a divider and the rows
// (1-px dividers between them), or the `empty` view when there are none. Shrink-wrapped, the
// table is as tall as its rows; otherwise it fills the height given and its rows scroll. Long
// paged lists use BdTableShell with a BdInfiniteList instead.
class BdTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTable)

public:
    // One widget per column for a row, in column order; the table takes ownership.
    using Cells = std::function<QList<QWidget *>(int row)>;
    using RowTap = std::function<void(int row)>;

    static constexpr int defaultRowMinHeight = 40;
    static constexpr QMargins defaultRowPadding{16, 4, 16, 4};

    explicit BdTable(QList<BdColumn> columns, QWidget *parent = nullptr);

    // Builds the rows; a count below 1 shows the empty view.
    void setRows(int rowCount, Cells cells);
    void setOnRowTap(RowTap onRowTap);
    // Shown in place of the rows when there are none; the table takes ownership.
    void setEmpty(QWidget *empty);
    void setShrinkWrap(bool shrinkWrap);
    void setMargin(const QMargins &margin);
    void setRowMinHeight(int height);
    void setRowPadding(const QMargins &padding);

    [[nodiscard]] BdTableHeader *header() const;
    [[nodiscard]] int rowCount() const { return m_rowCount; }
    [[nodiscard]] BdTableRow *row(int index) const;

private:
    void rebuild();

    QList<BdColumn> m_columns;
    BdTableFrame *m_frame = nullptr;
    Cells m_cells;
    RowTap m_onRowTap;
    QPointer<QWidget> m_empty;
    QList<BdTableRow *> m_rows;
    QMargins m_rowPadding = defaultRowPadding;
    int m_rowMinHeight = defaultRowMinHeight;
    int m_rowCount = 0;
    bool m_shrinkWrap = false;
};
