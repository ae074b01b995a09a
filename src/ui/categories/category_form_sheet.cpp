/*
 * Adds, renames or deletes one category and reports the end through closed. Whether m_category
 * holds a value sets the mode: the heading, the delete button, the prefilled name and the id given
 * to the save action all follow from it. save and remove both enter the saving state and run their
 * action through bdRunUseCase; success emits closed, failure leaves the saving state so the user
 * can try again. showCategoryForm hosts the form in a bottom sheet and passes the result on once
 * that sheet is dismissed.
 */
#include "ui/categories/category_form_sheet.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_extra_icons.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/categories/category_actions.h"
#include "application/categories/category_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

CategoryFormSheet::CategoryFormSheet(ProviderContainer &container, std::optional<Category> category,
                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_category(std::move(category))
{
    setObjectName(QStringLiteral("categoryForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(
        m_category ? QStringLiteral("Edit Kategori") : QStringLiteral("Tambah Kategori"), this);
    AppTheme::setTextRole(title, AppTextRole::TitleMedium);
    heading->addWidget(title, 1);
    // A new category has nothing to delete, so m_delete stays null then and setSaving has to check
    // it.
    if (m_category) {
        m_delete = new BdIconButton(BdIcons::icon(BdExtraIcons::deleteOutline), this);
        m_delete->setObjectName(QStringLiteral("deleteCategoryButton"));
        m_delete->setTone(AppTextTone::Error);
        m_delete->setToolTip(QStringLiteral("Hapus kategori"));
        connect(m_delete, &QAbstractButton::clicked, this, [this] { remove(); });
        heading->addWidget(m_delete);
    }
    layout->addLayout(heading);

    m_name = new BdTextField(this);
    m_name->setObjectName(QStringLiteral("categoryName"));
    m_name->setLabel(QStringLiteral("Nama kategori"));
    m_name->setTextCapitalization(BdTextCapitalization::Sentences);
    m_name->setText(m_category ? m_category->name : QString());
    // Judges the trimmed text, as save stores it: a name of spaces only is refused, and nullopt
    // means the name is accepted.
    m_name->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Nama kategori wajib diisi");
        return std::nullopt;
    });
    // Submitting the field takes the same path as the button, including the guard against a second
    // save.
    m_name->setOnSubmitted([this](const QString &) { save(); });
    layout->addWidget(m_name);

    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary, this);
    m_save->setObjectName(QStringLiteral("saveCategoryButton"));
    m_save->setOnPressed([this] { save(); });
    layout->addWidget(m_save);
}

// Marks a write as running for both save and remove, which refuse to start while it is set.
void CategoryFormSheet::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setLoading(saving);
    if (m_delete)
        m_delete->setEnabled(!saving);
}

void CategoryFormSheet::save()
{
    // A running write is checked first, so a repeated press neither validates again nor starts a
    // second action.
    if (m_saving || !m_name->validate())
        return;
    const QString name = m_name->text().trimmed();
    setSaving(true);
    // No id asks for a new category, an id for a change to that one.
    const std::optional<QString> id = m_category ? std::optional(m_category->id) : std::nullopt;
    bdRunUseCase(
        this, CategoryActions::save(m_container, id, name),
        BdOutcome<std::optional<QString>>{
            .success = QStringLiteral("Kategori disimpan"),
            .done = [this](const std::optional<QString> &created) { Q_EMIT closed(created); },
            .failed = [this] { setSaving(false); },
            .failure = QStringLiteral("Gagal menyimpan kategori")});
}

void CategoryFormSheet::remove()
{
    if (!m_category || m_saving)
        return;
    const QString message = QStringLiteral("\"%1\" akan dihapus.").arg(m_category->name);
    // The answer comes through a callback, and the form may be gone by then; the pointer turns
    // null in that case and nothing is deleted.
    const QPointer<CategoryFormSheet> self(this);
    bdConfirm(this, message, QStringLiteral("Hapus kategori?"), [self](bool confirmed) {
        if (!confirmed || !self)
            return;
        // Entered only after a yes, so a declined question leaves the form usable as it was.
        self->setSaving(true);
        const QString id = self->m_category->id;
        // This is the form itself, not the bottom sheet around it. It is also the first argument
        // to bdRunUseCase, as in save.
        CategoryFormSheet *sheet = self.data();
        bdRunUseCase(sheet, CategoryActions::remove(self->m_container, id),
                     BdOutcome<void>{.success = QStringLiteral("Kategori dihapus"),
                                     .done = [sheet] { Q_EMIT sheet->closed(std::nullopt); },
                                     .failed = [sheet] { sheet->setSaving(false); },
                                     .failure = QStringLiteral("Gagal menghapus kategori")});
    });
}

void showCategoryForm(QWidget *context, ProviderContainer &container,
                      const std::optional<Category> &category,
                      std::function<void(std::optional<QString>)> done)
{
    auto *form = new CategoryFormSheet(container, category);
    QPointer<BdBottomSheet> sheet = BdBottomSheet::open(context, form, 0.9);
    // Shared by the two handlers below. It starts empty, so a sheet dismissed without saving
    // reports nullopt, the same as after a delete.
    auto result = std::make_shared<std::optional<QString>>();
    // The result is stored before dismiss is called, because the dismissed handler reads it.
    QObject::connect(form, &CategoryFormSheet::closed, sheet.data(),
                     [sheet, result](const std::optional<QString> &created) {
                         *result = created;
                         if (sheet)
                             sheet->dismiss();
                     });
    // The caller hears back on dismissal, however it came about, and not at the moment of saving.
    // An empty done is skipped, since calling it would throw.
    QObject::connect(sheet.data(), &BdBottomSheet::dismissed, sheet.data(),
                     [result, done = std::move(done)] {
                         if (done)
                             done(*result);
                     });
}
