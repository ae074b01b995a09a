#pragma once

#include "foundation/utils/json_fwd.h"

#include <QList>
#include <QWidget>

class BdButton;
class BdTextField;
class ProviderContainer;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// The tenant's loyalty members as the server knows them, fifty at a time, searched by name or
// phone. Never cached: the list needs a connection. A row opens the member's card.
class LoyaltyMembersPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoyaltyMembersPage)

public:
    static constexpr int pageSize = 50;

    explicit LoyaltyMembersPage(ProviderContainer &container, QWidget *parent = nullptr);

    // Loads one page and appends it, or replaces the list from the start; nothing while a load
    // runs.
    void load(bool reset = false);

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] BdButton *loadMoreButton() const { return m_more; }
    [[nodiscard]] const QList<Json> &members() const { return m_members; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    // The subtitle of a member row: phone, " • ", the state.
    [[nodiscard]] static QString subtitleOf(const Json &member, const QString &active,
                                            const QString &inactive);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString text(const char *indonesian, const char *english) const;
    void setLoading(bool loading);
    void renderRows();
    void openMember(const Json &member);

    ProviderContainer &m_container;
    BdTextField *m_search = nullptr;
    QWidget *m_searchIcon = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QVBoxLayout *m_rows = nullptr;
    BdButton *m_more = nullptr;
    QList<Json> m_members;
    bool m_loading = false;
    bool m_hasMore = true;
    bool m_started = false;
};

// A pushed page: the member's name as its title and the member's plain loyalty card.
[[nodiscard]] QWidget *loyaltyMemberPage(ProviderContainer &container, const Json &member);
