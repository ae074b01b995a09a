/*
 * Lets the user pick a supplier from a searchable list or add one on the spot, and reports the
 * result through a callback. The picker content forwards search text to a shared provider and
 * redraws when the list provider notifies it. A row tap, the close button and a finished quick add
 * all end in the same closed() signal. The two show functions store the signal's supplier in a
 * shared optional and then close the modal, whose close callback passes that optional on. A modal
 * dismissed in another way leaves it empty, which means no choice.
 */
#include "ui/suppliers/supplier_picker.h"

#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/widgets/bd_adaptive_modal.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/suppliers/supplier_actions.h"
#include "application/suppliers/supplier_providers.h"

#include <QPointer>

#include <memory>

namespace {

constexpr int pickerDialogWidth = 520;
constexpr int addDialogWidth = 460;

using SuppliersNotifier = std::shared_ptr<FutureNotifier<QList<Supplier>>>;

BdEntityPickerTexts supplierPickerTexts()
{
    return {.objectName = QStringLiteral("supplierPicker"),
            .title = QStringLiteral("Pilih Supplier"),
            .addIcon = BdIcon::Add,
            .addObjectName = QStringLiteral("addSupplierButton"),
            .addTip = QStringLiteral("Tambah supplier"),
            .searchObjectName = QStringLiteral("supplierSearch"),
            .searchHint = QStringLiteral("Cari nama atau telepon"),
            .emptyIcon = BdIcon::LocalShipping,
            .emptyTitle = QStringLiteral("Belum ada supplier"),
            .emptyMessage = QStringLiteral("Tambah supplier lewat tombol +."),
            .rowMinHeight = 40};
}

} // namespace

// None and text of spaces only both give the dash, and other text is trimmed. The suppliers page
// uses it for e-mail addresses as well as phones.
QString supplierContactText(const std::optional<QString> &value)
{
    const QString text = value.value_or(QString()).trimmed();
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Hooks the base picker's callbacks up to the container and to closed(). Nothing here closes the
// modal itself; that is left to whoever listens to closed().
SupplierPickerContent::SupplierPickerContent(ProviderContainer &container, bool inSheet,
                                             QWidget *parent)
    : BdEntityPicker(supplierPickerTexts(), inSheet, parent)
    , m_container(container)
{
    setOnAdd([this] { add(); });
    setOnClose([this] { Q_EMIT closed(std::nullopt); });
    // Only passes the text on; the visible rows change when the list provider notifies, not here.
    setOnSearch(
        [this](const QString &text) { m_container.read(supplierSearchProvider)->set(text); });
    setOnRowTap([this](int row) {
        // The index is checked against m_rows as it is now. The signal takes its supplier by
        // value, so a receiver isn't affected when a later render() replaces the list.
        if (row >= 0 && row < m_rows.size())
            Q_EMIT closed(m_rows.at(row));
    });
    setOnRetry(retryOf(m_container, suppliersListProvider));

    container.listen<SuppliersNotifier>(suppliersListProvider, this,
                                        [this](const SuppliersNotifier &) { render(); });
    // Draws the state the provider has at this moment, without waiting for the first notification.
    render();
}

// Runs at construction and on each notification, and takes the state afresh from the provider.
void SupplierPickerContent::render()
{
    const auto list = m_container.read(suppliersListProvider);
    async()->setValue(list->state(), [this](const QList<Supplier> &rows) {
        // Must come before showRows(), since the row builder and the tap handler both look
        // suppliers up in m_rows by index.
        m_rows = rows;
        showRows(int(rows.size()), [this](int row) {
            const Supplier &supplier = m_rows.at(row);
            return Row{supplier.name, supplier.phone};
        });
    });
}

// The picker stays open under the quick add form. Closing that form unsaved gives none and changes
// nothing here, so the user is back at the list.
void SupplierPickerContent::add()
{
    // The picker may be destroyed while the form is open; the guarded pointer turns null then and
    // the result is dropped.
    const QPointer<SupplierPickerContent> self(this);
    showAddSupplierSheet(this, m_container, [self](std::optional<Supplier> supplier) {
        if (supplier && self)
            Q_EMIT self->closed(*supplier);
    });
}

AddSupplierForm::AddSupplierForm(ProviderContainer &container, QWidget *parent)
    : BdQuickAddForm({.objectName = QStringLiteral("addSupplierForm"),
                      .title = QStringLiteral("Tambah Supplier"),
                      .nameObjectName = QStringLiteral("quickSupplierName"),
                      .phoneObjectName = QStringLiteral("quickSupplierPhone"),
                      .saveObjectName = QStringLiteral("saveQuickSupplierButton"),
                      .nameRequired = QStringLiteral("Nama supplier wajib diisi")},
                     parent)
    , m_container(container)
{}

// Receives the name and phone from the base form. The other contact fields stay none and can be
// filled in later through the full form.
void AddSupplierForm::submit(const QString &name, const std::optional<QString> &phone)
{
    SupplierContact contact;
    contact.phone = phone;
    // A success emits the created supplier, with which showAddSupplierSheet() closes the form. A
    // failure calls saveFailed() on the base form and emits nothing, so the form stays open.
    bdRunUseCase(
        this, SupplierActions::create(m_container, name, contact),
        BdOutcome<Supplier>{.done = [this](const Supplier &supplier) { Q_EMIT saved(supplier); },
                            .failed = [this] { saveFailed(); },
                            .failure = QStringLiteral("Gagal menyimpan supplier")});
}

void showSupplierPicker(QWidget *context, ProviderContainer &container,
                        std::function<void(std::optional<Supplier>)> done)
{
    // The search text lives in the container and outlasts a single picker, so a former search
    // would otherwise still apply to a picker whose search box starts empty.
    container.read(supplierSearchProvider)->set(QString());
    const bool tablet = BreakpointX::isTablet(context->window()->size());
    auto *content = new SupplierPickerContent(container, !tablet);
    // Shared by the close callback and the signal handler, which both outlive this function. It
    // starts as none, the result of a dismissal.
    auto chosen = std::make_shared<std::optional<Supplier>>();
    const std::function<void()> close = bdPresentAdaptive(
        context, content, pickerDialogWidth, 1.0, bdOnce<std::optional<Supplier>>(chosen, done));
    // The order matters: the choice is stored first, because closing is what triggers the callback
    // that reads it. The close button comes this way too, with none.
    QObject::connect(content, &SupplierPickerContent::closed, content,
                     [chosen, close](const std::optional<Supplier> &supplier) {
                         *chosen = supplier;
                         close();
                     });
}

void showAddSupplierSheet(QWidget *context, ProviderContainer &container,
                          std::function<void(std::optional<Supplier>)> done)
{
    auto *form = new AddSupplierForm(container);
    auto result = std::make_shared<std::optional<Supplier>>();
    const std::function<void()> close = bdPresentAdaptive(
        context, form, addDialogWidth, 1.0, bdOnce<std::optional<Supplier>>(result, done));
    // Works as in the picker, but only a successful save sends the signal, so none is left for
    // each other way of closing.
    QObject::connect(form, &AddSupplierForm::saved, form, [result, close](const Supplier &s) {
        *result = s;
        close();
    });
}
