/*
 * Lets the cashier put a customer on the cart, either by picking from a searchable list, choosing
 * the walk-in entry or adding a new one. The picker and the add form only emit what was chosen.
 * The show functions store that choice in a shared slot, close the modal, and act on the slot in
 * the modal's closing callback, so a dismissal and a choice take the same path. A customer saved
 * in the add form travels back through the picker's own closed signal and reaches the cart as if
 * tapped in the list.
 */
#include "ui/checkout/customer_picker.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/widgets/bd_adaptive_modal.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/sale/cart_notifier.h"
#include "application/customers/customer_actions.h"
#include "application/customers/customer_providers.h"

#include <QPointer>

#include <memory>

namespace {

constexpr int pickerDialogWidth = 520;
constexpr int addDialogWidth = 460;

BdEntityPickerTexts customerPickerTexts()
{
    return {.objectName = QStringLiteral("customerPicker"),
            .title = QStringLiteral("Pilih Pelanggan"),
            .addIcon = BdIcon::PersonAdd,
            .addObjectName = QStringLiteral("addCustomerButton"),
            .addTip = QStringLiteral("Tambah pelanggan"),
            .searchObjectName = QStringLiteral("customerSearch"),
            .searchHint = QStringLiteral("Cari nama atau telepon"),
            .emptyIcon = BdIcon::People,
            .emptyTitle = QStringLiteral("Tidak ada pelanggan"),
            .emptyMessage = QStringLiteral("Coba kata kunci lain."),
            .rowMinHeight = std::nullopt};
}

} // namespace

CustomerPickerContent::CustomerPickerContent(ProviderContainer &container, bool inSheet,
                                             QWidget *parent)
    : BdEntityPicker(customerPickerTexts(), inSheet, parent)
    , m_container(container)
{
    setOnAdd([this] { add(); });
    // The empty alternative means no choice was made, which leaves the cart's customer as it is.
    setOnClose([this] { Q_EMIT closed(std::monostate{}); });

    // Listening keeps the search text alive while the picker is open; it starts empty.
    container.listen<std::shared_ptr<ValueNotifier<QString>>>(
        customerSearchProvider, this, [](const std::shared_ptr<ValueNotifier<QString>> &) {});
    container.read(customerSearchProvider)->set(QString());
    // Typing only writes the provider. The rows on screen change when customersListProvider
    // notifies, through render().
    setOnSearch(
        [this](const QString &text) { m_container.read(customerSearchProvider)->set(text); });

    auto *walkIn =
        new BdButton(QStringLiteral("Pelanggan umum (tanpa nama)"), BdButtonVariant::Text, this);
    walkIn->setObjectName(QStringLiteral("walkInButton"));
    walkIn->setIcon(BdIcons::icon(BdIcon::PersonOutline));
    walkIn->setExpand(false);
    // A separate type from the empty alternative, because removing the cart's customer has to be
    // told apart from closing without a choice.
    walkIn->setOnPressed([this] { Q_EMIT closed(CustomerPickerClear{}); });
    addBelowSearch(walkIn, Qt::AlignLeft);

    setOnRowTap([this](int row) {
        // The index comes from the view while m_rows is replaced on each render, so a tap outside
        // the current list is ignored.
        if (row >= 0 && row < m_rows.size())
            Q_EMIT closed(m_rows.at(row));
    });
    setOnRetry(retryOf(m_container, customersListProvider));

    container.listen<std::shared_ptr<FutureNotifier<QList<Customer>>>>(
        customersListProvider, this,
        [this](const std::shared_ptr<FutureNotifier<QList<Customer>>> &) { render(); });
    // Draws the state the list already has; the listener above covers the later changes.
    render();
}

void CustomerPickerContent::render()
{
    const auto list = m_container.read(customersListProvider);
    async()->setValue(list->state(), [this](const QList<Customer> &rows) {
        // Stored before showRows, whose row builder looks customers up in m_rows. Taps use the
        // same list, so row 2 on screen and row 2 when tapped are the same customer.
        m_rows = rows;
        showRows(int(rows.size()), [this](int row) {
            const Customer &customer = m_rows.at(row);
            return Row{customer.name, customer.phone};
        });
    });
}

