#pragma once

#include <QWidget>

class BdMenuView;
class ProviderContainer;

// The cashier's short list of the manage or settings workspace as a page body: one titled
// section, each entry opening its page.
class CashierWorkspaceMenu final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CashierWorkspaceMenu)

public:
    CashierWorkspaceMenu(ProviderContainer &container, bool settings, QWidget *parent = nullptr);

    [[nodiscard]] BdMenuView *menu() const { return m_menu; }

private:
    BdMenuView *m_menu = nullptr;
};
