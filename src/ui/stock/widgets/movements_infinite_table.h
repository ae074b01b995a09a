#pragma once

#include "ui/core/widgets/bd_table_row_delegate.h"
#include "domain/stock/stock_models.h"

#include <QWidget>

class BdInfiniteList;
class BdTableShell;
template<typename T>
class PagedListModel;

// The cells of one movement: "Keterangan" (name and note), "Tanggal", "Qty" and "Saldo".
class MovementRowDelegate final : public BdTableRowDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MovementRowDelegate)

public:
    MovementRowDelegate(const PagedListModel<StockMovementRow> &rows, QObject *parent = nullptr);
    static QList<BdColumn> columns();

protected:
    void paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                   int column) const override;
    [[nodiscard]] int cellsHeight(const QModelIndex &index) const override;

private:
    const PagedListModel<StockMovementRow> &m_rows;
};

// The table of stock movements, loading further pages as it is scrolled near its end. roomy
// pads header and rows more and drops the outer margin, for a table that fills a tab.
class MovementsInfiniteTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MovementsInfiniteTable)

public:
    MovementsInfiniteTable(PagedListModel<StockMovementRow> *rows, bool roomy,
                           QWidget *parent = nullptr);

    [[nodiscard]] BdInfiniteList *list() const { return m_list; }

Q_SIGNALS:
    void rowClicked(int row);

private:
    BdInfiniteList *m_list = nullptr;
    BdTableShell *m_shell = nullptr;
};
