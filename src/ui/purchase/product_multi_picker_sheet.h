#pragma once

#include "domain/products/product_models.h"
#include "domain/purchase/product_pick_selection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BdAsyncView;
class BdButton;
class BdElidedLabel;
class BdInfiniteList;
class BdTextField;
class ProductsPaged;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
template<typename T>
class PagedListModel;

// Picks the items of a purchase: products are ticked directly, a product of several variants
// opens its variant page or is ticked whole by its checkbox. Confirming answers the picks in
// the order they were ticked.
class ProductMultiPickerSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductMultiPickerSheet)

public:
    ProductMultiPickerSheet(ProviderContainer &container, int height, QWidget *parent = nullptr);
    ~ProductMultiPickerSheet() override;

    // A tap on a product row: ticks a single item, opens the variant page of several.
    void openProduct(const ProductListItem &product);
    // The product's checkbox: a product of several variants ticks or clears them all.
    void toggleProduct(const ProductListItem &product);
    void toggleItem(const PickableItem &item);
    void closeVariants();

    [[nodiscard]] const ProductPickSelection &selection() const { return m_selection; }
    [[nodiscard]] bool showsVariants() const;
    [[nodiscard]] BdButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] PagedListModel<ProductListItem> *products() const { return m_products; }
    // The rows of the variant page, in order.
    [[nodiscard]] QList<QWidget *> variantRows() const { return m_variantRows; }
    [[nodiscard]] QWidget *backButton() const { return m_back; }
    // How the product's checkbox shows, and how many of its loaded items are picked.
    [[nodiscard]] PickCheck checkOf(const ProductListItem &product) const;
    [[nodiscard]] int pickedOf(const QString &productId) const;

    // The sheet takes the height it was given, not that of its content.
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void confirmed(const QList<PickedItem> &picks);
    void closeRequested();
    // A read of a product's items finished (tests wait for it).
    void itemsLoaded(const QString &productId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class ProductDelegate;

    void follow();
    void render();
    void renderVariants();
    void selectionChanged();
    // Runs then(items) with the product's items, read once per sheet; nothing after a failure.
    void withItems(const QString &productId, std::function<void(const QList<PickableItem> &)> then);

    ProviderContainer &m_container;
    ProductPickSelection m_selection;
    QHash<QString, QList<PickableItem>> m_items;
    std::optional<ProductListItem> m_open;
    std::shared_ptr<ProductsPaged> m_notifier;
    int m_listening = 0;
    QStackedWidget *m_pages = nullptr;
    BdTextField *m_search = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_listOrEmpty = nullptr;
    BdInfiniteList *m_list = nullptr;
    QLabel *m_empty = nullptr;
    PagedListModel<ProductListItem> *m_products = nullptr;
    ProductDelegate *m_delegate = nullptr;
    QWidget *m_back = nullptr;
    BdElidedLabel *m_productName = nullptr;
    QVBoxLayout *m_variantColumn = nullptr;
    QList<QWidget *> m_variantRows;
    BdButton *m_confirm = nullptr;
};

// Opens the picker over the context's window; `done` runs once with the picks when confirmed,
// or none when closed without confirming.
void showProductMultiPicker(QWidget *context, ProviderContainer &container,
                            std::function<void(std::optional<QList<PickedItem>>)> done);
