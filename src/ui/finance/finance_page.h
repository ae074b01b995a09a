#pragma once

#include "application/finance/data/account_with_balance.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BalanceChip;
class BdAsyncView;
class BdEmptyState;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class RecordForm;
class StatementsView;
struct RoutePageContext;

// One account of the phone summary: name, type as stored, and the balance chip.
class AccountListTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountListTile)

public:
    AccountListTile(const AccountWithBalance &entry, std::function<void()> onTap,
                    QWidget *parent = nullptr);

    [[nodiscard]] QString name() const;
    [[nodiscard]] BalanceChip *chip() const { return m_chip; }
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_name = nullptr;
    BalanceChip *m_chip = nullptr;
    std::function<void()> m_onTap;
};

// The cash and bank accounts, their total and the statement history, with the record form, the
// transfer sheet and the account management. Phones: the tabs "Ringkasan" and "Riwayat
// Transaksi"; tablets and desktops: one pane showing the history or the record form.
class FinancePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinancePage)

public:
    explicit FinancePage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdEmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] QTabBar *tabs() const { return m_tabs; }
    [[nodiscard]] QLabel *totalLabel() const { return m_total; }
    [[nodiscard]] const QList<AccountListTile *> &accountTiles() const { return m_tiles; }
    [[nodiscard]] StatementsView *historyTab() const { return m_history; }
    [[nodiscard]] StatementsView *pane() const { return m_pane; }
    [[nodiscard]] RecordForm *paneForm() const;
    // Which layout shows: none before the page has data.
    [[nodiscard]] QWidget *shownLayout() const;
    [[nodiscard]] QWidget *phoneLayout() const { return m_phone; }
    [[nodiscard]] QWidget *tabletLayout() const { return m_tablet; }

    void openManage();
    void openTransfer();
    void pushRecord();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] bool isTablet() const;
    void render();
    void renderSummary(const QList<AccountWithBalance> &accounts, qint64 total);
    void renderPane(const QList<AccountWithBalance> &accounts, qint64 total);

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_modes = nullptr;
    BdEmptyState *m_empty = nullptr;
    QWidget *m_phone = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_phoneStack = nullptr;
    QVBoxLayout *m_summary = nullptr;
    QLabel *m_total = nullptr;
    QList<AccountListTile *> m_tiles;
    StatementsView *m_history = nullptr;
    QWidget *m_tablet = nullptr;
    QStackedWidget *m_paneStack = nullptr;
    StatementsView *m_pane = nullptr;
    QPointer<RecordForm> m_form;
};
