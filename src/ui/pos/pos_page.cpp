/*
 * Builds the till's page and swaps its whole face when the conditions change. One of four faces is
 * shown: a branch choice, the retail view, a split catalogue with a cart column, or a phone
 * catalogue with a bottom bar. Provider listeners and resizes lead to build(), which retires the
 * old shell and makes a new one, while the add flow and the listeners made in the constructor live
 * as long as the page. Product taps go from the grid to the add flow, which answers with a
 * snackbar message or the variant sheet.
 */
#include "ui/pos/pos_page.h"

#include "foundation/models/staff_role.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/sync/mirror_providers.h"
#include "application/branches/branch_price_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_text_label.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/sale/cart_notifier.h"
#include "ui/checkout/checkout_actions.h"
#include "ui/transactions/saved_orders_sheet.h"
#include "ui/core/navigation/branch_page_title.h"
#include "ui/core/navigation/active_branch_selector.h"
#include "application/pos/pos_add_flow.h"
#include "ui/loyalty/loyalty_recovery_card.h"
#include "application/pos/pos_catalog_providers.h"
#include "domain/pos/pos_layout.h"
#include "ui/pos/pos_cart_side.h"
#include "ui/pos/pos_catalog_view.h"
#include "ui/pos/pos_page_actions.h"
#include "ui/pos/pos_variant_sheet.h"
#include "ui/pos/retail_pos_view.h"
#include "application/products/product_providers.h"
#include "application/settings/settings_providers.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// In pro every order, stock movement and price belongs to one concrete branch.
QWidget *branchRequired(ProviderContainer &container)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("posBranchRequired"));
    auto *centre = new QVBoxLayout(body);
    auto *block = new QWidget;
    block->setMaximumWidth(460);
    auto *column = new QVBoxLayout(block);
    auto *empty = new BdEmptyState(BdIcons::icon(BdIcon::Storefront),
                                   QStringLiteral("Pilih cabang sebelum mulai transaksi"));
    empty->setMessage(QStringLiteral(
        "Setiap order, stok, dan harga harus tercatat pada satu cabang yang jelas."));
    column->addWidget(empty);
    ActiveBranchSelector::Options options;
    options.requireConcrete = true;
    options.compact = false;
    options.maxWidth = 240;
    column->addWidget(new ActiveBranchSelector(container, options), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    centre->addWidget(block, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    return body;
}

// Gives the widget the theme's surface colour. The style rule selects by object name, which keeps
// the colour off the children, so the name must be set before this call.
QWidget *surface(QWidget *content)
{
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(
        QStringLiteral("#%1 { background: %2; }")
            .arg(content->objectName(), toColor(AppTheme::current().colors.surface).name()));
    return content;
}

} // namespace

PosPage::PosPage(ProviderContainer &container, const QString &location, bool pushed,
                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_location(location)
    , m_pushed(pushed)
{
    setObjectName(QStringLiteral("posPage"));
    // Becomes null once the page is destroyed, so a callback that arrives late does nothing.
    QPointer<PosPage> self(this);
    m_flow = new PosAddFlow(container,
                            {.refused =
                                 [self](const QString &message) {
                                     if (self)
                                         BdSnackbar::error(self, message);
                                 },
                             .openVariants =
                                 [self](const PosVariantChoice &choice) {
                                     if (self)
                                         openPosVariantSheet(self, self->m_container, *self->m_flow,
                                                             choice);
                                 }},
                            this);
    // Kept loaded while the page is open: the add flow reads them, and watching the stock mirror
    // starts its check.
    auto keep = [](const auto &) {};
    m_listeners << container.listen<std::shared_ptr<FutureNotifier<RestaurantSettings>>>(
        cachedRestaurantSettingsProvider, this, keep);
    m_listeners
        << container.listen<std::shared_ptr<FutureNotifier<QHash<QString, BranchItemPrice>>>>(
               cachedBranchPricesProvider, this, keep);
    m_listeners << container.listen<std::shared_ptr<FutureNotifier<bool>>>(stockMirrorReadyProvider,
                                                                           this, keep);
    // Rebuilds on each change of the flag; build() itself decides whether the window has room for
    // the retail face.
    m_listeners << container.listen<std::shared_ptr<ValueNotifier<bool>>>(
        posRetailModeProvider, this, [self](const auto &) {
            if (self)
                self->build();
        });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must follow the creation of the layout, because build() adds the shell to it.
    build();
    // A pro till without a concrete branch shows the branch choice instead of the catalogue.
    auto refaced = [self](const auto &) {
        if (self && self->m_builtBranchRequired != self->needsBranch())
            self->build();
    };
    m_listeners << container.listen<AppMode>(appModeProvider, this, refaced);
    m_listeners << container.listen<std::optional<QString>>(operationalBranchProvider, this,
                                                            refaced);
    // Every opening starts with no search and every category.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_container.read(productSearchProvider)->set(QString());
        self->m_container.read(productCategoryFilterProvider)->set(std::nullopt);
    });
}

