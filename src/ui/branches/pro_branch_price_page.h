#pragma once

#include "application/branches/branch_actions.h"
#include "data/local/tables/catalogue_tables.h"
#include "data/sync/sync_tables.h"
#include "domain/products/product_models.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class BdAsyncView;
class BdBottomSheet;
class BdButton;
class BdEmptyState;
class BdInfiniteList;
class BdTextField;
class ProductsPaged;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
struct RoutePageContext;
template<typename T>
class PagedListModel;

// The texts a stored branch price is shown with: empty for none, the cost rounded.
[[nodiscard]] QString branchPriceText(const std::optional<BranchItemPrice> &stored);
[[nodiscard]] QString branchCostText(const std::optional<BranchItemPrice> &stored);

// The write a row asks for, or none when both texts are as loaded. Both texts emptied clear the
// branch price; otherwise an empty text is none and a typed one the number of its digits.
[[nodiscard]] std::optional<BranchPriceEdit>
branchPriceEditOf(const std::optional<BranchItemPrice> &stored, const QString &priceText,
                  const QString &costText);

// The branch price and cost of every item of one product. Loads once; a failed load leaves the
// spinner. Saving goes through the repository current at that moment, row by row, and stops at
// the first failure with the rows before it saved.
class BranchPriceSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BranchPriceSheet)

public:
    // One item of the product with its two fields and the branch price they were loaded from.
    struct ItemRow
    {
        Item item;
        std::optional<BranchItemPrice> stored;
        BdTextField *price = nullptr;
        BdTextField *cost = nullptr;
    };

    BranchPriceSheet(ProviderContainer &container, ProductListItem product,
                     QWidget *parent = nullptr);

    void save();

    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] const QList<ItemRow> &rows() const { return m_rows; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void saved();

private:
    struct Loaded;
    void load();
    void showRows(const QList<Loaded> &loaded);
    void refresh();

    ProviderContainer &m_container;
    ProductListItem m_product;
    QStackedWidget *m_faces = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    BdButton *m_save = nullptr;
    QList<ItemRow> m_rows;
    bool m_loaded = false;
    bool m_saving = false;
};

// The products for sale, each opening its branch price sheet; only with an operational branch.
class ProBranchPricePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProBranchPricePage)

public:
    // A product row's second line: "Default: " and the item's own price, whatever the branch
    // charges.
    static constexpr int DefaultLineRole = Qt::UserRole + 1;

    explicit ProBranchPricePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ProBranchPricePage() override;

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    void openProduct(const ProductListItem &product);

    [[nodiscard]] QLabel *noBranchLabel() const { return m_noBranch; }
    [[nodiscard]] BdInfiniteList *list() const { return m_list; }
    [[nodiscard]] BdBottomSheet *sheet() const { return m_sheet; }
    // Whether the branch body (banner and products) shows rather than the branch notice.
    [[nodiscard]] bool showsProducts() const;

private:
    class Delegate;
    void renderBranch();
    void follow(const ProductFilter &filter);
    void render();

    ProviderContainer &m_container;
    QStackedWidget *m_faces = nullptr;
    QLabel *m_noBranch = nullptr;
    QStackedWidget *m_listOrEmpty = nullptr;
    BdAsyncView *m_async = nullptr;
    BdInfiniteList *m_list = nullptr;
    BdEmptyState *m_empty = nullptr;
    PagedListModel<ProductListItem> *m_model = nullptr;
    Delegate *m_delegate = nullptr;
    std::shared_ptr<ProductsPaged> m_notifier;
    std::optional<ProductFilter> m_filter;
    int m_listListener = 0;
    QMetaObject::Connection m_following;
    QPointer<BdBottomSheet> m_sheet;
};
