/*
 * Builds the retail face's clear-cart action and the phone face's overflow menu, and carries out
 * what is picked in them. The action listens to the cart provider and rewires its press handler on
 * a change, while the menu works out its entries from the providers when it opens and again when
 * one is picked. Both reach the same confirmation before the cart is emptied, so the widgets hold
 * no copy of the cart.
 */
#include "ui/pos/pos_page_actions.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_extra_icons.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/sale/cart_notifier.h"
#include "application/pos/pos_catalog_providers.h"
#include "ui/pos/pos_cart_actions.h"
#include "ui/pos/pos_cart_side.h"
#include "ui/pos/pos_catalog_view.h"
#include "ui/pos/pos_menu_row.h"
#include "application/products/product_providers.h"
#include "application/settings/feature_flags.h"

#include <QHBoxLayout>
#include <QMenu>

namespace {

QColor errorColor()
{
    return toColor(AppTheme::current().colors.error);
}

bool cartEmpty(ProviderContainer &container)
{
    return container.read(cartProvider)->state().isEmpty();
}

} // namespace

void confirmClearCart(QWidget *context, ProviderContainer &container)
{
    // The answer comes back through a callback, so it captures a pointer by value; the container
    // has to live until the question is answered.
    ProviderContainer *owner = &container;
    bdConfirm(context, QStringLiteral("Semua item akan dihapus dari keranjang."),
              QStringLiteral("Bersihkan keranjang?"), [owner](bool confirmed) {
                  // The cart is looked up after the answer, so items added while the question was
                  // open are cleared too.
                  if (confirmed)
                      owner->read(cartProvider)->clear();
              });
}

ClearCartAction::ClearCartAction(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_action = new BdTopBarAction(BdIcons::icon(BdIcon::RemoveShoppingCart),
                                  QStringLiteral("Bersihkan"), this);
    m_action->setObjectName(QStringLiteral("clearCartAction"));
    m_action->setToolTip(QStringLiteral("Bersihkan keranjang"));
    m_action->setColor(errorColor());
    layout->addWidget(m_action);
    // The listener ignores the value it is handed and lets refresh() read the cart state again.
    container.listen<std::shared_ptr<CartNotifier>>(
        cartProvider, this, [this](const std::shared_ptr<CartNotifier> &) { refresh(); });
    // Sets the handler for the cart as it stands now, without relying on a first notification.
    refresh();
}

// The press handler doubles as the enabled state: an empty function for an empty cart, the
// confirmation for a filled one.
void ClearCartAction::refresh()
{
    if (cartEmpty(m_container))
        m_action->setOnPressed({});
    else
        m_action->setOnPressed([this] { confirmClearCart(this, m_container); });
}

PosOverflowMenu::PosOverflowMenu(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("posOverflowMenu"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new BdIconButton(BdIcons::icon(BdExtraIcons::moreVert), this);
    m_button->setToolTip(QStringLiteral("Menu lainnya"));
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] { open(); });
}

// Each call is a snapshot of the providers, in display order, and changes nothing.
QList<PosMenuEntry> PosOverflowMenu::entries() const
{
    const CartState &cart = m_container.read(cartProvider)->state();
    const bool empty = cart.isEmpty();
    QList<PosMenuEntry> out;
    // With the feature off the entry is left out rather than disabled, so select(PosMenu::Table)
    // finds nothing and returns.
    if (m_container.read(featureEnabledProvider(QStringLiteral("feature_tables_enabled")))) {
        const QString table = cart.diningTableName.value_or(QString());
        // The label needs both an id and a name: an id with the name "A3" gives "Meja: A3", while
        // an id with no name still reads "Pilih meja".
        out << PosMenuEntry{.value = PosMenu::Table,
                            .icon = BdIcon::TableRestaurant,
                            .text = cart.diningTableId && !table.isEmpty()
                                        ? QStringLiteral("Meja: ") + table
                                        : QStringLiteral("Pilih meja")};
    }
    out << PosMenuEntry{.value = PosMenu::Hold,
                        .icon = BdIcon::Bookmark,
                        .text = QStringLiteral("Simpan"),
                        .enabled = !empty};
    // Stock figures count as available until their first read says otherwise.
    const auto &available = m_container.read(stockFilterAvailableProvider)->state();
    // The switch and the colour follow the effective value; select() flips the separate wish in
    // posStockOnlyProvider.
    const bool stockOnly = m_container.read(posStockOnlyEffectiveProvider);
    out << PosMenuEntry{
        .value = PosMenu::StockOnly,
        .icon = BdIcon::Inventory,
        .text = QStringLiteral("Stok tersedia"),
        .enabled = !available.hasValue() || available.value(),
        .color = stockOnly ? std::optional<QColor>(toColor(AppTheme::current().colors.primary))
                           : std::nullopt,
        .switchOn = stockOnly};
    out << PosMenuEntry{.value = PosMenu::Clear,
                        .icon = BdIcon::RemoveShoppingCart,
                        .text = QStringLiteral("Bersihkan"),
                        .enabled = !empty,
                        .color = errorColor()};
    return out;
}

void PosOverflowMenu::select(PosMenu value)
{
    // Checks a fresh list, because the state may have moved on since the menu was drawn: Hold
    // picked after the cart became empty is dropped here.
    const QList<PosMenuEntry> shown = entries();
    const auto entry = std::find_if(shown.begin(), shown.end(),
                                    [value](const PosMenuEntry &e) { return e.value == value; });
    if (entry == shown.end() || !entry->enabled)
        return;
    switch (value) {
    case PosMenu::Table:
        pickDiningTable(this, m_container);
        break;
    case PosMenu::Hold:
        (void)m_container.read(posCartActionsProvider).hold(this);
        break;
    case PosMenu::StockOnly: {
        const auto wish = m_container.read(posStockOnlyProvider);
        wish->set(!wish->state());
        break;
    }
    case PosMenu::Clear:
        confirmClearCart(this, m_container);
        break;
    }
}

void PosOverflowMenu::open()
{
    // A second open replaces the first menu, which deletes itself on close; the QPointer then
    // turns null by itself.
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("posOverflowPopup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    for (const PosMenuEntry &entry : entries()) {
        if (entry.value == PosMenu::StockOnly)
            menu->addSeparator();
        // Copied because the entry belongs to a temporary list that is gone after the loop, while
        // the callback runs on a later click.
        const PosMenu value = entry.value;
        const QPointer<PosOverflowMenu> self(this);
        (void)addPosMenuRow(
            menu, {entry.icon, entry.text, entry.enabled, entry.color, entry.switchOn},
            [self, value] {
                if (self)
                    self->select(value);
            });
    }
    // Below the button, its right edge on the button's: the button sits at the window's edge.
    const QPoint corner = m_button->mapToGlobal(QPoint(m_button->width(), m_button->height()));
    // The rows must be in place before this, as sizeHint() depends on them. A corner at x = 1200
    // and a menu 220 wide put its left edge at 980.
    menu->popup(QPoint(corner.x() - menu->sizeHint().width(), corner.y()));
}
