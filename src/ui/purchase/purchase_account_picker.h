#pragma once

#include "data/local/tables/finance_tables.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BdTextField;
class ProviderContainer;
class QLabel;
class QVBoxLayout;

// The text an account shows: its name in title case, its id when it has none.
[[nodiscard]] QString purchaseAccountText(const Account &account);
// The accounts whose lower-cased name holds the trimmed, lower-cased search; all for a blank one.
[[nodiscard]] QList<Account> purchaseAccountsMatching(const QList<Account> &accounts,
                                                      const QString &search);

// "Pilih Akun": the loaded accounts with a search; a tap answers that account's id.
class AccountPickerSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountPickerSheet)

public:
    AccountPickerSheet(ProviderContainer &container, int height, QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    // The account ids of the rows shown, in order.
    [[nodiscard]] QStringList shownIds() const { return m_shownIds; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] QWidget *rowOf(const QString &id) const;

    // The sheet takes the height it was given, not that of its content.
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(const QString &accountId);
    void closeRequested();

private:
    void render();

    ProviderContainer &m_container;
    BdTextField *m_search = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_scroll = nullptr;
    QStringList m_shownIds;
};

// Opens the account sheet (0.6 of the window high); `done` runs once with the chosen id, or none
// when closed without a choice.
void showAccountPickerSheet(QWidget *context, ProviderContainer &container,
                            std::function<void(std::optional<QString>)> done);
