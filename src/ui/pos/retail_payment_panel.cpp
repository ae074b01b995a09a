/*
 * Builds the payment column of the retail till and the small editor for its discount and extra
 * cost. The panel keeps no copy of the cart: listeners on the cart, the active payment methods and
 * the checkout flag run the refresh methods, which read the providers again and redraw. Both
 * provider refreshes end in refreshAction, which turns the cart total, the typed amount and the
 * chosen method into the change line and the process button's handler. That handler passes cart,
 * amount and method to SaleActions::pay, and a stored sale opens the completed-order page. The
 * refresh methods use the widgets without null checks, so the constructor creates them all first.
 */
#include "ui/pos/retail_payment_panel.h"

#include "ui/app/router/app_router.h"
#include "application/core/providers/future_reads.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_tappable.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_text_label.h"
#include "application/sale/cart_notifier.h"
#include "application/checkout/checkout_busy_provider.h"
#include "application/settings/payment_methods.h"
#include "application/checkout/sale_actions.h"
#include "domain/checkout/checkout_rules.h"
#include "ui/checkout/checkout_actions.h"
#include "ui/checkout/order_completed_page.h"
#include "ui/checkout/order_completed_route.h"
#include "ui/checkout/payment_page.h"
#include "ui/pos/pos_cart_actions.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Chips per row of the method grid. Positions come from index / 2 and index % 2, so the fourth
// method (index 3) lands in row 1, column 1.
constexpr int methodColumns = 2;

// Plain text keeps markup characters in customer, product or method names literal; QLabel would
// otherwise detect and render rich text.
QLabel *text(const QString &value, AppTextRole role, QWidget *parent = nullptr)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    return label;
}

// A label on the left and its value on the right; `big` for the total and the change.
QWidget *keyValue(const QString &key, QLabel **valueOut, bool big = false,
                  QLabel **keyOut = nullptr)
{
    // The row is returned without a parent, and the caller's layout adopts it. valueOut is written
    // unconditionally and must not be null, while keyOut may be. The value label starts empty
    // until a refresh fills it.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    QLabel *left = text(key, big ? AppTextRole::TitleMedium : AppTextRole::BodyMedium, row);
    QLabel *right = text(QString(), big ? AppTextRole::TitleLarge : AppTextRole::BodyMedium, row);
    if (big) {
        QFont font = right->font();
        font.setBold(true);
        right->setFont(font);
    }
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch gives all spare width to the key, which keeps the value against the right edge.
    layout->addWidget(left, 1);
    layout->addWidget(right);
    *valueOut = right;
    if (keyOut)
        *keyOut = left;
    return row;
}

// The kit's dialog frame with its body and actions open to the panel's dialogs.
class PanelDialog final : public BdDialog
{
public:
    using BdDialog::addAction;
    using BdDialog::BdDialog;
    using BdDialog::body;
};

// One payment method: icon and label, filled dark while chosen.
class MethodChip final : public BdTappable
{
public:
    // The chosen state is fixed into the colours and font weight here and has no setter, so a
    // change of choice needs new chips. refreshMethods builds them again each time.
    MethodChip(const SettingPaymentMethod &method, bool selected, QWidget *parent)
        : BdTappable(parent)
    {
        // The object name is also the style sheet's selector below. It limits the border and
        // background to the chip itself, where a bare rule would reach the icon and label inside
        // it.
        setObjectName(QStringLiteral("retailMethod_") + method.name);
        const AppTheme &theme = AppTheme::current();
        const QColor fore = toColor(selected ? theme.colors.surface : theme.colors.onSurface);
        const QColor back = toColor(selected ? theme.colors.onSurface : theme.colors.surface);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(
            QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 4px; }")
                .arg(objectName(), back.name(), toColor(theme.colors.outline).name()));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(6);
        auto *icon = new BdIconLabel(this);
        icon->setIcon(BdIcons::icon(paymentMethodIcon(method.name)));
        icon->setIconSize(18);
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(fore.name()));
        QLabel *label = text(method.label, AppTextRole::LabelLarge, this);
        QFont font = label->font();
        font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        label->setFont(font);
        label->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(fore.name()));
        layout->addWidget(icon);
        layout->addWidget(label, 1);
    }
};

} // namespace

