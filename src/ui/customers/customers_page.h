#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class BdAsyncView;
class BdEmptyState;
class BdInfiniteList;
class BdTextField;
class CustomersPaged;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class BdIconButton;
struct RoutePageContext;
template<typename T>
class PagedListModel;

// The tenant's customers, page by page: search by name or phone, the two counts on tablets, the
// add form, removal (not for a cashier) and the way to each customer's page. The page is the
// body of its shell page (customersShellPage), which gives it the title and the top-bar actions.
class CustomersPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomersPage)

public:
    static const QString title;

    explicit CustomersPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~CustomersPage() override;

    // The shell's top-bar actions: "Loyalty" and "Tambah"; the caller takes them over.
    [[nodiscard]] QList<QWidget *> makeActions();

    void showForm();
    void openDetail(const Customer &customer);
    void openLoyalty();
    // Asks first; the lists follow the removal from the store.
    void deleteCustomer(const Customer &customer);

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] QWidget *clearButton() const;
    [[nodiscard]] QWidget *summaryBar() const { return m_summary; }
    [[nodiscard]] QString totalFigure() const;
    [[nodiscard]] QString withPhoneFigure() const;
    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] BdEmptyState *emptyState() const { return m_empty; }
    // The list on show: the table on tablets, the plain list on phones.
    [[nodiscard]] BdInfiniteList *shownList() const;
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] const Customer &customerAt(int row) const;
    // The text a row shows in place of the phone.
    [[nodiscard]] static QString shownPhone(const std::optional<QString> &phone);
    [[nodiscard]] bool offersDelete() const { return m_canDelete; }
    // Where the row's delete button stands in the shown list's viewport; empty without one.
    [[nodiscard]] QRect deleteButtonRect(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class TableDelegate;
    class TileDelegate;

    void follow(const QString &query);
    void render();
    void renderSummary();
    void placeLayout();
    void searchEdited(const QString &text);

    ProviderContainer &m_container;
    QString m_query;
    std::shared_ptr<CustomersPaged> m_notifier;
    int m_listListener = 0;
    int m_summaryListener = 0;
    bool m_canDelete = false;
    PagedListModel<Customer> *m_model = nullptr;
    TableDelegate *m_tableDelegate = nullptr;
    TileDelegate *m_tileDelegate = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_withPhone = nullptr;
    BdTextField *m_search = nullptr;
    BdIconButton *m_clear = nullptr;
    QWidget *m_searchDivider = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_table = nullptr;
    BdInfiniteList *m_tableList = nullptr;
    BdInfiniteList *m_phoneList = nullptr;
    BdEmptyState *m_empty = nullptr;
};

// The page inside the navigation shell's scaffold, as its route shows it.
[[nodiscard]] QWidget *customersShellPage(const RoutePageContext &context, QWidget *parent);