PosPage::~PosPage()
{
    // Retired shells have no parent, so destroying the page would not take them along. Their
    // search fields call back through a plain pointer to the page, so they must go before it does.
    // Shells whose deferred deletion has already run read as null here, which delete accepts. The
    // current shell is still a child and is destroyed with the page.
    for (const QPointer<AppShell> &retired : std::as_const(m_retiredShells))
        delete retired.data();
    for (const int id : std::as_const(m_listeners))
        m_container.removeListener(id);
}

bool PosPage::needsBranch() const
{
    return m_container.read(appModeProvider) == AppMode::Pro
           && !m_container.read(operationalBranchProvider).has_value();
}

bool PosPage::usesSplitLayout() const
{
    // Measures the top-level window, not the page. Until the page has a parent, that window is the
    // page itself, so the answer at construction can differ from the later one; resizeEvent
    // catches the change.
    return PosLayout::usesSplitPosLayoutForSize(window()->size());
}

// Empties both the field and the provider that filters the catalogue. The branch choice and the
// retail face have no search field, hence the check.
void PosPage::clearSearch()
{
    if (m_search)
        m_search->setText(QString());
    m_container.read(productSearchProvider)->set(QString());
}

void PosPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds when the window crosses the limit between the split and phone layouts; other
    // resizes keep the face with its widgets. The branch choice looks the same in both layouts, so
    // it is left alone.
    if (!m_builtBranchRequired && m_builtSplit != usesSplitLayout())
        build();
}

namespace {

// Switches between the retail face and the catalogue.
BdTopBarAction *retailToggle(ProviderContainer &container, bool retail)
{
    // The icon and label show the mode a press leads to, not the current one: the retail face
    // offers "Mode Grid".
    auto *action =
        new BdTopBarAction(BdIcons::icon(retail ? BdIcon::Dashboard : BdIcon::PointOfSale),
                           retail ? QStringLiteral("Mode Grid") : QStringLiteral("Mode Retail"));
    action->setObjectName(QStringLiteral("posRetailToggle"));
    action->setToolTip(retail ? QStringLiteral("Beralih ke tampilan grid")
                              : QStringLiteral("Beralih ke Mode Retail (kasir desktop)"));
    // Reads the flag at the time of the press. Setting it reaches the page's listener, which calls
    // build() and retires the shell that holds this very button, so the button must survive until
    // its handler has returned. The container is captured by reference and has to outlive the
    // button.
    action->setOnPressed([&container] {
        const auto mode = container.read(posRetailModeProvider);
        mode->set(!mode->state());
    });
    return action;
}

} // namespace

// Replaces the current face with the one that fits the window, the retail flag and the branch. It
// can be called again at any time; whatever must outlast a face belongs in the constructor.
void PosPage::build()
{
    const bool split = usesSplitLayout();
    // The retail face needs the room of the split layout (its payment panel alone is 360 wide);
    // a phone gets its own catalogue face. The flag keeps its value for a wider window.
    const bool retail = split && m_container.read(posRetailModeProvider)->state();
    // Records what this face is built for; resizeEvent and the branch listener compare against it
    // to decide on a rebuild. The missing branch wins over retail: a split window with the flag on
    // but no branch in pro mode gives m_builtRetail = false and shows the branch choice.
    m_builtSplit = split;
    m_builtBranchRequired = needsBranch();
    m_builtRetail = retail && !m_builtBranchRequired;
    if (m_shell) {
        layout()->removeWidget(m_shell);
        m_shell->hide();
        m_shell->setParent(nullptr);
        // Later: the old face may be the sender of the change that rebuilds it.
        m_shell->deleteLater();
        // Drops the entries whose shells are already deleted, so the list does not grow with each
        // rebuild.
        m_retiredShells.removeAll(nullptr);
        m_retiredShells << m_shell;
    }
    // These pointed into the retired shell. Faces that lack one of these widgets leave its pointer
    // null.
    m_grid = nullptr;
    m_search = nullptr;
    m_bottomBar = nullptr;
    m_retail = nullptr;
    AppShellOptions options;
    options.title = QStringLiteral("Kasir");
    options.backRoute = m_container.read(currentStaffRoleProvider) == StaffRole::Kasir
                            ? QStringLiteral("/operationsPage")
                            : QStringLiteral("/homePage");
    if (m_builtBranchRequired || *m_builtRetail) {
        if (m_builtBranchRequired) {
            options.body = branchRequired(m_container);
        } else {
            // The scaffold's own back rule applies to the retail face.
            options.title = QStringLiteral("Kasir (POS) — Retail");
            options.backRoute.reset();
            m_retail = new RetailPosView(m_container);
            options.body = m_retail;
            options.actions = {createSavedOrdersAction(m_container),
                               new HoldCartAction(m_container), new ClearCartAction(m_container),
                               retailToggle(m_container, true)};
        }
        m_shell = new AppShell(m_container, m_location, m_pushed, std::move(options), this);
        layout()->addWidget(m_shell);
        return;
    }
    auto *body = new QWidget;
    if (split) {
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(catalogueColumn(true), 1);
        row->addWidget(bdRule(Qt::Vertical));
        row->addWidget(cartColumn());
    } else {
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(catalogueColumn(false), 1);
        m_bottomBar = new PosBottomBar(m_container);
        column->addWidget(m_bottomBar);
        // Each phone face makes its own bar, so the listener is given the bar and not the page,
        // and a call for a bar that is gone does nothing. The bar shows while the cart has lines.
        QPointer<PosBottomBar> bar(m_bottomBar);
        auto showBar = [bar](const std::shared_ptr<CartNotifier> &cart) {
            if (bar)
                bar->setVisible(!cart->state().isEmpty());
        };
        m_container.listen<std::shared_ptr<CartNotifier>>(cartProvider, m_bottomBar, showBar, true);
    }
    options.body = body;
    if (split) {
        options.actions = {createSavedOrdersAction(m_container), retailToggle(m_container, false)};
    } else {
        // The branch can be changed from the phone till too, but only to a concrete branch.
        options.titleView = new BranchPageTitle(m_container, options.title, true);
        options.toolbarHeight = AppShell::tabletTopBarHeight;
        options.actions = {createMobileSavedOrdersAction(m_container),
                           new PosOverflowMenu(m_container)};
    }
    m_shell = new AppShell(m_container, m_location, m_pushed, std::move(options), this);
    layout()->addWidget(m_shell);
}

