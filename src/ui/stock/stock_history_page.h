/*
 * Declares a sub page that follows one item's movement notifier and shows either a table or an
 * empty message inside an async view.
 */
#pragma once

#include "domain/stock/stock_models.h"
#include "ui/stock/stock_page_stack.h"

#include <memory>

class BdAsyncView;
class BdEmptyState;
class ItemMovementsPaged;
class MovementsInfiniteTable;
class ProviderContainer;
class QStackedWidget;
template<typename T>
class PagedListModel;

// "Riwayat Stok": the movements of one item, newest first, 50 at a time.
class StockHistoryPage final : public StockSubPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockHistoryPage)

public:
    StockHistoryPage(ProviderContainer &container, QString itemId, const QString &title,
                     QWidget *parent = nullptr);

    [[nodiscard]] MovementsInfiniteTable *table() const { return m_table; }
    [[nodiscard]] PagedListModel<StockMovementRow> *rows() const { return m_rows; }

private:
    void render();

    // Kept by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    // Selects the provider to follow and to retry.
    QString m_itemId;
    // The notifier m_rows currently follows; while it is null, render() does nothing.
    std::shared_ptr<ItemMovementsPaged> m_notifier;
    PagedListModel<StockMovementRow> *m_rows = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    MovementsInfiniteTable *m_table = nullptr;
    BdEmptyState *m_empty = nullptr;
};
