#pragma once

#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/bd_table_row_delegate.h"
#include "domain/stock/stock_models.h"

#include <QFont>
#include <QRgb>
#include <QStyledItemDelegate>

template<typename T>
class PagedListModel;
class QPainter;

// A text role's font, at another weight when one is given.
[[nodiscard]] QFont stockFont(AppTextRole role, int weight = -1);

// How the stock lists show numbers and balances.
namespace StockText {

// "+5" and "+0" for 0 or more, "-3" below.
[[nodiscard]] QString signedQty(qint64 qty);
// dd/MM/yyyy, or "-" without a time.
[[nodiscard]] QString dateOr(const std::optional<qint64> &createdAt);
[[nodiscard]] QString dateTimeOr(const std::optional<qint64> &createdAt);
// The trimmed note; empty when there is none.
[[nodiscard]] QString noteOf(const StockMovementRow &row);

} // namespace StockText

// The balance badge: text and box colours by the stock status of the balance.
struct StockBadgeColors
{
    QRgb text = 0;
    QRgb background = 0;
    bool operator==(const StockBadgeColors &) const = default;
};
[[nodiscard]] StockBadgeColors stockBadgeColors(qint64 balance);
void paintStockBadge(QPainter &painter, const QRect &cell, qint64 balance);
inline constexpr int stockBadgeMinWidth = 44;

// A tappable icon drawn inside a painted row: where it stands and what it is.
enum class StockRowAction { None, History, Adjust };

// One ItemBalance as a row of the balance table: product, item (or "—"), badge, and the
// history and adjust icons.
class BalanceRowDelegate final : public BdTableRowDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BalanceRowDelegate)

public:
    BalanceRowDelegate(const PagedListModel<ItemBalance> &rows, QObject *parent = nullptr);
    static QList<BdColumn> columns();
    // Which icon of a row drawn in rowRect lies under pos.
    [[nodiscard]] StockRowAction actionAt(const QRect &rowRect, const QPoint &pos) const;

protected:
    void paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                   int column) const override;
    [[nodiscard]] int cellsHeight(const QModelIndex &index) const override;

private:
    const PagedListModel<ItemBalance> &m_rows;
};

// One ItemBalance as a phone list row: product, item under it, badge and history icon.
class BalanceTileDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BalanceTileDelegate)

public:
    BalanceTileDelegate(const PagedListModel<ItemBalance> &rows, QObject *parent = nullptr);
    [[nodiscard]] StockRowAction actionAt(const QRect &rowRect, const QPoint &pos) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;

private:
    const PagedListModel<ItemBalance> &m_rows;
};

// One movement as a list row: name, date (and note, or the full time), and the signed quantity
// over its running balance.
class MovementTileDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MovementTileDelegate)

public:
    enum class Style {
        Page, // date • note, "Saldo N"
        Card, // date and time, "Saldo: N"
    };
    MovementTileDelegate(const PagedListModel<StockMovementRow> &rows, Style style,
                         QObject *parent = nullptr);

    [[nodiscard]] QString subtitleOf(const StockMovementRow &row) const;
    [[nodiscard]] QString balanceOf(const StockMovementRow &row) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;

private:
    const PagedListModel<StockMovementRow> &m_rows;
    Style m_style;
};

// The list model of the stock lists: the display text of each row for tests and accessibility.
[[nodiscard]] QVariant balanceData(const ItemBalance &row, int role);
[[nodiscard]] QVariant movementData(const StockMovementRow &row, int role);
