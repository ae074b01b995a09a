#pragma once

#include "core/widgets/bd_column.h"

#include <QMargins>
#include <QWidget>

#include <functional>

// One row of a kit table: one widget per column (the row does not pad or cut the list), laid
// out like the header, at least minHeight high. With an onTap handler it shades on hover and
// press and calls it when tapped.
class BdTableRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTableRow)

public:
    using Handler = std::function<void()>;

    static constexpr int defaultMinHeight = 40;
    static constexpr QMargins defaultPadding{16, 4, 16, 4};

    // The row takes ownership of the cells.
    BdTableRow(const QList<BdColumn> &columns, const QList<QWidget *> &cells,
               QWidget *parent = nullptr);

    void setOnTap(Handler onTap);
    [[nodiscard]] bool isTappable() const { return bool(m_onTap); }
    void setPadding(const QMargins &padding);
    void setMinHeight(int height);
    [[nodiscard]] const QList<QWidget *> &cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QList<QWidget *> m_cells;
    Handler m_onTap;
    bool m_pressed = false;
    bool m_hovered = false;
};
