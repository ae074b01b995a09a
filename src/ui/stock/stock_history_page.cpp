/*
 * Shows the stock movements of a single item and keeps them in step with that item's paged
 * notifier. The constructor builds the widgets first and subscribes last, since the callback works
 * on the row model, the stack and the async view. Each notification ends in render(), where the
 * async view takes the state and the stack picks the table or the empty message.
 */
#include "ui/stock/stock_history_page.h"

#include "application/core/pagination/paged_list_model.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "application/stock/stock_providers.h"
#include "ui/stock/follow_notifier.h"
#include "ui/stock/widgets/stock_icons.h"
#include "ui/stock/widgets/movements_infinite_table.h"
#include "ui/stock/widgets/stock_rows.h"

#include <QStackedWidget>

StockHistoryPage::StockHistoryPage(ProviderContainer &container, QString itemId,
                                   const QString &title, QWidget *parent)
    : StockSubPage(QStringLiteral("Riwayat Stok"), title, parent)
    , m_container(container)
    , m_itemId(std::move(itemId))
{
    setObjectName(QStringLiteral("stockHistoryPage"));
    subtitleLabel()->setVisible(true);
    m_rows = new PagedListModel<StockMovementRow>(movementData, this);
    m_table = new MovementsInfiniteTable(m_rows, false);
    m_empty = new BdEmptyState(BdIcons::icon(StockIcons::history),
                               QStringLiteral("Belum ada pergerakan"));
    m_empty->setMessage(QStringLiteral("Item ini belum punya riwayat stok."));
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_empty);
    m_async = new BdAsyncView(m_stack);
    // The itemId parameter was moved into m_itemId in the initializer list, so the provider must
    // be looked up with the member.
    m_async->setOnRetry(retryOf(m_container, itemMovementsProvider(m_itemId)));
    setBody(m_async);
    followNotifier<ItemMovementsPaged>(container, itemMovementsProvider(m_itemId), this,
                                       [this](const std::shared_ptr<ItemMovementsPaged> &n) {
                                           // A mere state change brings the same object again; the
                                           // model is attached only to a new one.
                                           if (n != m_notifier) {
                                               m_notifier = n;
                                               m_rows->follow(n);
                                           }
                                           render();
                                       });
}

void StockHistoryPage::render()
{
    if (!m_notifier)
        return;
    m_async->setValue(m_notifier->state(), [this](const PagedState<StockMovementRow> &page) {
        // The cast gives both branches one pointer type.
        m_stack->setCurrentWidget(page.items.isEmpty() ? static_cast<QWidget *>(m_empty) : m_table);
    });
}
