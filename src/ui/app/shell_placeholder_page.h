#pragma once

#include <QString>

class QWidget;
struct RoutePageContext;

// The title a shell route's page goes by until it is built: its menu or sidebar label, else its
// route name.
[[nodiscard]] QString shellPageTitle(const QString &path);
// A shell route without a page of its own: its title in the page scaffold.
[[nodiscard]] QWidget *shellPlaceholderPage(const RoutePageContext &context, QWidget *parent);
