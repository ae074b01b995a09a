#pragma once

#include "application/finance/data/account_with_balance.h"
#include "application/common/data/write_support.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class BdAsyncView;
class BdButton;
class BdEmptyState;
class BdSegmented;
class BdTextField;
class ProviderContainer;
class QVBoxLayout;
struct RoutePageContext;

// "Kas", "Bank", the text itself, or "-" without one.
[[nodiscard]] QString accountTypeLabel(const std::optional<QString> &subtype);

// The cash and bank accounts with their type and balance: add, rename (tap a row) and delete.
class AccountsManagePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountsManagePage)

public:
    // inShell: the route's page; false when pushed from the phone's finance summary.
    AccountsManagePage(ProviderContainer &container, bool inShell, QWidget *parent = nullptr);

    [[nodiscard]] bool inShell() const { return m_inShell; }
    // One row per account shown: title and subtitle.
    [[nodiscard]] QList<QStringList> rowTexts() const;

    void add();
    void rename(const Account &account);
    void remove(const Account &account);

    // The page in the shell, as the route shows it.
    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);
    // Pushes the page outside the shell; closed runs when it is left.
    static AccountsManagePage *push(QWidget *context, ProviderContainer &container,
                                    std::function<void()> closed);

private:
    void render();
    void confirmRemove(const Account &account);
    void removeConfirmed(const Account &account);

    ProviderContainer &m_container;
    bool m_inShell;
    BdAsyncView *m_async = nullptr;
    BdEmptyState *m_empty = nullptr;
    QWidget *m_listHost = nullptr;
    QWidget *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<QWidget *> m_rows;
    QList<QStringList> m_rowTexts;
};

// The new account's name, type and opening balance; finished(true) once it is stored.
class AddAccountSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddAccountSheet)

public:
    AddAccountSheet(ProviderContainer &container, std::shared_ptr<WriteResult> result,
                    QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *balanceField() const { return m_balance; }
    void save();

Q_SIGNALS:
    void finished(bool added);

private:
    void setSaving(bool saving);

    ProviderContainer &m_container;
    std::shared_ptr<WriteResult> m_result;
    QString m_subtype = QStringLiteral("Cash");
    bool m_saving = false;
    BdTextField *m_name = nullptr;
    BdSegmented *m_type = nullptr;
    BdTextField *m_balance = nullptr;
    BdButton *m_save = nullptr;
};

// A new name for an account; finished(true) with text() the trimmed name.
class RenameSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RenameSheet)

public:
    explicit RenameSheet(const QString &current, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void finished(bool saved);

private:
    BdTextField *m_name = nullptr;
    BdButton *m_save = nullptr;
};
