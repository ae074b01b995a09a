/*
 * Keeps page factories by path: adding a path again replaces its factory, and an unknown path
 * yields an empty function.
 */
#include "ui/core/navigation/router/route_page_registry.h"

void RoutePageRegistry::add(const QString &path, RoutePageFactory factory)
{
    m_pages.insert(path, std::move(factory));
}

RoutePageFactory RoutePageRegistry::pageFor(const QString &path) const
{
    return m_pages.value(path);
}

void RoutePageRegistry::setShell(ShellFactory shell)
{
    m_shell = std::move(shell);
}
