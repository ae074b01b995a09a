#pragma once

#include "application/core/providers/provider_container.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// What a page is built with.
struct RoutePageContext
{
    ProviderContainer &container;
    QString location;
    // Built inside the navigation shell: a page with a shell form draws the shell's top bar.
    bool inShell = false;
    // Pushed over another page: popping it returns there.
    bool pushed = false;
};

// Builds the page of one route, parented to `parent`.
using RoutePageFactory = std::function<QWidget *(const RoutePageContext &context, QWidget *parent)>;
// Builds the navigation shell around `pageArea`, the shell's own page stack, which the shell
// must place in its layout.
using ShellFactory =
    std::function<QWidget *(ProviderContainer &container, QWidget *pageArea, QWidget *parent)>;

// The pages of the routes, by path, and the shell that frames the shell routes. A route without
// a page shows the router's not-found page.
class RoutePageRegistry final
{
public:
    void add(const QString &path, RoutePageFactory factory);
    // None when start-up gave the route no page.
    [[nodiscard]] RoutePageFactory pageFor(const QString &path) const;
    void setShell(ShellFactory shell);
    // None until the shell is registered: the pages then fill the window alone.
    [[nodiscard]] const ShellFactory &shell() const { return m_shell; }

private:
    QHash<QString, RoutePageFactory> m_pages;
    ShellFactory m_shell;
};

// Filled by the application's start-up, the one place that knows every page: the router
// includes no page.
extern const Provider<std::shared_ptr<RoutePageRegistry>> routePageRegistryProvider;
