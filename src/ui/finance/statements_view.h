#pragma once

#include "application/finance/data/account_with_balance.h"
#include "domain/finance/statement_ui_filter.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BdAsyncView;
class BdButton;
class BdEmptyState;
class BdIconButton;
class BdInfiniteList;
class BdSelect;
class BdTextField;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class StatementsPaged;
template<typename T>
class PagedListModel;

// The statement history with its controls. Tab mode (phones) lists every account and takes its
// search, category and days from the run-long phone filter; pane mode (tablets) shows the
// balance and one row of controls whose choices live as long as the view.
class StatementsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatementsView)

public:
    enum class Mode { Tab, Pane };
    using SelectAccount = std::function<void(const std::optional<QString> &)>;

    StatementsView(ProviderContainer &container, Mode mode, QWidget *parent = nullptr);
    ~StatementsView() override;

    // Pane mode: the account listed (none: all), its balance, the accounts offered, and what
    // choosing one in the account select does.
    void setPane(const std::optional<QString> &account, qint64 balance,
                 const QList<AccountWithBalance> &accounts, SelectAccount onSelect);

    [[nodiscard]] const StmtFilter &filter() const { return m_filter; }
    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] BdSelect *accountSelect() const { return m_accountSelect; }
    [[nodiscard]] BdButton *dateButton() const { return m_dateButton; }
    [[nodiscard]] QLabel *balanceLabel() const { return m_balance; }
    [[nodiscard]] BdEmptyState *filteredEmpty() const { return m_filteredEmpty; }
    [[nodiscard]] BdEmptyState *plainEmpty() const { return m_plainEmpty; }
    // The shown empty state, or null while rows show.
    [[nodiscard]] BdEmptyState *shownEmpty() const;
    [[nodiscard]] int rowCount() const;
    // The table's column labels (pane mode), in order.
    [[nodiscard]] QStringList columnLabels() const;
    // Pane mode: the range chosen, as the date button would set it.
    void setPaneRange(const std::optional<StmtDayRange> &range);

private:
    void buildTabControls(QWidget *host);
    void buildPaneControls(QWidget *host);
    [[nodiscard]] StmtUiFilter uiFilter() const;
    void requery();
    void follow(const StmtFilter &filter);
    void attach(std::shared_ptr<StatementsPaged> notifier);
    void render();
    void renderPaneControls();

    ProviderContainer &m_container;
    Mode m_mode;
    std::optional<QString> m_account;
    QList<AccountWithBalance> m_accounts;
    SelectAccount m_onSelect;
    StmtUiFilter m_pane; // pane mode's own choices
    StmtFilter m_filter;
    bool m_following = false;
    int m_listening = 0;
    std::shared_ptr<StatementsPaged> m_notifier;
    QMetaObject::Connection m_changes;

    BdTextField *m_search = nullptr;
    BdIconButton *m_clearSearch = nullptr;
    BdSelect *m_accountSelect = nullptr;
    BdSelect *m_categorySelect = nullptr;
    BdButton *m_dateButton = nullptr;
    BdIconButton *m_clearDate = nullptr;
    QWidget *m_balanceCard = nullptr;
    QLabel *m_balance = nullptr;
    QWidget *m_tableHost = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    BdInfiniteList *m_list = nullptr;
    PagedListModel<StatementRow> *m_model = nullptr;
    class TileDelegate;
    class TableDelegate;
    TileDelegate *m_tiles = nullptr;
    TableDelegate *m_rows = nullptr;
    QWidget *m_table = nullptr;
    BdEmptyState *m_filteredEmpty = nullptr;
    BdEmptyState *m_plainEmpty = nullptr;
};

// The phone end drawer: category and days of the phone filter, each applied at once.
class StmtFilterDrawer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StmtFilterDrawer)

public:
    explicit StmtFilterDrawer(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] QList<QWidget *> radioTiles() const { return m_tiles; }
    [[nodiscard]] QLabel *rangeLabel() const { return m_rangeLabel; }

private:
    void render();

    ProviderContainer &m_container;
    QList<QWidget *> m_tiles;
    QWidget *m_rangeRow = nullptr;
    QLabel *m_rangeIcon = nullptr;
    QLabel *m_rangeLabel = nullptr;
    BdIconButton *m_clearRange = nullptr;
};

// The statements of one account, opened from the phone summary: the balance and the history
// without search or filter.
class AccountStatementsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountStatementsPage)

public:
    AccountStatementsPage(ProviderContainer &container, const QString &accountId,
                          QWidget *parent = nullptr);
    ~AccountStatementsPage() override;

    [[nodiscard]] QLabel *balanceLabel() const { return m_balance; }
    [[nodiscard]] BdInfiniteList *list() const { return m_list; }
    // The texts of one row as its cells show them.
    [[nodiscard]] QStringList rowTexts(int row) const;

    // Pushes the page outside the shell, titled with the account's display name.
    static AccountStatementsPage *push(QWidget *context, ProviderContainer &container,
                                       const QString &accountId,
                                       const std::optional<QString> &name);

private:
    void renderBalance();
    void attach(std::shared_ptr<StatementsPaged> notifier);
    void render();

    ProviderContainer &m_container;
    QString m_accountId;
    StmtFilter m_filter;
    int m_listening = 0;
    std::shared_ptr<StatementsPaged> m_notifier;
    QMetaObject::Connection m_changes;
    QLabel *m_balance = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    BdInfiniteList *m_list = nullptr;
    BdEmptyState *m_empty = nullptr;
    PagedListModel<StatementRow> *m_model = nullptr;
    class RowDelegate;
    RowDelegate *m_rows = nullptr;
};

// The date range picker of the statement histories: 1 January 2020 to 31 December of next year,
// starting on the current range; done gets the chosen range, or none when cancelled.
void pickStmtRange(QWidget *context, const std::optional<StmtDayRange> &current,
                   std::function<void(std::optional<StmtDayRange>)> done);
