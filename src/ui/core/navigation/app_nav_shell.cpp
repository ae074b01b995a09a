#include "ui/core/navigation/app_nav_shell.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_stack.h"
#include "ui/core/navigation/app_rail.h"
#include "ui/core/navigation/app_shell.h"
#include "application/common/shell_language.h"
#include "ui/core/navigation/shell_services.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/pro/pro_default_data_bootstrap_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/sync/sync_status_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_back_request.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "application/sale/cart_notifier.h"
#include "application/operations/operations_counter_sources.h"
#include "application/self_order/self_order_realtime_provider.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>

ExitGuard::ExitGuard(ProviderContainer &container, QWidget *context)
    : QObject(context)
    , m_container(container)
    , m_context(context)
{}

bool ExitGuard::holdsBack() const
{
    if (m_promptOpen)
        return true;
    const AuthSessionState &session = m_container.read(authControllerProvider)->state();
    return session.loading && session.user;
}

bool ExitGuard::handle()
{
    if (holdsBack())
        return true;
    AppRouter &router = *m_container.read(routerProvider);
    if (router.canPop())
        return false;
    if (router.location() != QLatin1String("/homePage")) {
        router.go(QStringLiteral("/homePage"));
        return true;
    }
    // At the root a desktop window closes only through its close button and that guard; on a
    // phone-sized window back leaves only when that loses nothing.
    if (!m_context || BreakpointX::isTablet(m_context->window()->size()) || holdsUnfinishedWork())
        return true;
    if (m_container.read(appModeProvider) != AppMode::Lite)
        return false;
    m_promptOpen = true;
    const ExitBackupDialog dialog = m_container.read(exitBackupDialogProvider);
    const std::function<void(QWidget *)> close = m_container.read(closeApplicationProvider);
    QFuture<bool> answer;
    try {
        answer = dialog(m_context);
    } catch (...) {
        m_promptOpen = false;
        throw;
    }
    thenOn(this, answer, [this, close](const QFuture<bool> &done) {
        m_promptOpen = false;
        try {
            if (done.result() && m_context)
                close(m_context);
        } catch (const std::exception &error) {
            // The prompt is closed either way; the failure is the dialog's to report.
            qWarning("exit backup dialog failed: %s", error.what());
        }
    });
    return true;
}

bool ExitGuard::holdsUnfinishedWork() const
{
    if (!m_container.read(cartProvider)->state().isEmpty())
        return true;
    // A count not known yet counts as unsent.
    const auto unsent = [](const AsyncValue<int> &count) {
        return count.isLoading() || count.hasError() || !count.hasValue() || count.value() > 0;
    };
    return unsent(m_container.read(pendingSyncCountProvider)->state())
           || unsent(m_container.read(deadSyncCountProvider)->state());
}

