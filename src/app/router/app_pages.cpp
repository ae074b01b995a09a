#include "app/router/route_page_registry.h"

#include "app/splash_page.h"

void registerAppPages(RoutePageRegistry &registry)
{
    registry.add(QStringLiteral("/"),
                 [](const RoutePageContext &, QWidget *parent) { return new SplashPage(parent); });
    // The pages of the other routes, and the navigation shell (RoutePageRegistry::setShell),
    // register here as they are built.
}
