/*
 * Builds the form that adds or edits one supplier, and presents it. The constructor lays the
 * fields out in one or two columns and fills them from the given supplier, if there is one. Saving
 * runs in a fixed order: check the fields, lock the form, start the create or update action, then
 * either emit saved() or unlock for another try. showSupplierForm() ties saved() to the close
 * function of the dialog or sheet, so a successful save is what closes it from within.
 */
#include "ui/suppliers/supplier_form_sheet.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_adaptive_modal.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/suppliers/supplier_actions.h"
#include "application/suppliers/supplier_providers.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int dialogWidth = 480;

// Turns blank input into none, so an emptied field reaches the action as missing and not as an
// empty string: "  " gives none and " 0812 " gives "0812".
std::optional<QString> blankToNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

BdTextField *field(const QString &name, const QString &label, QWidget *parent)
{
    auto *f = new BdTextField(parent);
    f->setObjectName(name);
    f->setLabel(label);
    return f;
}

// Does nothing when the field has no editor widget, so callers needn't check for one.
void focusField(BdTextField *f)
{
    if (QWidget *editor = f->editor())
        editor->setFocus(Qt::OtherFocusReason);
}

} // namespace

// The supplier decides the mode for the form's whole life: with one the title and texts are those
// of an edit and save() updates it, without one save() creates. The layout is also chosen once,
// from tablet, and doesn't follow later size changes.
SupplierFormSheet::SupplierFormSheet(ProviderContainer &container, std::optional<Supplier> supplier,
                                     bool tablet, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_supplier(std::move(supplier))
{
    setObjectName(QStringLiteral("supplierForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(
        m_supplier ? QStringLiteral("Edit Supplier") : QStringLiteral("Tambah Supplier"), this);
    AppTheme::setTextRole(title, AppTextRole::TitleMedium);
    layout->addWidget(title);

    m_name = field(QStringLiteral("supplierName"), QStringLiteral("Nama"), this);
    m_name->setValidator([](const QString &text) { return validateSupplierName(text); });
    m_phone = field(QStringLiteral("supplierPhone"), QStringLiteral("Telepon (opsional)"), this);
    m_phone->setKeyboardType(Qt::ImhDialableCharactersOnly);
    m_email = field(QStringLiteral("supplierEmail"), QStringLiteral("Email (opsional)"), this);
    m_email->setKeyboardType(Qt::ImhEmailCharactersOnly);
    m_email->setValidator([](const QString &text) { return validateOptionalSupplierEmail(text); });
    m_address = field(QStringLiteral("supplierAddress"), QStringLiteral("Alamat (opsional)"), this);
    m_address->setMaxLines(2);
    m_website = field(QStringLiteral("supplierWebsite"),
                      QStringLiteral("Website / Sosial Media (opsional)"), this);
    m_website->setKeyboardType(Qt::ImhUrlCharactersOnly);
    m_website->setValidator(
        [](const QString &text) { return validateOptionalSupplierWebsite(text); });
    // Phone and address have no validator, so only these three take part here and in save().
    for (BdTextField *validated : {m_name, m_email, m_website})
        validated->setAutovalidateMode(BdAutovalidateMode::OnUserInteraction);
    // Submitting the last text field saves as the button does; m_saving in save() keeps the two
    // paths from starting two saves.
    m_website->setOnSubmitted([this](const QString &) { save(); });
    if (m_supplier) {
        m_name->setText(m_supplier->name);
        m_phone->setText(m_supplier->phone.value_or(QString()));
        m_email->setText(m_supplier->email.value_or(QString()));
        m_address->setText(m_supplier->address.value_or(QString()));
        m_website->setText(m_supplier->website.value_or(QString()));
    }

    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary, this);
    m_save->setObjectName(QStringLiteral("saveSupplierButton"));
    m_save->setOnPressed([this] { save(); });

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // Two equal columns: name and phone, then email and address, then the website across both,
    // with the button under the right column.
    if (tablet) {
        grid->addWidget(m_name, 0, 0);
        grid->addWidget(m_phone, 0, 1);
        grid->addWidget(m_email, 1, 0);
        grid->addWidget(m_address, 1, 1);
        grid->addWidget(m_website, 2, 0, 1, 2);
        grid->addWidget(m_save, 3, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    } else {
        int row = 0;
        // The casts give the braced list a single element type; fields and button are different
        // classes, so the loop wouldn't compile without them. The list order is the order on
        // screen.
        for (QWidget *w : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_phone),
                           static_cast<QWidget *>(m_email), static_cast<QWidget *>(m_address),
                           static_cast<QWidget *>(m_website), static_cast<QWidget *>(m_save)})
            grid->addWidget(w, row++, 0);
    }
    layout->addLayout(grid);
}