// Builds the catalogue side for both layouts and sets m_search and m_grid. The split face has the
// stock switch beside the search and leaves the order context bar to cartColumn(); the phone face
// puts that bar here, above the search.
QWidget *PosPage::catalogueColumn(bool split)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Hidden, margins and all, while no loyalty request needs the cashier.
    auto *recovery = new LoyaltyRecoveryCard(m_container);
    recovery->setContentsMargins(12, 8, 12, 0);
    layout->addWidget(recovery);
    if (!split) {
        layout->addWidget(new PosOrderContextBar(m_container));
        layout->addWidget(bdRule(Qt::Horizontal));
    }
    auto *top = new QWidget;
    top->setObjectName(QStringLiteral("posSearchArea"));
    surface(top);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 8, 0, split ? 0 : 4);
    topLayout->setSpacing(4);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 0);
    m_search = new BdTextField;
    m_search->setObjectName(QStringLiteral("posSearch"));
    m_search->setHint(QStringLiteral("Cari produk atau SKU"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    // Takes the search over from the provider, so it survives a rebuild: with "kopi" typed,
    // widening the window into the split layout gives a new field that again reads "kopi", with
    // its clear button visible. It is filled before the change handler is set, so this does not
    // write back to the provider.
    m_search->setText(m_container.read(productSearchProvider)->state());
    auto *clear = new BdIconButton(BdIcons::icon(BdIcon::Close));
    clear->setObjectName(QStringLiteral("posSearchClear"));
    clear->setToolTip(QStringLiteral("Hapus pencarian"));
    clear->setVisible(!m_search->text().isEmpty());
    connect(clear, &QAbstractButton::clicked, this, [this] { clearSearch(); });
    m_search->setSuffix(clear);
    QPointer<BdIconButton> clearButton(clear);
    m_search->setOnChanged([this, clearButton](const QString &text) {
        if (clearButton)
            clearButton->setVisible(!text.isEmpty());
        m_container.read(productSearchProvider)->set(text);
    });
    // Follows changes of the search that do not come from typing, such as the reset after opening,
    // so the clear button matches the provider's text.
    m_container.listen<std::shared_ptr<ValueNotifier<QString>>>(
        productSearchProvider, m_search, [clearButton](const auto &search) {
            if (clearButton)
                clearButton->setVisible(!search->state().isEmpty());
        });
    searchRow->addWidget(m_search, 1);
    if (split)
        searchRow->addWidget(new PosStockOnlyAction(m_container));
    topLayout->addLayout(searchRow);
    topLayout->addWidget(new PosCategoryBar(m_container, split));
    layout->addWidget(top);
    layout->addWidget(bdRule(Qt::Horizontal));
    QPointer<PosPage> self(this);
    // Both callbacks go through the guarded page pointer. The add flow is shared by every face
    // built, and it reports back through the handlers given to it in the constructor, so the
    // result of the call is not needed here.
    m_grid = new PosProductGrid(
        m_container,
        [self](const ProductListItem &row) {
            if (self)
                (void)self->m_flow->onTapProduct(row);
        },
        [self] {
            if (self)
                self->clearSearch();
        });
    layout->addWidget(m_grid, 1);
    return column;
}

QWidget *PosPage::cartColumn()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("posCartColumn"));
    surface(column);
    // The cart keeps a fixed width, and the catalogue beside it takes the rest of the row through
    // its stretch of 1.
    column->setFixedWidth(BreakpointX::isExpanded(window()->size()) ? 380 : 320);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PosCartHeader(m_container));
    layout->addWidget(bdRule(Qt::Horizontal));
    layout->addWidget(new PosOrderContextBar(m_container));
    layout->addWidget(bdRule(Qt::Horizontal));
    // The panel takes the height left below the header and the context bar.
    layout->addWidget(new PosCartPanel(m_container), 1);
    return column;
}