// The subtotal is the one at construction. check() measures against that number even if the cart
// changes while the editor is open.
RetailAdjustEditor::RetailAdjustEditor(bool isDiscount, qint64 subtotal, QWidget *parent)
    : QWidget(parent)
    , m_isDiscount(isDiscount)
    , m_subtotal(subtotal)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_kind = new BdSegmented(this);
    m_kind->setSegments({{QVariant(int(AdjustType::Amount)), QStringLiteral("Rp")},
                         {QVariant(int(AdjustType::Percentage)), QStringLiteral("%")}});
    // Always starts on rupiah, whatever the cart holds.
    m_kind->setValue(int(AdjustType::Amount));
    // The tapped value is written back to the control because check() reads the kind from there.
    // An error shown for the previous kind no longer applies, so it is dropped. The handler uses
    // m_error, which is created further down, and therefore must not run before the constructor is
    // through.
    m_kind->setOnChanged([this](const QVariant &value) {
        m_kind->setValue(value);
        m_error->clear();
        m_error->hide();
    });
    layout->addWidget(m_kind);
    m_value = new BdTextField(this);
    m_value->setObjectName(QStringLiteral("retailAdjustValue"));
    m_value->setLabel(QStringLiteral("Nilai"));
    m_value->setKeyboardType(Qt::ImhDigitsOnly);
    m_value->setAutofocus(true);
    layout->addWidget(m_value);
    m_error = text(QString(), AppTextRole::BodySmall, this);
    m_error->setWordWrap(true);
    AppTheme::setTextTone(m_error, AppTextTone::Error);
    // Hidden means "no error"; errorText() relies on this state as well as on the text.
    m_error->hide();
    layout->addWidget(m_error);
}

QString RetailAdjustEditor::errorText() const
{
    // isHidden() is true only for a widget that was itself hidden, so an error is reported even
    // when the surrounding dialog is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

// Validates the two controls and hands back the raw entry, not a computed amount: 10 on the
// percentage side comes back as {Percentage, 10}. The cart state works out the rupiah from it. A
// refusal shows the rule's message and returns nothing, which editAdjust takes as the sign to keep
// the dialog open.
std::optional<RetailAdjustEditor::Result> RetailAdjustEditor::check()
{
    const auto type = AdjustType(m_kind->value().toInt());
    const qint64 value = Money::parse(m_value->text());
    if (const auto error = CheckoutRules::adjustError(type, value, m_isDiscount, m_subtotal)) {
        m_error->setText(*error);
        m_error->show();
        return std::nullopt;
    }
    return Result{type, value};
}

// Lays out the scrolling content and the fixed bottom bar, then attaches the listeners, then fills
// everything once.
RetailPaymentPanel::RetailPaymentPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("retailPaymentPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#retailPaymentPanel { background: %1; }")
                      .arg(toColor(AppTheme::current().colors.surface).name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("retailPanelContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto *customerRow = new QHBoxLayout;
    customerRow->addWidget(text(QStringLiteral("Pelanggan"), AppTextRole::TitleSmall, content), 1);
    auto *customer = new BdButton(QString(), BdButtonVariant::Text, content);
    customer->setObjectName(QStringLiteral("retailCustomer"));
    customer->setExpand(false);
    // The action is looked up at press time, so the one set at that moment runs, and an unset one
    // makes the press do nothing.
    customer->setOnPressed([this] {
        if (const auto pick = m_container.read(posCartActionsProvider).pickCustomer)
            pick(this);
    });
    m_customerButton = customer;
    customerRow->addWidget(customer);
    column->addLayout(customerRow);
    column->addWidget(bdRule(Qt::Horizontal));

    column->addWidget(keyValue(QStringLiteral("Subtotal"), &m_subtotal));
    // The two adjust lines get a layout of their own, so refreshCart can empty and refill it
    // without disturbing the rows around it.
    m_adjustLayout = new QVBoxLayout;
    m_adjustLayout->setContentsMargins(0, 0, 0, 0);
    m_adjustLayout->setSpacing(0);
    column->addLayout(m_adjustLayout);
    column->addWidget(bdRule(Qt::Horizontal));
    column->addWidget(keyValue(QStringLiteral("Total"), &m_total, true));

    column->addSpacing(8);
    column->addWidget(text(QStringLiteral("Metode pembayaran"), AppTextRole::TitleSmall, content));
    m_methodsHost = new QWidget(content);
    m_methodsLayout = new QVBoxLayout(m_methodsHost);
    m_methodsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_methodsHost);

    column->addSpacing(8);
    m_paid = new BdTextField(content);
    m_paid->setObjectName(QStringLiteral("retailPaid"));
    m_paid->setLabel(QStringLiteral("Nominal bayar"));
    m_paid->setMoney(true);
    auto *exact = new BdButton(QStringLiteral("Uang pas"), BdButtonVariant::Text);
    exact->setObjectName(QStringLiteral("retailExact"));
    exact->setExpand(false);
    exact->setOnPressed([this] { payExact(); });
    m_paid->setSuffix(exact);
    m_paid->setOnChanged([this](const QString &) { refreshAction(); });
    column->addWidget(m_paid);
    m_changeRow = keyValue(QStringLiteral("Kembalian"), &m_changeValue, true, &m_changeLabel);
    column->addWidget(m_changeRow);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // The process button sits outside the scroll area and stays in view however short the window
    // is.
    outer->addWidget(bdRule(Qt::Horizontal));
    auto *bottom = new QWidget(this);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 12, 16, 16);
    m_process = new BdButton(QString(), BdButtonVariant::Primary, bottom);
    m_process->setObjectName(QStringLiteral("retailProcess"));
    m_process->setIcon(BdIcons::icon(BdIcon::Check));
    bottomLayout->addWidget(m_process);
    outer->addWidget(bottom);

    container.listen<std::shared_ptr<CartNotifier>>(
        cartProvider, this, [this](const std::shared_ptr<CartNotifier> &) { refreshCart(); });
    container.listen<std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>>>(
        activePaymentMethodsProvider, this,
        [this](const std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>> &) {
            refreshMethods();
        });
    // The checkout flag goes through refreshCart because the customer button and the adjust lines
    // are locked by it.
    container.listen<std::shared_ptr<ValueNotifier<bool>>>(
        checkoutBusyProvider, this,
        [this](const std::shared_ptr<ValueNotifier<bool>> &) { refreshCart(); });
    // The value labels are still empty here. If the methods are already loaded, the second call
    // also schedules the default choice.
    refreshCart();
    refreshMethods();
}