AppNavShell::AppNavShell(ProviderContainer &container, QWidget *pageArea, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_pageArea(pageArea)
{
    setObjectName(QStringLiteral("appNavShell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new AppRail(container, this);
    row->addWidget(m_rail);
    m_railDivider = new QWidget(this);
    m_railDivider->setFixedWidth(1);
    m_railDivider->setAutoFillBackground(true);
    QPalette line = m_railDivider->palette();
    line.setColor(QPalette::Window, toColor(AppTheme::current().colors.outline));
    m_railDivider->setPalette(line);
    row->addWidget(m_railDivider);
    pageArea->setParent(this);
    row->addWidget(pageArea, 1);
    m_exitGuard = new ExitGuard(container, this);

    keepServicesAlive();
    m_branch = container.read(activeBranchProvider)->state();
    m_listeners << container.listen<std::shared_ptr<ActiveBranchNotifier>>(
        activeBranchProvider, this, [this](const std::shared_ptr<ActiveBranchNotifier> &active) {
            branchChanged(active->state());
        });
    const AsyncValue<int> incoming = container.read(incomingSelfOrderCountSourceProvider)->state();
    if (!incoming.isLoading() && !incoming.hasError() && incoming.hasValue())
        m_incoming = incoming.value();
    m_listeners << container.listen<std::shared_ptr<CountSource>>(
        incomingSelfOrderCountSourceProvider, this, [this](const auto &) { incomingChanged(); });

    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &AppNavShell::handleBack);
    }
    qApp->installEventFilter(this);
    layoutForSize();
}

AppNavShell::~AppNavShell()
{
    for (const int id : std::as_const(m_listeners))
        m_container.removeListener(id);
}

void AppNavShell::keepServicesAlive()
{
    // Watched, not read: each runs again when its own inputs change, for as long as the shell
    // lives, and may be released once it goes.
    m_listeners << m_container.listen<std::shared_ptr<ActiveBranchBootstrap>>(
        activeBranchBootstrapProvider, this, [](const auto &) {});
    // A failed run shows nothing here; the next change of its inputs tries again.
    m_listeners
        << m_container.listen<std::shared_ptr<FutureNotifier<ProDefaultDataBootstrapResult>>>(
               proDefaultDataBootstrapProvider, this, [](const auto &) {});
    m_listeners << m_container.listen<bool>(selfOrderLiveUpdatesProvider, this,
                                            [](const bool &) {});
    // Kept counted, so that back on a phone knows at once whether anything is still unsent.
    m_listeners << m_container.listen<std::shared_ptr<FutureNotifier<int>>>(
        pendingSyncCountProvider, this, [](const auto &) {});
    m_listeners << m_container.listen<std::shared_ptr<FutureNotifier<int>>>(
        deadSyncCountProvider, this, [](const auto &) {});
    // Queues, once at the start of a pro session, the writes a crash or a failed queue write
    // left stored here but out of the outbox.
    m_listeners << m_container.listen<std::shared_ptr<FutureNotifier<int>>>(
        unqueuedWritesRepairProvider, this, [](const auto &) {});
}

void AppNavShell::branchChanged(const std::optional<QString> &next)
{
    const std::optional<QString> previous = m_branch;
    m_branch = next;
    if (!previous || previous == next)
        return;
    const std::shared_ptr<CartNotifier> cart = m_container.read(cartProvider);
    if (cart->state().lines.isEmpty())
        return;
    cart->clear();
    BdSnackbar::info(this, shellText(m_container, QString::fromUtf8(branchChangedMessage)));
}

void AppNavShell::incomingChanged()
{
    const AsyncValue<int> state = m_container.read(incomingSelfOrderCountSourceProvider)->state();
    const bool known = !state.isLoading() && !state.hasError() && state.hasValue();
    const std::optional<int> previous = m_incoming;
    m_incoming = known ? std::optional<int>(state.value()) : std::nullopt;
    if (previous && m_incoming && *m_incoming > *previous)
        m_container.read(alertSoundProvider)();
}

bool AppNavShell::showsRail() const
{
    return BreakpointX::isTablet(window()->size());
}

void AppNavShell::layoutForSize()
{
    const bool tablet = showsRail();
    m_rail->setVisible(tablet);
    m_railDivider->setVisible(tablet);
}

void AppNavShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutForSize();
}

QWidget *AppNavShell::currentPage() const
{
    auto *stack = qobject_cast<RouteStack *>(m_pageArea);
    return stack ? stack->page() : nullptr;
}

void AppNavShell::handleBack()
{
    // While a sign-out loads nothing may close, not even what stands over the pages.
    if (m_exitGuard->holdsBack())
        return;
    // A page, sheet or panel standing over the shell's pages takes the back before any of them.
    if (BdBackRequest::offerAbove(this))
        return;
    QWidget *page = currentPage();
    AppShell *shell = qobject_cast<AppShell *>(page);
    if (!shell && page)
        shell = page->findChild<AppShell *>();
    if (shell && shell->handlePageBack())
        return;
    if (!showsRail() && shell && shell->handlePhoneBack())
        return;
    if (m_exitGuard->handle())
        return;
    AppRouter &router = *m_container.read(routerProvider);
    if (router.canPop())
        router.pop();
    else
        m_container.read(closeApplicationProvider)(this);
}

bool AppNavShell::eventFilter(QObject *watched, QEvent *event)
{
    // A sheet or page that takes Esc or Alt+Left itself gets neither while the guard holds the
    // back: the press does nothing, as the shell's own handling does.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool back = (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
                          || (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (back && widget && widget->window() == window() && m_exitGuard->holdsBack()) {
            event->accept();
            return true;
        }
    }
    // The mouse's Back button anywhere in this window, unless a dialog or pop-up is up.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == window() && !QApplication::activeModalWidget()
            && !QApplication::activePopupWidget() && isVisible()) {
            handleBack();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
