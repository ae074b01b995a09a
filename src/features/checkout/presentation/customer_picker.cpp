/*
 * Lets the cashier put a customer on the cart, by choosing one from a searchable list, adding a
 * new one or going back to the walk-in customer. Typing writes the shared search text, the list
 * provider reloads from it, and its listener calls render(). The widgets only emit signals; the
 * two show functions present them, keep the result in shared state and act on it when the modal
 * closes. A customer saved in the add form travels back through the picker's closed signal, so it
 * reaches the cart on the same path as a tapped row.
 */
#include "features/checkout/presentation/customer_picker.h"

#include "core/responsive/breakpoint_x.h"
#include "core/theme/app_theme.h"
#include "core/providers/table_watch.h"
#include "core/utils/refusal_text.h"
#include "core/utils/run_async.h"
#include "core/widgets/bd_adaptive_modal.h"
#include "core/widgets/bd_async_view.h"
#include "core/widgets/bd_button.h"
#include "core/widgets/bd_empty_state.h"
#include "core/widgets/bd_icon_button.h"
#include "core/widgets/bd_icons.h"
#include "core/widgets/bd_snackbar.h"
#include "core/widgets/bd_use_case.h"
#include "core/widgets/bd_table.h"
#include "core/widgets/bd_text_field.h"
#include "features/checkout/application/cart_notifier.h"
#include "features/customers/application/customer_actions.h"
#include "features/customers/application/customer_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int pickerDialogWidth = 520;
constexpr int addDialogWidth = 460;
constexpr int listHeight = 320;

QLabel *plainLabel(const QString &text, AppTextRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Customer names and phones are typed by users; with the default automatic format, a text that
    // looks like HTML would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    return label;
}

} // namespace

