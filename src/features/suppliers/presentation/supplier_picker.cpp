/*
 * Lets the user choose a supplier or add one quickly, each in a modal that reports back through a
 * callback. The picker writes the typed text to a shared search provider and redraws its table
 * when the list provider changes. Both widgets merely signal their outcome; the two show functions
 * store it in a shared slot and then close the modal, whose closing hands the slot to the caller.
 * A supplier saved from within the picker travels the same way, so adding one also chooses it.
 */
#include "features/suppliers/presentation/supplier_picker.h"

#include "core/providers/table_watch.h"
#include "core/responsive/breakpoint_x.h"
#include "core/theme/app_theme.h"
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
#include "features/suppliers/application/supplier_actions.h"
#include "features/suppliers/application/supplier_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int pickerDialogWidth = 520;
constexpr int addDialogWidth = 460;
constexpr int listHeight = 320;

using SuppliersNotifier = std::shared_ptr<FutureNotifier<QList<Supplier>>>;

QLabel *plainLabel(const QString &text, AppTextRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    return label;
}

// Runs `done` once, whichever way the modal closes.
template<typename T>
std::function<void()> once(std::shared_ptr<T> result, std::function<void(T)> done)
{
    // Held through a shared pointer because copying a std::function copies what it captures: all
    // copies of the returned function must use up the same callback.
    auto pending = std::make_shared<std::function<void(T)>>(std::move(done));
    return [result, pending] {
        // Also false when the caller passed an empty callback, in which case closing does nothing
        // more.
        if (*pending) {
            // Emptied before the call, so a second close set off from inside the callback finds
            // nothing left to run.
            auto run = std::move(*pending);
            *pending = nullptr;
            // The slot is read at closing time, not when the modal is opened, so it holds whatever
            // was stored last.
            run(*result);
        }
    };
}

} // namespace

