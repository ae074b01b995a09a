#pragma once

#include "ui/core/widgets/bd_export_action.h"
#include "application/transactions/data/transaction_filter.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class BdAsyncView;
class BdEmptyState;
class BdInfiniteList;
class ProviderContainer;
class QStackedWidget;
template<typename T>
class PagedListFollower;
template<typename T>
class PagedListModel;

// Opens the range picker (1 January 2020 to today) from the filter's period and applies a
// confirmed range as a custom period.
void txPickCustomRange(QWidget *context, ProviderContainer &container, const TxFilter &current);

// The PDF export action: "Ekspor PDF" in the tablet bar, an icon (a spinner while busy) on
// phones; a tap offers "Download langsung" and "Bagikan / Simpan PDF".
class TxExportAction final : public BdExportAction
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TxExportAction)

public:
    explicit TxExportAction(ProviderContainer &container, QWidget *parent = nullptr);

    // Runs one export of the current filter: saved when save, else shared.
    void exportPdf(bool save);

protected:
    void choose(int index) override;

private:
    ProviderContainer &m_container;
};

// The order history: the filter sidebar and a table on tablets, a header, a list and a filter
// drawer on phones; opening an order pushes its detail page.
class TransactionsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionsPage)

public:
    static constexpr const char *route = "/transactionsPage";
    static constexpr const char *title = "Riwayat Order";

    explicit TransactionsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~TransactionsPage() override;

    // The page in its scaffold, as the router shows it.
    [[nodiscard]] static QWidget *inShell(ProviderContainer &container, const QString &location,
                                          bool pushed, QWidget *parent);

    void openOrder(const QString &orderId);

    [[nodiscard]] bool isTabletLayout() const { return m_tablet; }
    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] BdEmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] QWidget *sidebar() const { return m_sidebar; }
    [[nodiscard]] QWidget *mobileHeader() const { return m_header; }
    [[nodiscard]] PagedListModel<TransactionListItem> *model() const { return m_model; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void follow(const TxFilter &filter);
    void render();
    void rememberScroll();
    void restoreScroll();

    ProviderContainer &m_container;
    bool m_tablet = false;
    bool m_built = false;
    QWidget *m_content = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_header = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    BdInfiniteList *m_list = nullptr;
    BdEmptyState *m_empty = nullptr;
    PagedListModel<TransactionListItem> *m_model = nullptr;
    QObject *m_delegate = nullptr;
    TxFilter m_filter;
    std::unique_ptr<PagedListFollower<TransactionListItem>> m_paged;
    bool m_restored = false;
};