CustomerPickerContent::CustomerPickerContent(ProviderContainer &container, bool inSheet,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("customerPicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(QStringLiteral("Pilih Pelanggan"), AppTextRole::TitleMedium, this),
                      1);
    auto *addButton = new BdIconButton(BdIcons::icon(BdIcon::PersonAdd), this);
    addButton->setObjectName(QStringLiteral("addCustomerButton"));
    addButton->setToolTip(QStringLiteral("Tambah pelanggan"));
    connect(addButton, &QAbstractButton::clicked, this, [this] { add(); });
    auto *closeButton = new BdIconButton(BdIcons::icon(BdIcon::Close), this);
    closeButton->setObjectName(QStringLiteral("closePickerButton"));
    closeButton->setToolTip(QStringLiteral("Tutup"));
    // The empty state means no choice, so the cart keeps its customer.
    connect(closeButton, &QAbstractButton::clicked, this,
            [this] { Q_EMIT closed(std::monostate{}); });
    header->addWidget(addButton);
    header->addWidget(closeButton);
    layout->addLayout(header);

    m_search = new BdTextField(this);
    m_search->setObjectName(QStringLiteral("customerSearch"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    m_search->setHint(QStringLiteral("Cari nama atau telepon"));
    // Listening keeps the search text alive while the picker is open; it starts empty.
    container.listen<std::shared_ptr<ValueNotifier<QString>>>(
        customerSearchProvider, this, [](const std::shared_ptr<ValueNotifier<QString>> &) {});
    // Clears what an earlier search may have left, so the list and the blank field agree. The
    // listener above comes first, so that this text isn't dropped again while the picker is open.
    container.read(customerSearchProvider)->set(QString());
    m_search->setOnChanged(
        [this](const QString &text) { m_container.read(customerSearchProvider)->set(text); });
    layout->addWidget(m_search);

    auto *walkIn =
        new BdButton(QStringLiteral("Pelanggan umum (tanpa nama)"), BdButtonVariant::Text, this);
    walkIn->setObjectName(QStringLiteral("walkInButton"));
    walkIn->setIcon(BdIcons::icon(BdIcon::PersonOutline));
    walkIn->setExpand(false);
    // A value of its own, distinct from closing without a choice: this one removes the cart's
    // customer.
    walkIn->setOnPressed([this] { Q_EMIT closed(CustomerPickerClear{}); });
    layout->addWidget(walkIn, 0, Qt::AlignLeft);

    BdColumn nameColumn;
    nameColumn.label = QStringLiteral("Nama");
    nameColumn.flex = 3;
    BdColumn phoneColumn;
    phoneColumn.label = QStringLiteral("Telepon");
    phoneColumn.flex = 2;
    m_table = new BdTable({nameColumn, phoneColumn});
    auto *empty =
        new BdEmptyState(BdIcons::icon(BdIcon::People), QStringLiteral("Tidak ada pelanggan"));
    empty->setMessage(QStringLiteral("Coba kata kunci lain."));
    m_table->setEmpty(empty);
    // The row number is an index into m_rows, the list last rendered; the check ignores a tap that
    // no longer matches a row.
    m_table->setOnRowTap([this](int row) {
        if (row >= 0 && row < m_rows.size())
            Q_EMIT closed(m_rows.at(row));
    });
    m_async = new BdAsyncView(m_table, this);
    m_async->setOnRetry(retryOf(m_container, customersListProvider));
    // A sheet may shrink the list down to 160 when there is little room, while a dialog holds it
    // at 320 so that it doesn't change size as the search narrows. The upper limit below is 320 in
    // both cases.
    if (inSheet)
        m_async->setMinimumHeight(160);
    else
        m_async->setFixedHeight(listHeight);
    m_async->setMaximumHeight(listHeight);
    layout->addWidget(m_async, 1);

    container.listen<std::shared_ptr<FutureNotifier<QList<Customer>>>>(
        customersListProvider, this,
        [this](const std::shared_ptr<FutureNotifier<QList<Customer>>> &) { render(); });
    // Shows the state the list already has, rather than waiting for its next change.
    render();
}

void CustomerPickerContent::render()
{
    const auto list = m_container.read(customersListProvider);
    m_async->setValue(list->state(), [this](const QList<Customer> &rows) {
        // Kept before the table is filled, because both the cell builder below and the row tap
        // read m_rows by index.
        m_rows = rows;
        m_table->setRows(int(rows.size()), [this](int row) {
            const Customer &customer = m_rows.at(row);
            auto *name = plainLabel(customer.name, AppTextRole::BodyMedium, nullptr);
            QFont font = name->font();
            font.setWeight(QFont::Medium);
            name->setFont(font);
            // A missing phone and one of only spaces look alike here: both show a muted dash.
            const QString phone = customer.phone.value_or(QString()).trimmed();
            auto *phoneLabel = plainLabel(phone.isEmpty() ? QStringLiteral("—") : phone,
                                          AppTextRole::BodyMedium, nullptr);
            if (phone.isEmpty())
                AppTheme::setTextTone(phoneLabel, AppTextTone::Muted);
            return QList<QWidget *>{name, phoneLabel};
        });
    });
}

void CustomerPickerContent::add()
{
    // The add form finishes later, when this picker may already be destroyed, so the callback
    // holds a guarded pointer and checks it.
    const QPointer<CustomerPickerContent> self(this);
    // Closing the form unsaved gives no customer and leaves the picker open. A saved one is
    // emitted as the picker's own choice, which closes it as well.
    showAddCustomerSheet(this, m_container, [self](std::optional<Customer> customer) {
        if (customer && self)
            Q_EMIT self->closed(*customer);
    });
}

AddCustomerForm::AddCustomerForm(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("addCustomerForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(
        plainLabel(QStringLiteral("Tambah Pelanggan"), AppTextRole::TitleMedium, this));
    auto *fields = new QHBoxLayout;
    fields->setSpacing(12);
    m_name = new BdTextField(this);
    m_name->setObjectName(QStringLiteral("customerName"));
    m_name->setLabel(QStringLiteral("Nama"));
    m_name->setTextCapitalization(BdTextCapitalization::Words);
    m_phone = new BdTextField(this);
    m_phone->setObjectName(QStringLiteral("customerPhone"));
    m_phone->setLabel(QStringLiteral("Telepon (opsional)"));
    m_phone->setKeyboardType(Qt::ImhDialableCharactersOnly);
    // Enter in the phone field saves just like the button, so save() can be reached in two ways.
    m_phone->setOnSubmitted([this](const QString &) { save(); });
    fields->addWidget(m_name, 1);
    fields->addWidget(m_phone, 1);
    layout->addLayout(fields);
    layout->addSpacing(12);
    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary, this);
    m_save->setObjectName(QStringLiteral("saveCustomerButton"));
    m_save->setOnPressed([this] { save(); });
    layout->addWidget(m_save);
}

void AddCustomerForm::save()
{
    // The loading state belongs to the button alone; this flag also stops a second Enter in the
    // phone field from creating the customer twice.
    if (m_saving)
        return;
    const QString name = m_name->text().trimmed();
    // Checked after trimming, so a name of only spaces is refused, and before m_saving is set, so
    // the user can correct it and try again.
    if (name.isEmpty()) {
        BdSnackbar::error(this, QStringLiteral("Nama pelanggan wajib diisi"));
        return;
    }
    m_saving = true;
    m_save->setLoading(true);
    const QString phone = m_phone->text().trimmed();
    // A blank phone is stored as none rather than as an empty text.
    const std::optional<QString> storedPhone =
        phone.isEmpty() ? std::nullopt : std::optional(phone);
    // Success emits saved and leaves m_saving set, as the form is about to be closed. Only a
    // failure resets the flag and the button, which allows another try with the typed values still
    // there.
    bdRunUseCase(
        this, CustomerActions::create(m_container, name, storedPhone),
        BdOutcome<Customer>{.done = [this](const Customer &customer) { Q_EMIT saved(customer); },
                            .failed =
                                [this] {
                                    m_saving = false;
                                    m_save->setLoading(false);
                                },
                            .failure = QStringLiteral("Gagal menyimpan pelanggan")});
}

void showCustomerPicker(QWidget *context, ProviderContainer &container)
{
    // Measured on the whole window, not on the widget that opened the picker, which may be much
    // smaller.
    const bool tablet = BreakpointX::isTablet(context->window()->size());
    auto *content = new CustomerPickerContent(container, !tablet);
    // Shared by the signal handler, which writes it, and the closing callback, which reads it. It
    // starts as no choice, so dismissing the modal in some other way leaves the cart alone.
    auto chosen = std::make_shared<CustomerPickerResult>();
    // The modal may close after the container is gone, for example at shutdown, so the callback
    // checks this pointer before it touches the cart.
    const QPointer<ProviderContainer> owner(&container);
    const std::function<void()> close =
        bdPresentAdaptive(context, content, pickerDialogWidth, 1.0, [chosen, owner] {
            if (!owner)
                return;
            const auto cart = owner->read(cartProvider);
            if (std::holds_alternative<CustomerPickerClear>(*chosen))
                cart->setCustomer(std::optional<CartCustomer>());
            else if (const Customer *customer = std::get_if<Customer>(chosen.get()))
                cart->setCustomer(*customer);
        });
    // The choice has to be stored before close(), because the closing callback reads it.
    QObject::connect(content, &CustomerPickerContent::closed, content,
                     [chosen, close](const CustomerPickerResult &result) {
                         *chosen = result;
                         close();
                     });
}

void showAddCustomerSheet(QWidget *context, ProviderContainer &container,
                          std::function<void(std::optional<Customer>)> done)
{
    auto *form = new AddCustomerForm(container);
    auto result = std::make_shared<std::optional<Customer>>();
    // Shared so that the callback can be emptied after its first run, however often the modal
    // reports that it closed.
    auto once = std::make_shared<std::function<void(std::optional<Customer>)>>(std::move(done));
    const std::function<void()> close =
        bdPresentAdaptive(context, form, addDialogWidth, 1.0, [result, once] {
            if (*once) {
                // Moved out and cleared before it runs, so that a nested close during the call
                // finds nothing left to run.
                auto run = std::move(*once);
                *once = nullptr;
                run(*result);
            }
        });
    // As in the picker, the result is set first and then the form is closed; closing it without a
    // save leaves the result empty.
    QObject::connect(form, &AddCustomerForm::saved, form, [result, close](const Customer &c) {
        *result = c;
        close();
    });
}