// Ignores calls while a save is running. After a success m_saving stays true, so a form that is
// about to close can't save again.
void SupplierFormSheet::save()
{
    if (m_saving)
        return;
    // Each result is taken before the test, because joining the calls with && would skip the later
    // fields after the first failure.
    const bool nameOk = m_name->validate();
    const bool emailOk = m_email->validate();
    const bool websiteOk = m_website->validate();
    if (!nameOk || !emailOk || !websiteOk) {
        // Focus goes to the first failing field in screen order: with a bad email and a bad
        // website it lands on the email.
        focusField(!nameOk ? m_name : !emailOk ? m_email : m_website);
        return;
    }
    m_saving = true;
    m_save->setLoading(true);
    const QString name = m_name->text().trimmed();
    const SupplierContact contact{blankToNone(m_phone->text()), blankToNone(m_email->text()),
                                  blankToNone(m_address->text()), blankToNone(m_website->text())};
    // The id comes from the supplier the form was opened with, and its presence alone picks update
    // over create.
    const std::optional<QString> id = m_supplier ? std::optional(m_supplier->id) : std::nullopt;
    // create() yields the new supplier and update() yields nothing, so the former is converted to
    // QFuture<void> to give both branches one type. The created supplier is dropped; the quick add
    // form is the one that returns it.
    QFuture<void> saving = id ? SupplierActions::update(m_container, *id, name, contact)
                              : QFuture<void>(SupplierActions::create(m_container, name, contact));
    bdRunUseCase(this, saving,
                 BdOutcome<void>{.success = QStringLiteral("Supplier disimpan"),
                                 .done = [this] { Q_EMIT saved(); },
                                 .failed =
                                     [this] {
                                         // Both the guard and the loading state must be undone
                                         // here, or the form would stay open but refuse another
                                         // try.
                                         m_saving = false;
                                         m_save->setLoading(false);
                                     },
                                 .failure = QStringLiteral("Gagal menyimpan supplier")});
}

// Measures the whole window, not the calling widget, to choose the layout. The form is created
// without a parent and handed to bdPresentAdaptive().
void showSupplierForm(QWidget *context, ProviderContainer &container,
                      const std::optional<Supplier> &supplier, std::function<void()> closed)
{
    const bool tablet = BreakpointX::isTablet(context->window()->size());
    auto *form = new SupplierFormSheet(container, supplier, tablet);
    // A std::function may be copied, so the callback sits behind a shared pointer: all copies of
    // the lambda below then see the same spent or unspent state.
    auto once = std::make_shared<std::function<void()>>(std::move(closed));
    const std::function<void()> close = bdPresentAdaptive(context, form, dialogWidth, 1.0, [once] {
        if (*once) {
            // The callback is moved out and cleared before it runs, so a second close, even one
            // made from inside run(), finds nothing to call. A moved-from std::function has no
            // guaranteed state, hence the explicit null.
            auto run = std::move(*once);
            *once = nullptr;
            run();
        }
    });
    QObject::connect(form, &SupplierFormSheet::saved, form, [close] { close(); });
}