qint64 RetailPaymentPanel::paid() const
{
    // Parsed from the field at each call and never stored, so the field is the only source of the
    // amount paid.
    return Money::parse(m_paid->text());
}

// Builds one line from the current cart. The line is never updated in place; refreshCart replaces
// it, and its layout becomes the owner's.
QWidget *RetailPaymentPanel::adjustLine(bool isDiscount)
{
    const CartState &cart = m_container.read(cartProvider)->state();
    const qint64 amount = isDiscount ? cart.discountAmount() : cart.additionalAmount();
    // Whether something is set follows from the type, not the amount. A percentage that works out
    // to 0 shows the bare label but can still be cleared.
    const bool set = isDiscount ? bool(cart.discountType) : bool(cart.additionalType);
    const QString label = isDiscount ? QStringLiteral("Diskon") : QStringLiteral("Biaya tambahan");
    // Changing the cart waits while a sale of it is being committed.
    const bool locked = m_container.read(checkoutBusyProvider)->state();

    auto *row = new QWidget;
    row->setObjectName(isDiscount ? QStringLiteral("retailDiscount")
                                  : QStringLiteral("retailAdditional"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // A discount of 5000 reads "Diskon: -" followed by the formatted 5000, an extra cost the same
    // without the minus. Amounts below 1 leave only the label.
    const QString shown = amount < 1 ? label
                                     : label + QStringLiteral(": ")
                                           + (isDiscount ? QStringLiteral("-") : QString())
                                           + Money::format(amount);
    QLabel *caption = text(shown, AppTextRole::BodyMedium, row);
    caption->setObjectName(QStringLiteral("adjustText"));
    layout->addWidget(caption, 1);
    if (set) {
        auto *clear = new BdIconButton(BdIcons::icon(BdIcon::Close), row);
        clear->setObjectName(QStringLiteral("adjustClear"));
        clear->setIconSide(16);
        clear->setEnabled(!locked);
        // Handing over no type is how an adjustment is taken off. The cart's notification then
        // rebuilds this line without the clear button.
        connect(clear, &QAbstractButton::clicked, this, [this, isDiscount] {
            const std::shared_ptr<CartNotifier> cart = m_container.read(cartProvider);
            if (isDiscount)
                cart->setDiscount(std::nullopt, 0);
            else
                cart->setAdditional(std::nullopt, 0);
        });
        layout->addWidget(clear);
    }
    auto *edit = new BdButton(QStringLiteral("Atur"), BdButtonVariant::Text, row);
    edit->setObjectName(QStringLiteral("adjustEdit"));
    edit->setExpand(false);
    // Without a handler the button has nothing to run while a sale is being committed; the next
    // refresh after it builds a new button with one.
    if (!locked)
        edit->setOnPressed([this, isDiscount] { editAdjust(isDiscount); });
    layout->addWidget(edit);
    return row;
}

// Opens the editor and returns at once; the result reaches the cart later through applyNow.
BdDialog *RetailPaymentPanel::editAdjust(bool isDiscount)
{
    const qint64 subtotal = m_container.read(cartProvider)->state().subtotal();
    auto *dialog = new PanelDialog(this, isDiscount ? QStringLiteral("Diskon")
                                                    : QStringLiteral("Biaya tambahan"));
    dialog->setObjectName(QStringLiteral("retailAdjustDialog"));
    auto *editor = new RetailAdjustEditor(isDiscount, subtotal, dialog);
    dialog->body()->addWidget(editor);
    BdButton *cancel = dialog->addAction(QStringLiteral("Batal"), BdButtonVariant::Text);
    BdButton *apply = dialog->addAction(QStringLiteral("Terapkan"), BdButtonVariant::Primary);
    cancel->setOnPressed([dialog] { dialog->reject(); });
    // The panel can be gone by the time the dialog is confirmed, so it is held by a guarded
    // pointer.
    const QPointer<RetailPaymentPanel> self(this);
    // Shared by the apply button and the Enter key, so both validate in the same way. A refused
    // entry returns before accept(), which leaves the dialog open with its error.
    const auto applyNow = [self, dialog, editor, isDiscount] {
        const auto result = editor->check();
        if (!result)
            return;
        if (self) {
            const std::shared_ptr<CartNotifier> cart = self->m_container.read(cartProvider);
            if (isDiscount)
                cart->setDiscount(result->type, result->value);
            else
                cart->setAdditional(result->type, result->value);
        }
        dialog->accept();
    };
    apply->setOnPressed(applyNow);
    editor->valueField()->setOnSubmitted([applyNow](const QString &) { applyNow(); });
    dialog->open();
    return dialog;
}

// Redraws what depends on the cart or on the checkout flag.
void RetailPaymentPanel::refreshCart()
{
    const CartState &cart = m_container.read(cartProvider)->state();
    const bool locked = m_container.read(checkoutBusyProvider)->state();
    // The member is declared as a plain QWidget, but the constructor stores a BdButton in it. The
    // cast depends on that staying so.
    auto *customer = static_cast<BdButton *>(m_customerButton);
    if (cart.customer) {
        customer->setIcon(BdIcons::icon(BdIcon::Person));
        customer->setLabel(cart.customer->name);
    } else {
        customer->setIcon(BdIcons::icon(BdIcon::PersonAdd));
        customer->setLabel(QStringLiteral("Pelanggan umum"));
    }
    customer->setEnabled(!locked);
    m_subtotal->setText(Money::format(cart.subtotal()));
    // takeAt hands over the layout item, and deleting an item does not delete its widget, so both
    // are deleted.
    while (QLayoutItem *item = m_adjustLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_adjustLayout->addWidget(adjustLine(true));
    m_adjustLayout->addWidget(adjustLine(false));
    m_total->setText(Money::format(cart.total()));
    // The total may have moved, which changes the change line and whether the amount typed is
    // enough.
    refreshAction();
}

// Shows one of four states: failed, loading, empty, or the grid of chips. It runs when the
// provider notifies and again after each new choice, because chips cannot change their look.
void RetailPaymentPanel::refreshMethods()
{
    while (QLayoutItem *item = m_methodsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AsyncValue<QList<SettingPaymentMethod>> &state =
        m_container.read(activePaymentMethodsProvider)->state();
    // The error is tested first, so a state that carries both an error and earlier methods shows
    // the error.
    if (state.hasError()) {
        QLabel *failed = text(QStringLiteral("Gagal memuat metode pembayaran"),
                              AppTextRole::BodyMedium, m_methodsHost);
        AppTheme::setTextTone(failed, AppTextTone::Error);
        m_methodsLayout->addWidget(failed);
    } else if (!state.hasValue()) {
        auto *bar = new QProgressBar(m_methodsHost);
        // A range of 0 to 0 turns the bar into Qt's endless busy indicator.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        m_methodsLayout->addWidget(bar);
    } else if (state.value().isEmpty()) {
        QLabel *none = text(QStringLiteral("Belum ada metode pembayaran aktif"),
                            AppTextRole::BodyMedium, m_methodsHost);
        AppTheme::setTextTone(none, AppTextTone::Muted);
        m_methodsLayout->addWidget(none);
    } else {
        auto *grid = new QWidget(m_methodsHost);
        auto *layout = new QGridLayout(grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        int index = 0;
        // In the order the provider delivers them.
        for (const SettingPaymentMethod &method : state.value()) {
            // With nothing chosen, m_method is empty and equals no name, so no chip is filled.
            auto *chip = new MethodChip(method, m_method == method.name, grid);
            const QString name = method.name;
            chip->setOnTap([this, name] { selectMethod(name); });
            layout->addWidget(chip, index / methodColumns, index % methodColumns);
            ++index;
        }
        m_methodsLayout->addWidget(grid);
        // Called only when there is a method to choose from.
        scheduleDefault();
    }
    refreshAction();
}

void RetailPaymentPanel::scheduleDefault()
{
    // A choice already made wins over the default, and the flag keeps several refreshes in a row
    // from queuing several timers.
    if (m_method || m_defaultScheduled)
        return;
    m_defaultScheduled = true;
    // After the frame, as long as nothing was chosen meanwhile; never cleared afterwards.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the checks, so that a run that chooses nothing lets a later refresh
        // schedule another.
        m_defaultScheduled = false;
        if (m_method)
            return;
        // The state is read again, since the list seen when the timer was started may have been
        // replaced.
        const AsyncValue<QList<SettingPaymentMethod>> &state =
            m_container.read(activePaymentMethodsProvider)->state();
        if (!state.hasValue() || state.hasError())
            return;
        if (const auto chosen = PaymentMethods::defaultMethod(state.value()))
            selectMethod(*chosen);
    });
}

// Choosing the same method again rebuilds nothing. Otherwise refreshMethods redraws the chips and,
// through refreshAction, the process button.
void RetailPaymentPanel::selectMethod(const QString &name)
{
    if (m_method == name)
        return;
    m_method = name;
    refreshMethods();
}

void RetailPaymentPanel::payExact()
{
    // This copies the total of the moment. Items added afterwards do not raise the amount, and the
    // change line then shows what is missing.
    m_paid->setText(Money::plain(m_container.read(cartProvider)->state().total()));
    refreshAction();
}

// With a total of 50000, a typed 20000 shows "Kurang" and 30000, and a typed 60000 shows
// "Kembalian" and 10000. The larger number always comes first in the subtraction, so the figure is
// not negative.
void RetailPaymentPanel::refreshAction()
{
    const CartState &cart = m_container.read(cartProvider)->state();
    const qint64 total = cart.total();
    const qint64 amount = paid();
    // The text decides, not the parsed amount: a typed 0 still shows the shortage, an empty field
    // hides the row.
    const bool typed = !m_paid->text().trimmed().isEmpty();
    m_changeRow->setVisible(typed);
    if (typed) {
        const bool shortPaid = amount < total;
        m_changeLabel->setText(shortPaid ? QStringLiteral("Kurang") : QStringLiteral("Kembalian"));
        m_changeValue->setText(Money::format(shortPaid ? total - amount : amount - total));
    }
    m_process->setLabel(QStringLiteral("Proses ") + Money::format(total));
    m_process->setLoading(m_busy);
    // A total that cannot be stored stays pressable, so that pressing says why it is refused.
    const bool canProcess =
        !cart.isEmpty() && m_method && (amount >= total || !cart.amountsInRange());
    m_process->setOnPressed(canProcess ? BdButton::Handler([this] { process(); }) : nullptr);
}

void RetailPaymentPanel::process()
{
    // This method is public and can be called without the button, so a second run during a running
    // sale is stopped here. The busy callback below sets the flag.
    if (m_busy)
        return;
    // The sale finishes later, when the container may already have been destroyed.
    const QPointer<ProviderContainer> owner(&m_container);
    bdRunUseCase(
        this,
        SaleActions::pay(m_container,
                         SaleActions::Payment{.cart = m_container.read(cartProvider)->state(),
                                              .amount = paid(),
                                              .method = m_method.value_or(QString())}),
        BdOutcome<std::optional<SaleActions::Stored>>{
            .busy =
                [this](bool busy) {
                    m_busy = busy;
                    refreshAction();
                },
            .done =
                [this, owner](const std::optional<SaleActions::Stored> &sold) {
                    // No stored sale means there is no order to show, so the page stays where it
                    // is.
                    if (!sold || !owner)
                        return;
                    // The window is fetched before the page changes, because the notice belongs on
                    // what the cashier sees afterwards and not on this panel.
                    QPointer<QWidget> window = this->window();
                    openOrderCompletedPage(*owner->read(routerProvider), sold->orderId);
                    if (!sold->syncNotice.isEmpty() && window)
                        BdSnackbar::info(window, sold->syncNotice);
                }});
}
