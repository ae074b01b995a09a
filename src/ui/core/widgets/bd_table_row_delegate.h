#pragma once

#include "ui/core/widgets/bd_column.h"

#include <QMargins>
#include <QStyledItemDelegate>

// Draws the rows of a BdTableShell's list body as BdTableRow lays them out: cells in the row
// layout inside the padding, at least minHeight high, shaded under the pointer when tappable.
// A page derives from it and paints each cell.
class BdTableRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTableRowDelegate)

public:
    explicit BdTableRowDelegate(QList<BdColumn> columns, QObject *parent = nullptr);

    void setPadding(const QMargins &padding) { m_padding = padding; }
    void setMinHeight(int height) { m_minHeight = height; }
    void setTappable(bool tappable) { m_tappable = tappable; }

    // Where each cell of a row drawn in `rowRect` stands.
    [[nodiscard]] QList<QRect> cellRects(const QRect &rowRect) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;

protected:
    virtual void paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                           int column) const = 0;
    // Height of the row's tallest cell; one line of body text unless overridden.
    [[nodiscard]] virtual int cellsHeight(const QModelIndex &index) const;
    // One line of text in a cell, elided, in the body style (muted when asked).
    static void paintText(QPainter *painter, const QRect &cell, const QString &text,
                          Qt::Alignment align = Qt::AlignLeft, bool muted = false);

private:
    QList<BdColumn> m_columns;
    QMargins m_padding{16, 4, 16, 4};
    int m_minHeight = 40;
    bool m_tappable = false;
};
