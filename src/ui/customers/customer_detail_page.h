#pragma once

#include "data/local/tables/customer_supplier_tables.h"
#include "application/transactions/customer_stats.h"
#include "application/transactions/data/transaction_filter.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class BdButton;
class BdInfiniteList;
class BdTextField;
class BdTopBarAction;
class ProviderContainer;
class PushedPageBar;
class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
template<typename T>
class PagedListModel;

// One customer's page, pushed from the customers page with the customer as the list showed it:
// the loyalty card, the name and phone (editable unless a cashier), removal (not for a cashier)
// and the customer's completed orders with their figures. Phones split it into the tabs "Data
// Pelanggan" and "Transaksi"; tablets into a third for the form and two thirds for the history.
// A removal closes the page with true.
class CustomerDetailPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerDetailPage)

public:
    CustomerDetailPage(ProviderContainer &container, Customer customer, QWidget *parent = nullptr);
    ~CustomerDetailPage() override;

    void save();
    // Asks first.
    void deleteCustomer();
    void openOrder(int row);

    // The name as last saved.
    [[nodiscard]] QString titleText() const { return m_title; }
    [[nodiscard]] PushedPageBar *topBar() const { return m_bar; }
    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *phoneField() const { return m_phone; }
    // Null for a cashier.
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] BdTopBarAction *deleteAction() const { return m_delete; }
    [[nodiscard]] QWidget *loyaltyCard() const { return m_loyaltyCard; }
    [[nodiscard]] bool isTabletLayout() const { return m_tablet; }
    [[nodiscard]] QTabBar *tabBar() const { return m_tabs; }
    // The figures as shown ("Transaksi", "Total Belanja", "Terakhir"), or none while they are
    // not shown (loading or failed).
    [[nodiscard]] QStringList shownStats() const;
    // The text shown in place of the figures, the order list and the history pane: an error or
    // "Belum ada transaksi"; empty while the orders show.
    [[nodiscard]] QString statsMessage() const;
    [[nodiscard]] QString ordersMessage() const;
    [[nodiscard]] QString historyMessage() const;
    [[nodiscard]] BdInfiniteList *ordersList() const;
    [[nodiscard]] int orderCount() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class TileDelegate;
    class TableDelegate;

    QWidget *buildForm();
    QWidget *buildPhone();
    QWidget *buildTablet();
    void placeLayout();
    void render();
    void setSaving(bool saving);

    ProviderContainer &m_container;
    Customer m_customer;
    QString m_title;
    bool m_canEdit = false;
    bool m_saving = false;
    bool m_tablet = false;
    bool m_placed = false;
    PushedPageBar *m_bar = nullptr;
    BdTopBarAction *m_delete = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_loyaltyCard = nullptr;
    BdTextField *m_name = nullptr;
    BdTextField *m_phone = nullptr;
    BdButton *m_save = nullptr;
    QStackedWidget *m_layouts = nullptr;
    QWidget *m_phoneLayout = nullptr;
    QWidget *m_tabletLayout = nullptr;
    QVBoxLayout *m_phoneFormHost = nullptr;
    QVBoxLayout *m_tabletFormHost = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_tabPages = nullptr;
    // Phone: the figures' rows, the loading view or the error text.
    QStackedWidget *m_statsInline = nullptr;
    QList<QLabel *> m_statValues;
    QLabel *m_statsError = nullptr;
    QStackedWidget *m_ordersPane = nullptr;
    QLabel *m_ordersText = nullptr;
    BdInfiniteList *m_tiles = nullptr;
    // Tablet: the history section.
    QStackedWidget *m_history = nullptr;
    QLabel *m_historyError = nullptr;
    QList<QLabel *> m_statBoxes;
    QStackedWidget *m_tableBody = nullptr;
    BdInfiniteList *m_table = nullptr;
    PagedListModel<TransactionListItem> *m_orders = nullptr;
    TileDelegate *m_tileDelegate = nullptr;
    TableDelegate *m_tableDelegate = nullptr;
    QList<TransactionListItem> m_shownOrders;
    std::optional<CustomerStats> m_stats;
    quint64 m_ordersGeneration = 0;
};
