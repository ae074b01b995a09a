/*
 * Turns the router's stack changes into widgets held by two nested page stacks: the root stack
 * fills this view, and a second one sits inside the shell frame. While the inner stack exists it
 * takes pushes, and pops as long as it holds more than one page; other changes, and the first
 * showing, rebuild the page from the location.
 */
#include "ui/core/navigation/router/app_router_view.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_not_found_page.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/router/route_stack.h"

#include <QVBoxLayout>

AppRouterView::AppRouterView(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_router(container.read(routerProvider))
    , m_pages(container.read(routePageRegistryProvider))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new RouteStack(this);
    layout->addWidget(m_root);
    // Set before the first page is built below, so a page factory that reads the key already finds
    // this view.
    container.read(rootNavigatorKeyProvider)->context = this;
    connect(m_router.get(), &AppRouter::stackChanged, this, &AppRouterView::showChange);
    // The signal reports only later changes, so the location the router already holds is shown by
    // hand.
    showLocation(m_router->location());
}

QWidget *AppRouterView::buildPage(const QString &location, bool inShell, bool pushed,
                                  QWidget *parent) const
{
    // find() also matches bare names, so the slash is tested first: "/homePage" finds its route,
    // "HomePage" gets the not-found page.
    const AppRoute *route =
        location.startsWith(QLatin1Char('/')) ? AppRoutes::find(location) : nullptr;
    if (route) {
        if (const RoutePageFactory factory = m_pages->pageFor(route->path))
            return factory(RoutePageContext{m_container, location, inShell, pushed}, parent);
    }
    return new RouteNotFoundPage(location, parent);
}

void AppRouterView::showChange(RouteChange change)
{
    const QString &location = m_router->location();
    if (change == RouteChange::Pop && m_shellPages && m_shellPages->depth() > 1) {
        m_shellPages->popPage();
        m_page = m_shellPages->page();
        return;
    }
    if (change == RouteChange::Push && m_shellPages) {
        m_page = buildPage(location, true, true, m_shellPages);
        m_shellPages->pushPage(m_page, true);
        return;
    }
    showLocation(location);
}

void AppRouterView::showLocation(const QString &location)
{
    const AppRoute *route =
        location.startsWith(QLatin1Char('/')) ? AppRoutes::find(location) : nullptr;
    if (!route || !route->inShell) {
        m_page = buildPage(location, false, false, m_root);
        m_root->setPage(m_page, true);
        // The old shell lives on until its deferred deletion, so the pointer would not be null
        // yet. Clearing it makes the next shell route build a new frame.
        m_shellPages = nullptr;
        return;
    }
    if (!m_shellPages) {
        // Created without a parent: the shell places it in its layout, or setPage() below adopts
        // it when no shell is registered.
        auto *pages = new RouteStack;
        const ShellFactory &shell = m_pages->shell();
        QWidget *frame = shell ? shell(m_container, pages, m_root) : pages;
        m_shellPages = pages;
        m_root->setPage(frame, true);
    }
    // Shell pages change without a transition.
    m_page = buildPage(location, true, false, m_shellPages);
    m_shellPages->setPage(m_page, false);
}
