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
#include "application/products/product_providers.h"
#include "application/settings/feature_flags.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

namespace {

QColor errorColor()
{
    return toColor(AppTheme::current().colors.error);
}

bool cartEmpty(ProviderContainer &container)
{
    return container.read(cartProvider)->state().isEmpty();
}

// One 48-high menu row: a 20-px icon, a 12-px gap, the text and, for the stock filter, its
// switch, which takes no touches of its own.
class PosMenuRow final : public QWidget
{
public:
    PosMenuRow(const PosMenuEntry &entry, std::function<void()> onTap)
        : m_entry(entry)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("posMenuRow"));
        setFixedHeight(48);
        setMinimumWidth(220);
        setEnabled(entry.enabled);
        setAccessibleName(entry.text);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_hovered && m_entry.enabled)
            painter.fillRect(rect(), toColor(theme.colors.surfaceContainerHighest));
        QColor color = m_entry.color.value_or(toColor(theme.colors.onSurface));
        if (!m_entry.enabled)
            color.setAlphaF(0.38);
        BdIcons::paint(painter, QRectF(16, (height() - 20) / 2.0, 20, 20), m_entry.icon, color);
        painter.setFont(theme.text.style(AppTextRole::BodyLarge).font());
        painter.setPen(color);
        const int switchRoom = m_entry.switchOn ? 40 + 12 : 0;
        const QRect textBox(16 + 20 + 12, 0, width() - 48 - 16 - switchRoom, height());
        painter.drawText(
            textBox, Qt::AlignVCenter | Qt::AlignLeft,
            painter.fontMetrics().elidedText(m_entry.text, Qt::ElideRight, textBox.width()));
        if (m_entry.switchOn)
            paintPosSwitch(painter, QRectF(width() - 16 - 40, height() / 2.0 - 11, 40, 22),
                           *m_entry.switchOn, m_entry.enabled);
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hovered = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && m_entry.enabled && m_onTap)
            m_onTap();
    }

private:
    PosMenuEntry m_entry;
    std::function<void()> m_onTap;
    bool m_hovered = false;
};

} // namespace

void confirmClearCart(QWidget *context, ProviderContainer &container)
{
    ProviderContainer *owner = &container;
    bdConfirm(context, QStringLiteral("Semua item akan dihapus dari keranjang."),
              QStringLiteral("Bersihkan keranjang?"), [owner](bool confirmed) {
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
    container.listen<std::shared_ptr<CartNotifier>>(
        cartProvider, this, [this](const std::shared_ptr<CartNotifier> &) { refresh(); });
    refresh();
}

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

QList<PosMenuEntry> PosOverflowMenu::entries() const
{
    const CartState &cart = m_container.read(cartProvider)->state();
    const bool empty = cart.isEmpty();
    QList<PosMenuEntry> out;
    if (m_container.read(featureEnabledProvider(QStringLiteral("feature_tables_enabled")))) {
        const QString table = cart.diningTableName.value_or(QString());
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
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("posOverflowPopup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    for (const PosMenuEntry &entry : entries()) {
        if (entry.value == PosMenu::StockOnly)
            menu->addSeparator();
        auto *action = new QWidgetAction(menu);
        const PosMenu value = entry.value;
        const QPointer<PosOverflowMenu> self(this);
        action->setDefaultWidget(new PosMenuRow(entry, [self, menu, value] {
            menu->close();
            if (self)
                self->select(value);
        }));
        action->setEnabled(entry.enabled);
        menu->addAction(action);
    }
    // Below the button, its right edge on the button's: the button sits at the window's edge.
    const QPoint corner = m_button->mapToGlobal(QPoint(m_button->width(), m_button->height()));
    menu->popup(QPoint(corner.x() - menu->sizeHint().width(), corner.y()));
}
