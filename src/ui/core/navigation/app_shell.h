#pragma once

#include "ui/core/navigation/app_shell_frame.h"
#include "ui/core/navigation/mobile_primary_navigation.h"
#include "ui/core/navigation/tablet_workspace_frame.h"
#include "ui/core/navigation/active_branch_selector.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ProviderContainer;
class QHBoxLayout;
class QVariantAnimation;
class QVBoxLayout;
class SyncStatusIndicator;

// What a page says about itself; the scaffold takes the widgets over.
struct AppShellOptions
{
    QString title;
    std::optional<QString> description; // under the title on tablets
    QWidget *titleView = nullptr;       // in place of the title on phones
    QWidget *body = nullptr;
    QList<QWidget *> actions;
    QWidget *floatingAction = nullptr;
    QWidget *bottomBar = nullptr; // in place of the phone bar
    QWidget *endDrawer = nullptr; // phones only, unless endDrawerOnTablets
    bool endDrawerOnTablets = false;
    std::optional<QString> backRoute; // phones only
    std::optional<int> toolbarHeight; // phones only
    bool backBlocked = false;
    bool hideBackArrow = false; // a page that is left by its own action only
    // Asked first on every back press and back arrow; true when the page used the press itself
    // (stepping back inside its own content).
    std::function<bool()> onBack;
};

// The frame every signed-in page builds itself into. From the page's options, the router and the
// window's size it lays out the top bar (back arrow, title block, status indicators, branch
// selector, page actions, account action), the body (beside the workspace sidebar on tablets),
// the phone bar, the phone end drawer and the phone back rules; resizing across the tablet line
// switches the frame at once. AppShell::of gives any view inside the page its scaffold.
class AppShell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppShell)

public:
    static constexpr int tabletTopBarHeight = 68;
    static constexpr int phoneTopBarHeight = 56;
    static constexpr int drawerOpenMs = 160;
    static constexpr int drawerCloseMs = 140;

    // location is the page's own router location; pushed when it was opened over another page.
    AppShell(ProviderContainer &container, const QString &location, bool pushed,
             AppShellOptions options, QWidget *parent = nullptr);
    ~AppShell() override;

    // The nearest scaffold around the widget, or null.
    [[nodiscard]] static AppShell *of(QWidget *widget);

    [[nodiscard]] const AppShellFrame &frame() const { return m_frame; }
    [[nodiscard]] const AppShellOptions &options() const { return m_options; }
    void setBackBlocked(bool blocked);

    // The end drawer (phones): start opening or closing; both return at once.
    void openEndDrawer();
    void closeEndDrawer();
    // 0 closed … 1 open.
    [[nodiscard]] double drawerValue() const;

    // The phone back rules; true when the press was handled here.
    bool handlePhoneBack();
    // The page's own back step, when it has one to take.
    bool handlePageBack();

    [[nodiscard]] QWidget *topBar() const { return m_topBar; }
    [[nodiscard]] QWidget *leadingButton() const { return m_leading; }
    [[nodiscard]] MobilePrimaryNavigation *phoneBar() const { return m_phoneBar; }
    [[nodiscard]] ActiveBranchSelector *branchSelector() const { return m_branchSelector; }
    [[nodiscard]] TabletWorkspaceFrame *workspaceFrame() const { return m_workspaceFrame; }
    [[nodiscard]] QWidget *accountAction() const { return m_accountAction; }
    [[nodiscard]] QWidget *drawerPanel() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void buildTopBar();
    // On phones the page's title keeps its whole width while the row allows it. What gives way
    // first is the sync chip's word (its count stays), then the labels of the actions.
    void fitPhoneTitle();
    void placeOverlays();
    void leadingPressed();

    ProviderContainer &m_container;
    QString m_location;
    bool m_pushed;
    AppShellOptions m_options;
    AppShellFrame m_frame;
    std::optional<bool> m_builtTablet;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_topBar = nullptr;
    QHBoxLayout *m_topRow = nullptr;
    QWidget *m_bodyHost = nullptr;
    QWidget *m_bottomHost = nullptr;
    QPointer<QWidget> m_leading;
    QPointer<MobilePrimaryNavigation> m_phoneBar;
    QPointer<ActiveBranchSelector> m_branchSelector;
    QPointer<TabletWorkspaceFrame> m_workspaceFrame;
    QPointer<QWidget> m_accountAction;
    QPointer<SyncStatusIndicator> m_syncChip;
    QWidget *m_drawer = nullptr;
    QVariantAnimation *m_drawerAnimation = nullptr;
};
