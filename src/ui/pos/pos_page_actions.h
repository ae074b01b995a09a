#pragma once

#include "ui/core/widgets/bd_icons.h"

#include <QColor>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class BdIconButton;
class BdTopBarAction;
class ProviderContainer;

// Asks before emptying the cart; only a confirmation clears it.
void confirmClearCart(QWidget *context, ProviderContainer &container);

// "Bersihkan" in the retail face's top bar, disabled while the cart is empty.
class ClearCartAction final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClearCartAction)

public:
    explicit ClearCartAction(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BdTopBarAction *action() const { return m_action; }

private:
    void refresh();

    ProviderContainer &m_container;
    BdTopBarAction *m_action = nullptr;
};

// The entries of the phone face's overflow menu, in their order.
enum class PosMenu { Table, Hold, StockOnly, Clear };

struct PosMenuEntry
{
    PosMenu value;
    BdIcon icon;
    QString text;
    bool enabled = true;
    // Icon and text; the theme's on-surface colour when unset.
    std::optional<QColor> color{};
    // The stock-only entry's switch.
    std::optional<bool> switchOn{};
};

// The phone face's "Menu lainnya": table, hold, the stock-only filter and clearing the cart.
class PosOverflowMenu final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosOverflowMenu)

public:
    explicit PosOverflowMenu(ProviderContainer &container, QWidget *parent = nullptr);

    // The entries as they stand now; a divider goes before the stock-only entry.
    [[nodiscard]] QList<PosMenuEntry> entries() const;
    // Runs an entry when it is shown and enabled.
    void select(PosMenu value);
    // Opens the menu below the button; the shown menu while open.
    void open();
    [[nodiscard]] QMenu *shownMenu() const { return m_menu; }
    [[nodiscard]] BdIconButton *button() const { return m_button; }

private:
    ProviderContainer &m_container;
    BdIconButton *m_button = nullptr;
    QPointer<QMenu> m_menu;
};
