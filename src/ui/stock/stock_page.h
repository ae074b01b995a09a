#pragma once

#include "domain/stock/stock_filter.h"
#include "domain/stock/stock_models.h"

#include <QWidget>

#include <memory>

class AllMovementsPaged;
class BdAsyncView;
class BdEmptyState;
class BdInfiniteList;
class BdTextField;
class BalanceRowDelegate;
class BalanceTileDelegate;
class ItemBalancesPaged;
class MovementTileDelegate;
class MovementsInfiniteTable;
class ProviderContainer;
class QAbstractButton;
class QStackedWidget;
class QTabBar;
class ReportKpi;
class ReportKpiGrid;
class QVBoxLayout;
class QWidget;
struct RoutePageContext;
template<typename T>
class PagedListModel;

// "Saldo Stok": key figures, the search with the filter button and the balance list (a table
// on tablets, list rows on phones). A row opens the adjustment or the item's history.
class StockBalanceTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockBalanceTab)

public:
    explicit StockBalanceTab(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] QAbstractButton *clearButton() const { return m_clear; }
    [[nodiscard]] BdEmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] PagedListModel<ItemBalance> *rows() const { return m_rows; }
    [[nodiscard]] ReportKpiGrid *figures() const { return m_figures; }
    // The low-stock tile; none on phones.
    [[nodiscard]] ReportKpi *lowFigure() const { return m_low; }
    [[nodiscard]] bool showsTable() const { return m_tablet; }

    void openAdjust(const ItemBalance &balance);
    void openHistory(const ItemBalance &balance);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followSearch(const QString &search);
    void render();
    void renderSummary();
    void layoutFor(bool tablet);
    void clearSearch();

    ProviderContainer &m_container;
    QString m_searchText;
    std::shared_ptr<ItemBalancesPaged> m_notifier;
    int m_listening = 0;
    bool m_tablet = false;
    bool m_laidOut = false;
    QVBoxLayout *m_column = nullptr;
    ReportKpiGrid *m_figures = nullptr;
    ReportKpi *m_total = nullptr;
    ReportKpi *m_items = nullptr;
    ReportKpi *m_low = nullptr;
    BdTextField *m_search = nullptr;
    QAbstractButton *m_clear = nullptr;
    PagedListModel<ItemBalance> *m_rows = nullptr;
    BalanceRowDelegate *m_rowDelegate = nullptr;
    BalanceTileDelegate *m_tileDelegate = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_table = nullptr;
    BdInfiniteList *m_tableList = nullptr;
    BdInfiniteList *m_phoneList = nullptr;
    BdEmptyState *m_empty = nullptr;
};

// "Pergerakan Stok": every item's movements, newest first; a row shows its details.
class StockMovementsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockMovementsTab)

public:
    explicit StockMovementsTab(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] PagedListModel<StockMovementRow> *rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    std::shared_ptr<AllMovementsPaged> m_notifier;
    PagedListModel<StockMovementRow> *m_rows = nullptr;
    MovementTileDelegate *m_tileDelegate = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    MovementsInfiniteTable *m_table = nullptr;
    BdInfiniteList *m_phoneList = nullptr;
    BdEmptyState *m_empty = nullptr;
};

// The details of one movement: name, the "Masuk"/"Keluar" chip, quantity, balance, time, note.
class MovementDetailSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MovementDetailSheet)

public:
    explicit MovementDetailSheet(const StockMovementRow &row, QWidget *parent = nullptr);

    [[nodiscard]] QString chipText() const { return m_chip; }
    [[nodiscard]] QRgb chipColor() const { return m_color; }
    // The value shown for a label, or empty when the row is absent.
    [[nodiscard]] QString valueOf(const QString &label) const;

private:
    QString m_chip;
    QRgb m_color = 0;
};
void showMovementDetail(QWidget *context, const StockMovementRow &row);

// The stock overview: tabs "Saldo Stok" and "Pergerakan Stok" under the page's top bar.
class StockPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockPage)

public:
    static constexpr const char *route = "/stockPage";
    static constexpr const char *title = "Stok";

    explicit StockPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] QTabBar *tabs() const { return m_tabs; }
    [[nodiscard]] StockBalanceTab *balanceTab() const { return m_balance; }
    [[nodiscard]] StockMovementsTab *movementsTab() const { return m_movements; }

private:
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_views = nullptr;
    StockBalanceTab *m_balance = nullptr;
    StockMovementsTab *m_movements = nullptr;
};

// The route's page: the stock page in the page scaffold (export and stock-card actions, the
// filter as the phone end drawer) at the bottom of its own page stack.
[[nodiscard]] QWidget *stockShellPage(const RoutePageContext &context, QWidget *parent);
