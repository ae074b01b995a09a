#pragma once

#include "domain/products/product_models.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class BdAsyncView;
class BdEmptyState;
class BdIconButton;
class BdInfiniteList;
class BdTextField;
class ProviderContainer;
class QStackedWidget;
class QStyledItemDelegate;
struct RoutePageContext;
template<typename T>
class PagedListFollower;
template<typename T>
class PagedListModel;

// How one product of the catalogue page is drawn: a card (tablets), a list tile (phones) or a
// plain row (cashiers, who only read).
enum class ProductRowStyle { Card, Tile, Plain };

// The texts a product shows under its name.
namespace ProductRowText {
// "Bahan Baku" for a raw material, "Tanpa stok" for a sellable product kept without stock,
// nothing for a stock-tracked sellable one.
[[nodiscard]] QString cardTag(const ProductListItem &row);
// The price of a sellable product; "Nilai " and the cost for a raw material.
[[nodiscard]] QString priceLine(const ProductListItem &row);
// A cashier's line: "Bahan baku" or the price.
[[nodiscard]] QString plainLine(const ProductListItem &row);
[[nodiscard]] QString categoryLine(const ProductListItem &row);
} // namespace ProductRowText

// The catalogue's own page: search, the category chips on phones, and the products of the
// current filter as cards or tiles; owners and admins open, add and delete products from it.
class ProductsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductsPage)

public:
    static constexpr const char *route = "/productPage";

    explicit ProductsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ProductsPage() override;

    // The shell's top-bar actions; the caller takes them over.
    [[nodiscard]] QList<QWidget *> makeActions();

    void openForm(const std::optional<QString> &productId = std::nullopt);
    void openManageCategories();
    // Asks first; the list follows the removal from the store.
    void deleteProduct(const ProductListItem &row);

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    // The category filter bar the selling screen shows too.
    [[nodiscard]] QWidget *categoryBar() const { return m_categories; }
    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] BdEmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] BdInfiniteList *list() const { return m_list; }
    [[nodiscard]] ProductRowStyle rowStyle() const { return m_style; }
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] const ProductListItem &rowAt(int row) const;
    // Where the card's delete button stands in the list's viewport; empty without one.
    [[nodiscard]] QRect deleteButtonRect(int row) const;
    [[nodiscard]] QWidget *addAction() const { return m_addPhone; }
    [[nodiscard]] QWidget *tabletAddAction() const { return m_addTablet; }
    [[nodiscard]] QWidget *categoriesAction() const { return m_manageCategories; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Delegate;

    void follow(const ProductFilter &filter);
    void render();
    void placeLayout();
    void searchEdited(const QString &text);
    void categoriesChanged();

    ProviderContainer &m_container;
    ProductFilter m_filter;
    std::unique_ptr<PagedListFollower<ProductListItem>> m_paged;
    QList<int> m_listeners;
    bool m_canEdit = false;
    ProductRowStyle m_style = ProductRowStyle::Tile;
    PagedListModel<ProductListItem> *m_model = nullptr;
    Delegate *m_delegate = nullptr;
    BdTextField *m_search = nullptr;
    BdIconButton *m_clear = nullptr;
    QWidget *m_categories = nullptr;
    QWidget *m_categoryBand = nullptr;
    QWidget *m_categoryDivider = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_views = nullptr;
    BdInfiniteList *m_list = nullptr;
    BdEmptyState *m_empty = nullptr;
    QWidget *m_manageCategories = nullptr;
    QWidget *m_addPhone = nullptr;
    QWidget *m_addTablet = nullptr;
};

// The page inside the navigation shell's scaffold, as its route shows it.
[[nodiscard]] QWidget *productsShellPage(const RoutePageContext &context, QWidget *parent);
