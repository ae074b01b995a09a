/*
 * Adds a customer from a small modal form with a required name and an optional phone. The button
 * and the phone field's submit both lead to save(), which validates the fields, locks the form and
 * starts the create use case. On success the callback given to setOnSaved closes the modal and
 * then reports on the page's window. On failure the form is unlocked, with its text still in place
 * for another try.
 */
#include "ui/customers/customer_form_sheet.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_adaptive_modal.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "foundation/utils/refusal_text.h"
#include "application/customers/customer_actions.h"
#include "application/customers/data/customer_phone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

CustomerFormSheet::CustomerFormSheet(ProviderContainer &container, bool tablet, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("customerFormSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    auto *title = new QLabel(QStringLiteral("Tambah Pelanggan"), this);
    title->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(title, AppTextRole::TitleMedium);
    layout->addWidget(title);

    m_name = new BdTextField(this);
    m_name->setObjectName(QStringLiteral("customerFormName"));
    m_name->setLabel(QStringLiteral("Nama"));
    m_name->setTextCapitalization(BdTextCapitalization::Words);
    // Judges the trimmed text, the same form save() passes on, so a name of spaces alone is
    // refused.
    m_name->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Nama wajib diisi");
        return std::nullopt;
    });
    m_phone = new BdTextField(this);
    m_phone->setObjectName(QStringLiteral("customerFormPhone"));
    m_phone->setLabel(QStringLiteral("Telepon (opsional)"));
    m_phone->setKeyboardType(Qt::ImhDialableCharactersOnly);
    m_phone->setValidator([](const QString &text) { return validateCustomerPhone(text); });
    m_phone->setOnSubmitted([this](const QString &) { save(); });
    auto *fields = new QHBoxLayout;
    fields->setSpacing(12);
    fields->addWidget(m_name, 1, Qt::AlignTop);
    fields->addWidget(m_phone, 1, Qt::AlignTop);
    layout->addLayout(fields);

    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary, this);
    m_save->setObjectName(QStringLiteral("customerFormSave"));
    m_save->setOnPressed([this] { save(); });
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    // On tablets the button fills the right half of its row.
    if (tablet)
        actions->addStretch(1);
    actions->addWidget(m_save, 1);
    layout->addLayout(actions);
}

// Keeps the flag and the button in step: the flag is what stops save(), the loading state is what
// the user sees.
void CustomerFormSheet::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setLoading(saving);
}

void CustomerFormSheet::save()
{
    // Submitting the phone field can call this again while the first write is still running;
    // returning here keeps one entry from creating two customers.
    if (m_saving)
        return;
    // Both checks run so that each field shows its own message.
    const bool nameOk = m_name->validate();
    const bool phoneOk = m_phone->validate();
    if (!nameOk || !phoneOk)
        return;
    const QString name = m_name->text().trimmed();
    const QString phone = m_phone->text().trimmed();
    // A phone that is empty after trimming is passed on as nullopt, not as an empty string, so "no
    // phone" has one form.
    const std::optional<QString> stored = phone.isEmpty() ? std::nullopt : std::optional(phone);
    setSaving(true);
    // Success leaves the saving flag set, so the form stays locked while it closes; a failure
    // clears it.
    bdRunUseCase(this, CustomerActions::create(m_container, name, stored),
                 BdOutcome<Customer>{.done =
                                         [this](const Customer &) {
                                             if (m_onSaved)
                                                 m_onSaved();
                                         },
                                     .failed = [this] { setSaving(false); },
                                     .failure = QStringLiteral("Gagal menyimpan pelanggan")});
}

void showCustomerForm(QWidget *context, ProviderContainer &container, std::function<void()> closed)
{
    const bool tablet = BreakpointX::isTablet(context->window()->size());
    auto *form = new CustomerFormSheet(container, tablet);
    const std::function<void()> close =
        bdPresentAdaptive(context, form, CustomerFormSheet::dialogWidth, 1.0, closed);
    // The message goes to the page's window, which outlives the closing form.
    const QPointer<QWidget> page(context);
    // Set after presenting, because the callback needs the `close` that bdPresentAdaptive returns.
    // The page is checked again since it may have gone while the write ran.
    form->setOnSaved([close, page] {
        close();
        if (page)
            BdSnackbar::success(page, QStringLiteral("Pelanggan disimpan"));
    });
}
