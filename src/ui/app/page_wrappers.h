#pragma once

#include <QList>

#include <functional>

class ProviderContainer;
class QObject;
class QWidget;

// An app-wide coordinator that sits around every routed page: made once with the application,
// parented to it, and showing its dialogs over the root navigator.
using PageWrapperFactory = std::function<QObject *(ProviderContainer &container, QWidget *app)>;

// The coordinators, outermost first. The kit's theme and toaster need no object of their own
// here: AppThemeHost applies the theme application-wide and BdSnackbar shows over any window.
[[nodiscard]] QList<PageWrapperFactory> appPageWrappers();
