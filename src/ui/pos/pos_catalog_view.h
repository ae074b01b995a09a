#pragma once

#include "domain/products/product_models.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>

class BdAsyncView;
class BdEmptyState;
class BdInfiniteList;
class ProductPictureCache;
class ProviderContainer;
class QLabel;
class QPainter;
class QRectF;
class QStackedWidget;
template<typename T>
class PagedListFollower;
template<typename T>
class PagedListModel;

// Draws one catalogue product as a grid cell or a list row, with the quantity the cart holds of
// it (the cart's lines carry the device's product ids).
class PosProductDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosProductDelegate)

public:
    PosProductDelegate(const PagedListModel<ProductListItem> &rows, ProductPictureCache &pictures,
                       QObject *parent = nullptr);

    void setGrid(bool grid, bool phone, int cellHeight);
    void setQuantities(QHash<QString, qint64> inCart) { m_inCart = std::move(inCart); }
    // The count the row's badge shows: what the cart holds of its product, whether the row
    // came from the cloud or from the device.
    [[nodiscard]] qint64 inCartOf(const ProductListItem &row) const
    {
        return m_inCart.value(row.cartProductId());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;

private:
    void paintPicture(QPainter &painter, const QRect &box, const ProductListItem &row) const;
    // The price and, below it, "sisa " with the remaining count when there is one.
    void paintPrice(QPainter &painter, const QRect &box, const ProductListItem &row,
                    Qt::Alignment vertical) const;

    const PagedListModel<ProductListItem> &m_rows;
    ProductPictureCache &m_pictures;
    QHash<QString, qint64> m_inCart;
    bool m_grid = false;
    bool m_phone = true;
    int m_cellHeight = 0;
};

// Draws the "Habis" mark of a sold-out product.
void paintOutOfStockBadge(QPainter &painter, const QPoint &topLeft);
[[nodiscard]] QSize outOfStockBadgeSize();

// The catalogue: a paged grid (tablets) or list (phones) of sellable products filtered by the
// search, the category and the stock-only switch, with its empty states. A tap hands the
// product to onTap, sold out or not.
class PosProductGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosProductGrid)

public:
    using TapAction = std::function<void(const ProductListItem &)>;

    PosProductGrid(ProviderContainer &container, TapAction onTap, std::function<void()> clearSearch,
                   QWidget *parent = nullptr);
    ~PosProductGrid() override;

    [[nodiscard]] BdInfiniteList *list() const { return m_list; }
    [[nodiscard]] BdEmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] bool showsGrid() const { return m_grid; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(const ProductFilter &filter);
    void render();
    void layoutRows();
    void cartChanged();
    [[nodiscard]] QSize screenSize() const;

    ProviderContainer &m_container;
    TapAction m_onTap;
    std::function<void()> m_clearSearch;
    ProductFilter m_filter;
    PagedListModel<ProductListItem> *m_model = nullptr;
    PosProductDelegate *m_delegate = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    BdInfiniteList *m_list = nullptr;
    BdEmptyState *m_empty = nullptr;
    std::unique_ptr<PagedListFollower<ProductListItem>> m_paged;
    int m_laidOutWidth = -1;
    bool m_grid = false;
    int m_cellHeight = 0;
};

// The category row: "Semua", then each category; flat tabs in the split face, chips elsewhere.
// Takes no room while the categories load, fail or are none.
class PosCategoryBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosCategoryBar)

public:
    PosCategoryBar(ProviderContainer &container, bool split, QWidget *parent = nullptr);

    [[nodiscard]] QString selectedLabel() const;

private:
    void rebuild();

    ProviderContainer &m_container;
    bool m_split;
    QWidget *m_row = nullptr;
};

// The on/off switch of the stock-only filter, drawn in `track`; faded while disabled.
void paintPosSwitch(QPainter &painter, const QRectF &track, bool on, bool enabled);

// "Stok tersedia" with its switch, beside the search field of the split face. Disabled until
// stock figures are available.
class PosStockOnlyAction final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosStockOnlyAction)

public:
    explicit PosStockOnlyAction(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] bool isOn() const { return m_on; }
    [[nodiscard]] bool isAvailable() const { return m_available; }
    void toggle();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    [[nodiscard]] QSize sizeHint() const override;

private:
    void refresh();

    ProviderContainer &m_container;
    bool m_on = false;
    bool m_available = true;
};
