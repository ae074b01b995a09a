#pragma once

#include "ui/core/widgets/bd_column.h"
#include "ui/core/widgets/bd_tappable.h"

#include <QMargins>

// One row of a kit table: one widget per column (the row does not pad or cut the list), laid
// out like the header, at least minHeight high. With an onTap handler it shades on hover and
// press and calls it when tapped.
class BdTableRow final : public BdTappable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTableRow)

public:
    static constexpr int defaultMinHeight = 40;
    static constexpr QMargins defaultPadding{16, 4, 16, 4};

    // The row takes ownership of the cells.
    BdTableRow(const QList<BdColumn> &columns, const QList<QWidget *> &cells,
               QWidget *parent = nullptr);

    void setPadding(const QMargins &padding);
    void setMinHeight(int height);
    [[nodiscard]] const QList<QWidget *> &cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QWidget *> m_cells;
};
