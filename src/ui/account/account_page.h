#pragma once

#include "application/core/app_mode/app_mode.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class BdButton;
class BdMenuView;
class ProviderContainer;
class QVBoxLayout;
struct DirectusUser;
struct RoutePageContext;

// Where an entry of the account menu leads.
enum class AccountTarget {
    BusinessProfile,
    Profile,
    Password,
    Branches,
    Staff,
    Backup,
    Migration,
    Help
};

struct AccountMenuItem
{
    AccountTarget target;
    QString label;
    QString subtitle;
    bool operator==(const AccountMenuItem &) const = default;
};

struct AccountMenuGroup
{
    QString title;
    QList<AccountMenuItem> items;
    bool operator==(const AccountMenuGroup &) const = default;
};

// What the account screens show, derived from the session, role, mode and tenant.
namespace AccountView {

inline constexpr int heroRowWidth = 680;
inline constexpr int panelsRowWidth = 680;

[[nodiscard]] QString roleLabel(StaffRole role);
[[nodiscard]] QString modeLabel(AppMode mode);
// The user's display name, "Pengguna" without a user.
[[nodiscard]] QString nameOf(const std::optional<DirectusUser> &user);
// The e-mail, "-" when there is none.
[[nodiscard]] QString emailOf(const std::optional<DirectusUser> &user);
// The stored name trimmed, else the tenant's trimmed, else none.
[[nodiscard]] std::optional<QString> businessName(const std::optional<QString> &stored,
                                                  const std::optional<QString> &tenant);
[[nodiscard]] QString migrationLabel(AppMode mode, bool migrated);
// The phone menu; sections without entries are left out.
[[nodiscard]] QList<AccountMenuGroup> menu(StaffRole role, AppMode mode, bool cloudDirect);
// Cards per row of the metric strip: 4 from 720 wide, 2 from 480, else 1.
[[nodiscard]] int metricColumns(int width);

} // namespace AccountView

// The page of "/accountPage": on phones the account menu with the profile card, on tablets the
// overview; both sign out. While a sign-out runs the page is busy: its buttons are disabled, back
// is refused and a full-window overlay covers the window.
class AccountPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountPage)

public:
    static constexpr char overlayName[] = "logout_loading_overlay";

    explicit AccountPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~AccountPage() override;

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    // Asks, then signs out; nothing while a sign-out runs.
    void logout();
    [[nodiscard]] bool isBusy() const;
    [[nodiscard]] bool showsTablet() const { return m_tablet; }
    [[nodiscard]] QWidget *overlay() const { return m_overlay; }
    [[nodiscard]] BdMenuView *menu() const { return m_menu; }
    [[nodiscard]] BdButton *signOutButton() const { return m_signOut; }
    void open(AccountTarget target);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void renderIfLayoutChanged();
    void signOut();
    void setSigningOut(bool signingOut);
    void removeOverlay();
    [[nodiscard]] QWidget *buildPhone();
    [[nodiscard]] QWidget *buildTablet();

    ProviderContainer &m_container;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_overlay;
    BdMenuView *m_menu = nullptr;
    BdButton *m_signOut = nullptr;
    bool m_signingOut = false;
    bool m_tablet = false;
    bool m_wasLoading = false;
};
