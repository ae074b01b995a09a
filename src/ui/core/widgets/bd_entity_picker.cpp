/*
 * Lays out two reusable pieces: a searchable list of names and phones, and a small form that adds
 * such a record. The picker wires its buttons, search field and table to handlers its subclass
 * sets, and turns the subclass's rows into labels. The form trims and checks the input, locks
 * itself and passes the values to submit(); the subclass unlocks it with saveFailed() if storing
 * fails.
 */
#include "ui/core/widgets/bd_entity_picker.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_table.h"
#include "ui/core/widgets/bd_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int listHeight = 320;
constexpr int sheetListMinHeight = 160;

QLabel *entityLabel(const QString &text, AppTextRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // By default QLabel guesses the format, so a record name that looks like HTML would be
    // rendered as such; plain text shows it as typed.
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    return label;
}

} // namespace

BdEntityPicker::BdEntityPicker(const BdEntityPickerTexts &texts, bool inSheet, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(texts.objectName);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(entityLabel(texts.title, AppTextRole::TitleMedium, this), 1);
    auto *addButton = new BdIconButton(BdIcons::icon(texts.addIcon), this);
    addButton->setObjectName(texts.addObjectName);
    addButton->setToolTip(texts.addTip);
    // The handler is looked up at click time, so it can be set after construction; without one the
    // click does nothing.
    connect(addButton, &QAbstractButton::clicked, this, [this] {
        if (m_onAdd)
            m_onAdd();
    });
    auto *closeButton = new BdIconButton(BdIcons::icon(BdIcon::Close), this);
    closeButton->setObjectName(QStringLiteral("closePickerButton"));
    closeButton->setToolTip(QStringLiteral("Tutup"));
    connect(closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    header->addWidget(addButton);
    header->addWidget(closeButton);
    m_layout->addLayout(header);

    m_search = new BdTextField(this);
    m_search->setObjectName(texts.searchObjectName);
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    m_search->setHint(texts.searchHint);
    m_layout->addWidget(m_search);

    BdColumn nameColumn;
    nameColumn.label = QStringLiteral("Nama");
    nameColumn.flex = 3;
    BdColumn phoneColumn;
    phoneColumn.label = QStringLiteral("Telepon");
    phoneColumn.flex = 2;
    m_table = new BdTable({nameColumn, phoneColumn});
    if (texts.rowMinHeight)
        m_table->setRowMinHeight(*texts.rowMinHeight);
    auto *empty = new BdEmptyState(BdIcons::icon(texts.emptyIcon), texts.emptyTitle);
    empty->setMessage(texts.emptyMessage);
    m_table->setEmpty(empty);
    m_async = new BdAsyncView(m_table, this);
    // In a sheet the list may take from 160 to 320 pixels. Otherwise both limits are already 320,
    // and the maximum set below changes nothing.
    if (inSheet)
        m_async->setMinimumHeight(sheetListMinHeight);
    else
        m_async->setFixedHeight(listHeight);
    m_async->setMaximumHeight(listHeight);
    m_layout->addWidget(m_async, 1);
}

void BdEntityPicker::setOnSearch(std::function<void(const QString &)> onSearch)
{
    m_search->setOnChanged(std::move(onSearch));
}

void BdEntityPicker::setOnRowTap(std::function<void(int)> onRowTap)
{
    m_table->setOnRowTap(std::move(onRowTap));
}

void BdEntityPicker::setOnRetry(std::function<void()> onRetry)
{
    m_async->setOnRetry(std::move(onRetry));
}

void BdEntityPicker::addBelowSearch(QWidget *widget, Qt::Alignment alignment)
{
    // The position is looked up on each call, so a second widget added this way lands above the
    // first, directly under the search field.
    m_layout->insertWidget(m_layout->indexOf(m_search) + 1, widget, 0, alignment);
}

void BdEntityPicker::showRows(int count, const std::function<Row(int)> &rowAt)
{
    // Captures a copy of rowAt, not the caller's reference, so the row builder does not depend on
    // how long the caller's function lives.
    m_table->setRows(count, [rowAt](int at) {
        const Row row = rowAt(at);
        auto *name = entityLabel(row.name, AppTextRole::BodyMedium, nullptr);
        QFont font = name->font();
        font.setWeight(QFont::Medium);
        name->setFont(font);
        // A missing phone, an empty one and one of spaces alone all become an empty string here,
        // so all three get the dash.
        const QString phone = row.phone.value_or(QString()).trimmed();
        auto *phoneLabel = entityLabel(phone.isEmpty() ? QStringLiteral("—") : phone,
                                       AppTextRole::BodyMedium, nullptr);
        if (phone.isEmpty())
            AppTheme::setTextTone(phoneLabel, AppTextTone::Muted);
        return QList<QWidget *>{name, phoneLabel};
    });
}

BdQuickAddForm::BdQuickAddForm(const BdQuickAddTexts &texts, QWidget *parent)
    : QWidget(parent)
    , m_nameRequired(texts.nameRequired)
{
    setObjectName(texts.objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(entityLabel(texts.title, AppTextRole::TitleMedium, this));
    m_name = new BdTextField(this);
    m_name->setObjectName(texts.nameObjectName);
    m_name->setLabel(QStringLiteral("Nama"));
    if (texts.capitalizeWords)
        m_name->setTextCapitalization(BdTextCapitalization::Words);
    m_phone = new BdTextField(this);
    m_phone->setObjectName(texts.phoneObjectName);
    m_phone->setLabel(QStringLiteral("Telepon (opsional)"));
    m_phone->setKeyboardType(Qt::ImhDialableCharactersOnly);
    // Submitting the phone field takes the same path as the button, with the same name check and
    // the same guard against a second save.
    m_phone->setOnSubmitted([this](const QString &) { save(); });
    if (texts.fieldsInRow) {
        auto *fields = new QHBoxLayout;
        fields->setSpacing(12);
        fields->addWidget(m_name, 1);
        fields->addWidget(m_phone, 1);
        layout->addLayout(fields);
        layout->addSpacing(12);
    } else {
        layout->addWidget(m_name);
        layout->addWidget(m_phone);
    }
    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary, this);
    m_save->setObjectName(texts.saveObjectName);
    m_save->setOnPressed([this] { save(); });
    layout->addWidget(m_save);
}

// The name is checked before the form locks, so a blank name reports its error and leaves the form
// ready for another try.
void BdQuickAddForm::save()
{
    if (m_saving)
        return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        BdSnackbar::error(this, m_nameRequired);
        return;
    }
    // Set before submit() is called: if submit() fails at once and calls saveFailed() from within,
    // the lock must already be there to be released.
    m_saving = true;
    m_save->setLoading(true);
    const QString phone = m_phone->text().trimmed();
    // A phone of " 0812 " is passed on as "0812", and one of spaces alone as no value, never as an
    // empty string.
    submit(name, phone.isEmpty() ? std::nullopt : std::optional(phone));
}

// The only place that clears the lock, so after a successful save the form stays locked.
void BdQuickAddForm::saveFailed()
{
    m_saving = false;
    m_save->setLoading(false);
}
