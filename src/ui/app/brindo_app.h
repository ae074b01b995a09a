#pragma once

#include <QWidget>

class AppRouterView;
class AppThemeHost;
class ProviderContainer;

// The running application: the router's pages in the theme and language the user chose, with
// the push lifecycle and the app-wide coordinators alive as long as it is.
class BrindoApp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrindoApp)

public:
    explicit BrindoApp(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] AppRouterView *routerView() const { return m_routerView; }

private:
    void applyLanguage(const std::optional<QString> &languageCode);

    AppThemeHost *m_themeHost = nullptr;
    AppRouterView *m_routerView = nullptr;
};
