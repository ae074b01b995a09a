#pragma once

#include <QWidget>

class BdRadioGroup;
class ProviderContainer;
struct RoutePageContext;

// The device's theme: system, light or dark. Its texts stay Indonesian in every language.
class ThemeSettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeSettingsPage)

public:
    explicit ThemeSettingsPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdRadioGroup *options() const { return m_options; }

private:
    ProviderContainer &m_container;
    BdRadioGroup *m_options = nullptr;
};