// Text of spaces counts as blank: "  " gives the dash, while " 0812 " gives "0812".
QString supplierContactText(const std::optional<QString> &value)
{
    const QString text = value.value_or(QString()).trimmed();
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Builds the content without opening or closing anything itself. The container is kept by
// reference and must outlive the widget.
SupplierPickerContent::SupplierPickerContent(ProviderContainer &container, bool inSheet,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("supplierPicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(QStringLiteral("Pilih Supplier"), AppTextRole::TitleMedium, this),
                      1);
    auto *addButton = new BdIconButton(BdIcons::icon(BdIcon::Add), this);
    addButton->setObjectName(QStringLiteral("addSupplierButton"));
    addButton->setToolTip(QStringLiteral("Tambah supplier"));
    connect(addButton, &QAbstractButton::clicked, this, [this] { add(); });
    auto *closeButton = new BdIconButton(BdIcons::icon(BdIcon::Close), this);
    closeButton->setObjectName(QStringLiteral("closePickerButton"));
    closeButton->setToolTip(QStringLiteral("Tutup"));
    // Emits an empty choice; closing the modal is left to whoever listens to the signal.
    connect(closeButton, &QAbstractButton::clicked, this, [this] { Q_EMIT closed(std::nullopt); });
    header->addWidget(addButton);
    header->addWidget(closeButton);
    layout->addLayout(header);

    m_search = new BdTextField(this);
    m_search->setObjectName(QStringLiteral("supplierSearch"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    m_search->setHint(QStringLiteral("Cari nama atau telepon"));
    // Typing changes the shared search and leaves the table alone. New rows arrive through render,
    // once the list provider reports a change.
    m_search->setOnChanged(
        [this](const QString &text) { m_container.read(supplierSearchProvider)->set(text); });
    layout->addWidget(m_search);

    BdColumn nameColumn;
    nameColumn.label = QStringLiteral("Nama");
    nameColumn.flex = 3;
    BdColumn phoneColumn;
    phoneColumn.label = QStringLiteral("Telepon");
    phoneColumn.flex = 2;
    m_table = new BdTable({nameColumn, phoneColumn});
    m_table->setRowMinHeight(40);
    auto *empty = new BdEmptyState(BdIcons::icon(BdIcon::LocalShipping),
                                   QStringLiteral("Belum ada supplier"));
    empty->setMessage(QStringLiteral("Tambah supplier lewat tombol +."));
    m_table->setEmpty(empty);
    m_table->setOnRowTap([this](int row) {
        // The index refers to m_rows as last rendered. The range check drops a tap on a row that
        // the current list no longer has.
        if (row >= 0 && row < m_rows.size())
            Q_EMIT closed(m_rows.at(row));
    });
    m_async = new BdAsyncView(m_table, this);
    m_async->setOnRetry(retryOf(m_container, suppliersListProvider));
    // In a sheet the list may shrink to 160 and grow to 320; in a dialog it stays at 320, so the
    // dialog does not jump while a search changes the number of rows.
    if (inSheet)
        m_async->setMinimumHeight(160);
    else
        m_async->setFixedHeight(listHeight);
    m_async->setMaximumHeight(listHeight);
    layout->addWidget(m_async, 1);

    container.listen<SuppliersNotifier>(suppliersListProvider, this,
                                        [this](const SuppliersNotifier &) { render(); });
    // Draws the state the list is in right now; the listener above takes care of later changes.
    render();
}

void SupplierPickerContent::render()
{
    const auto list = m_container.read(suppliersListProvider);
    m_async->setValue(list->state(), [this](const QList<Supplier> &rows) {
        // Stored before the table is told the row count, because the row builder below looks
        // suppliers up in m_rows by index, and so does the tap handler.
        m_rows = rows;
        m_table->setRows(int(rows.size()), [this](int row) {
            const Supplier &supplier = m_rows.at(row);
            auto *name = plainLabel(supplier.name, AppTextRole::BodyMedium, nullptr);
            QFont font = name->font();
            font.setWeight(QFont::Medium);
            name->setFont(font);
            auto *phone =
                plainLabel(supplierContactText(supplier.phone), AppTextRole::BodyMedium, nullptr);
            // The same blank test as in supplierContactText, so the muted tone goes with the dash
            // and not with a real number.
            if (!supplier.phone || supplier.phone->trimmed().isEmpty())
                AppTheme::setTextTone(phone, AppTextTone::Muted);
            return QList<QWidget *>{name, phone};
        });
    });
}

void SupplierPickerContent::add()
{
    // The form's callback may come after the picker is gone, so it checks a guarded pointer
    // instead of using this. When the form is closed unsaved, the picker stays open as it was.
    const QPointer<SupplierPickerContent> self(this);
    showAddSupplierSheet(this, m_container, [self](std::optional<Supplier> supplier) {
        if (supplier && self)
            Q_EMIT self->closed(*supplier);
    });
}

AddSupplierForm::AddSupplierForm(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("addSupplierForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(
        plainLabel(QStringLiteral("Tambah Supplier"), AppTextRole::TitleMedium, this));
    m_name = new BdTextField(this);
    m_name->setObjectName(QStringLiteral("quickSupplierName"));
    m_name->setLabel(QStringLiteral("Nama"));
    m_phone = new BdTextField(this);
    m_phone->setObjectName(QStringLiteral("quickSupplierPhone"));
    m_phone->setLabel(QStringLiteral("Telepon (opsional)"));
    m_phone->setKeyboardType(Qt::ImhDialableCharactersOnly);
    // Submitting the last field does the same as pressing the button.
    m_phone->setOnSubmitted([this](const QString &) { save(); });
    layout->addWidget(m_name);
    layout->addWidget(m_phone);
    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary, this);
    m_save->setObjectName(QStringLiteral("saveQuickSupplierButton"));
    m_save->setOnPressed([this] { save(); });
    layout->addWidget(m_save);
}

// Checks the name, locks the form and starts the create call. A missing name is reported before
// the lock is taken, so the user can correct it and try again.
void AddSupplierForm::save()
{
    // The button and the phone field both lead here; the flag keeps a second press from creating
    // the supplier twice.
    if (m_saving)
        return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        BdSnackbar::error(this, QStringLiteral("Nama supplier wajib diisi"));
        return;
    }
    m_saving = true;
    m_save->setLoading(true);
    const QString phone = m_phone->text().trimmed();
    SupplierContact contact;
    // A blank phone stays unset instead of being stored as an empty string.
    if (!phone.isEmpty())
        contact.phone = phone;
    // The lock is lifted on failure, so the same input can be sent again. After success it stays
    // on, since the saved signal makes the presenter close the form.
    bdRunUseCase(
        this, SupplierActions::create(m_container, name, contact),
        BdOutcome<Supplier>{.done = [this](const Supplier &supplier) { Q_EMIT saved(supplier); },
                            .failed =
                                [this] {
                                    m_saving = false;
                                    m_save->setLoading(false);
                                },
                            .failure = QStringLiteral("Gagal menyimpan supplier")});
}

void showSupplierPicker(QWidget *context, ProviderContainer &container,
                        std::function<void(std::optional<Supplier>)> done)
{
    // The search outlives a single picker. It is cleared before the content is built, because the
    // constructor already renders the list and the new search field starts out blank.
    container.read(supplierSearchProvider)->set(QString());
    // The size of the whole window decides, not that of the widget that asked.
    const bool tablet = BreakpointX::isTablet(context->window()->size());
    auto *content = new SupplierPickerContent(container, !tablet);
    // Starts without a supplier, so a modal dismissed in some other way reports none.
    auto chosen = std::make_shared<std::optional<Supplier>>();
    const std::function<void()> close = bdPresentAdaptive(
        context, content, pickerDialogWidth, 1.0, once<std::optional<Supplier>>(chosen, done));
    // The choice must be stored before close is called, as closing runs the callback that reads
    // it. With the content as context, the connection ends when the content is destroyed.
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
    // Stays empty unless the form emits saved, which is how an unsaved close is told apart.
    auto result = std::make_shared<std::optional<Supplier>>();
    const std::function<void()> close = bdPresentAdaptive(
        context, form, addDialogWidth, 1.0, once<std::optional<Supplier>>(result, done));
    QObject::connect(form, &AddSupplierForm::saved, form, [result, close](const Supplier &s) {
        *result = s;
        close();
    });
}