void CustomerPickerContent::add()
{
    // The picker can be closed while the add form is still open, so the callback checks that it
    // still exists before emitting. Without a saved customer the picker stays open.
    const QPointer<CustomerPickerContent> self(this);
    showAddCustomerSheet(this, m_container, [self](std::optional<Customer> customer) {
        if (customer && self)
            Q_EMIT self->closed(*customer);
    });
}

AddCustomerForm::AddCustomerForm(ProviderContainer &container, QWidget *parent)
    : BdQuickAddForm({.objectName = QStringLiteral("addCustomerForm"),
                      .title = QStringLiteral("Tambah Pelanggan"),
                      .nameObjectName = QStringLiteral("customerName"),
                      .phoneObjectName = QStringLiteral("customerPhone"),
                      .saveObjectName = QStringLiteral("saveCustomerButton"),
                      .nameRequired = QStringLiteral("Nama pelanggan wajib diisi"),
                      .capitalizeWords = true,
                      .fieldsInRow = true},
                     parent)
    , m_container(container)
{}

// Called with the entered name and optional phone. Success emits saved, which closes the form; a
// failure goes to saveFailed and emits nothing, so the form stays open for another try.
void AddCustomerForm::submit(const QString &name, const std::optional<QString> &phone)
{
    bdRunUseCase(
        this, CustomerActions::create(m_container, name, phone),
        BdOutcome<Customer>{.done = [this](const Customer &customer) { Q_EMIT saved(customer); },
                            .failed = [this] { saveFailed(); },
                            .failure = QStringLiteral("Gagal menyimpan pelanggan")});
}

void showCustomerPicker(QWidget *context, ProviderContainer &container)
{
    const bool tablet = BreakpointX::isTablet(context->window()->size());
    // The content is told the opposite of the tablet check: on a phone it sits in a sheet, on a
    // tablet in a dialog.
    auto *content = new CustomerPickerContent(container, !tablet);
    // Starts out holding the empty alternative, so a modal dismissed without a choice matches
    // neither branch of the callback and changes nothing.
    auto chosen = std::make_shared<CustomerPickerResult>();
    // The modal may close while the container is being torn down; the guard then skips the cart.
    const QPointer<ProviderContainer> owner(&container);
    const std::function<void()> close =
        bdPresentAdaptive(context, content, pickerDialogWidth, 1.0, [chosen, owner] {
            if (!owner)
                return;
            const auto cart = owner->read(cartProvider);
            // The walk-in choice passes an empty optional to clear the customer, while a picked
            // customer replaces the one on the cart.
            if (std::holds_alternative<CustomerPickerClear>(*chosen))
                cart->setCustomer(std::optional<CartCustomer>());
            else if (const Customer *customer = std::get_if<Customer>(chosen.get()))
                cart->setCustomer(*customer);
        });
    QObject::connect(content, &CustomerPickerContent::closed, content,
                     [chosen, close](const CustomerPickerResult &result) {
                         *chosen = result;
                         // The choice has to be in the slot before this call, because closing is
                         // what leads to the callback that reads it.
                         close();
                     });
}

void showAddCustomerSheet(QWidget *context, ProviderContainer &container,
                          std::function<void(std::optional<Customer>)> done)
{
    auto *form = new AddCustomerForm(container);
    // Empty until the form saves, so closing it unsaved hands none to done.
    auto result = std::make_shared<std::optional<Customer>>();
    const std::function<void()> close = bdPresentAdaptive(
        context, form, addDialogWidth, 1.0, bdOnce<std::optional<Customer>>(result, done));
    QObject::connect(form, &AddCustomerForm::saved, form, [result, close](const Customer &c) {
        *result = c;
        // Closing comes after the customer is stored, since the closing callback takes its result
        // from that slot.
        close();
    });
}
