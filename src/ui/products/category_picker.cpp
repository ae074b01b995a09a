/*
 * Gives the product form its category input and the sheet for choosing a category. CategoryPicker
 * holds a drop-down for tablets and a tappable field for phones and shows one of them by window
 * size; both work on the same CategoryChoiceController, so they agree on the choice. Picks go to
 * the controller, whose changed signal makes both forms render again, as does a change of the
 * categories provider. The sheet knows nothing of the controller: it emits closed with its result,
 * and showCategoryPickerSheet passes that to the caller after dismissal. A category made through
 * the form comes back as an id and is read before it is chosen.
 */
#include "ui/products/category_picker.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_picker_field.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/categories/category_actions.h"
#include "application/categories/category_providers.h"
#include "application/categories/category_search.h"
#include "ui/categories/category_form_sheet.h"
#include "application/products/category_choice.h"
#include "application/products/category_picker_options.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

// Used both for opening the sheet and for the content's minimum height: a window 1000 high gives
// 600 for the sheet and 600 - 48 = 552 for the content.
constexpr double sheetHeightShare = 0.6;

using CategoriesNotifier = std::shared_ptr<FutureNotifier<QList<Category>>>;

// Gives an empty list while there is no value, so callers need no loading case. It does not look
// at hasError(), unlike CategoryDropdown::render(), which hides the select on an error.
QList<Category> listedCategories(ProviderContainer &container)
{
    const auto &state = container.read(categoriesProvider)->state();
    return state.hasValue() ? state.value() : QList<Category>();
}

// Reads the category made by the category form off the GUI thread; `found` runs on the GUI
// thread while `context` lives and only when the row exists.
void readCreated(ProviderContainer &container, QObject *context, const QString &id,
                 std::function<void(const Category &)> found)
{
    whenFinished(CategoryActions::find(container, id), context,
                 [found = std::move(found)](const QFuture<std::optional<Category>> &done) {
                     // An empty result and a failed read end alike: `found` is not called and the
                     // user sees no message.
                     try {
                         if (const std::optional<Category> category = resultOf(done))
                             found(*category);
                     } catch (...) {
                         // Not found: the choice stays as it was.
                     }
                 });
}

} // namespace

// The container and the controller are held by reference and must outlive this widget. The closing
// render() draws the present state, so the widget does not wait for a first change.
CategoryDropdown::CategoryDropdown(ProviderContainer &container, CategoryChoiceController &choice,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_choice(choice)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(this);
    // An equal minimum and maximum of 0 puts QProgressBar into its busy animation, as there is no
    // measurable progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_select = new BdSelect(this);
    m_select->setObjectName(QStringLiteral("categorySelect"));
    // The value is looked up in m_listed, the same list render() built the options from; a value
    // that categoryForValue cannot resolve leaves the choice alone.
    m_select->setOnChanged([this](const QVariant &value) {
        if (const auto picked = categoryForValue(m_listed, value.toString()))
            m_choice.select(*picked);
    });
    layout->addWidget(m_progress);
    layout->addWidget(m_select);
    container.listen<CategoriesNotifier>(categoriesProvider, this,
                                         [this](const CategoriesNotifier &) { render(); });
    connect(&choice, &CategoryChoiceController::changed, this, &CategoryDropdown::render);
    render();
}

// Shows either the bar or the select, never both. When the list is not ready it returns early,
// leaving m_listed and the hidden select with their previous content.
void CategoryDropdown::render()
{
    const auto &state = m_container.read(categoriesProvider)->state();
    const bool ready = state.hasValue() && !state.hasError();
    m_progress->setVisible(!ready);
    m_select->setVisible(ready);
    if (!ready)
        return;
    m_listed = state.value();
    const CategoryChoice &choice = m_choice.choice();
    const CategoryDropdownModel model =
        categoryDropdownModel(m_listed, choice.pickerId, choice.name);
    QList<BdSelectItem> items;
    for (const CategorySelectOption &option : model.options)
        items << BdSelectItem{option.text, option.value};
    // The options go in before the value, so the value is set against the new list and not the old
    // one.
    m_select->setItems(items);
    m_select->setValue(model.shownValue);
}

CategoryPickerField::CategoryPickerField(ProviderContainer &container,
                                         CategoryChoiceController &choice, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_choice(choice)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new BdPickerField(this);
    m_field->setObjectName(QStringLiteral("categoryPickerField"));
    m_field->setOnTap([this] { open(); });
    layout->addWidget(m_field);
    container.listen<CategoriesNotifier>(categoriesProvider, this,
                                         [this](const CategoriesNotifier &) { render(); });
    connect(&choice, &CategoryChoiceController::changed, this, &CategoryPickerField::render);
    render();
}

// Has no loading state of its own: until the categories arrive, categoryFieldText works from an
// empty list plus the id and name held by the choice. The provider listener renders again once
// they are there.
void CategoryPickerField::render()
{
    const CategoryChoice &choice = m_choice.choice();
    m_field->setText(
        categoryFieldText(listedCategories(m_container), choice.pickerId, choice.name));
}

void CategoryPickerField::open()
{
    // The sheet may report back after the form and its controller are gone; the guarded pointer
    // then reads as null and the pick is dropped. A missing pick leaves the choice as it was,
    // whereas a pick without a category is passed on and clears it.
    const QPointer<CategoryChoiceController> choice(&m_choice);
    showCategoryPickerSheet(this, m_container, [choice](std::optional<CategoryPick> pick) {
        if (pick && choice)
            choice->select(pick->category);
    });
}

// Both forms are built at once and stay alive, so a window that changes size only toggles their
// visibility and nothing chosen is lost.
CategoryPicker::CategoryPicker(ProviderContainer &container, CategoryChoiceController &choice,
                               QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_choice(choice)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tablet = new QWidget(this);
    auto *row = new QHBoxLayout(m_tablet);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_dropdown = new CategoryDropdown(container, choice, m_tablet);
    m_add = new BdIconButton(BdIcons::icon(BdIcon::Add), m_tablet);
    m_add->setObjectName(QStringLiteral("newCategoryButton"));
    m_add->setToolTip(QStringLiteral("Kategori baru"));
    m_add->setStyleSheet(QStringLiteral("border: 1px solid palette(mid); border-radius: 4px;"));
    connect(m_add, &QAbstractButton::clicked, this, [this] { addCategory(); });
    row->addWidget(m_dropdown, 1);
    row->addWidget(m_add, 0, Qt::AlignBottom);
    m_field = new CategoryPickerField(container, choice, this);
    layout->addWidget(m_tablet);
    layout->addWidget(m_field);
    place();
}

// Measures the whole window, not this widget, whose own width depends on the form around it.
bool CategoryPicker::showsTabletForm() const
{
    return BreakpointX::isTablet(window()->size());
}

void CategoryPicker::place()
{
    const bool tablet = showsTabletForm();
    m_tablet->setVisible(tablet);
    m_field->setVisible(!tablet);
}

void CategoryPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// In the constructor the widget may not yet sit in its final window, and without a parent window()
// is the widget itself. The form is therefore decided again when it is shown.
void CategoryPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    place();
}

void CategoryPicker::addCategory()
{
    // The category form can finish after this picker is destroyed, so the callback checks the
    // pointer before using it.
    const QPointer<CategoryPicker> self(this);
    showCategoryForm(this, m_container, std::nullopt, [self](std::optional<QString> created) {
        if (!created || !self)
            return;
        // The inner callback uses self unchecked because readCreated gets the picker as its
        // context and runs the callback only while that lives.
        readCreated(self->m_container, self.data(), *created,
                    [self](const Category &category) { self->m_choice.select(category); });
    });
}

// Does not dismiss itself: each way out emits closed, and whoever opened the sheet acts on it.
CategoryPickerSheet::CategoryPickerSheet(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("categoryPickerSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(16, 0, 8, 0);
    auto *title = new QLabel(QStringLiteral("Pilih Kategori"), this);
    AppTheme::setTextRole(title, AppTextRole::TitleMedium);
    heading->addWidget(title, 1);
    auto *close = new BdIconButton(BdIcons::icon(BdIcon::Close), this);
    close->setObjectName(QStringLiteral("closeCategorySheet"));
    close->setToolTip(QStringLiteral("Tutup"));
    // The empty optional means that nothing was chosen. It differs from an empty CategoryPick,
    // which the "Tanpa kategori" entry emits to choose no category.
    connect(close, &QAbstractButton::clicked, this,
            [this] { Q_EMIT closed(std::optional<CategoryPick>()); });
    heading->addWidget(close);
    layout->addLayout(heading);

    m_search = new BdTextField(this);
    m_search->setObjectName(QStringLiteral("categoryPickerSearch"));
    m_search->setHint(QStringLiteral("Cari kategori"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    m_search->setOnChanged([this](const QString &text) {
        m_query = text;
        render();
    });
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);

    m_addEntry =
        new BdListTile(BdIcons::icon(BdIcon::Add), QStringLiteral("Tambah Kategori"), this);
    m_addEntry->setDense(true);
    m_addEntry->setOnTap([this] { addNew(); });
    layout->addWidget(m_addEntry);
    layout->addWidget(bdListDivider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *listArea = new QWidget;
    m_list = new QVBoxLayout(listArea);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    // Keeps short lists at the top. It must remain the last layout item, since render() clears
    // down to it and inserts the entries before it.
    m_list->addStretch(1);
    scroll->setWidget(listArea);
    layout->addWidget(scroll, 1);

    container.listen<CategoriesNotifier>(categoriesProvider, this,
                                         [this](const CategoriesNotifier &) { render(); });
    render();
}

QStringList CategoryPickerSheet::entryTexts() const
{
    QStringList texts;
    for (const BdListTile *entry : m_entries)
        texts << entry->titleLabel()->text();
    return texts;
}

// Rebuilds the entries after each change of the query or the categories. "Tanpa kategori" is added
// outside the filter, so it stays available even when the query matches nothing.
void CategoryPickerSheet::render()
{
    m_listed = filterCategories(listedCategories(m_container), m_query);
    // Stops at one item to spare the trailing stretch: three entries plus the stretch go from 4 to
    // 1. takeAt() only detaches, so the widget and its layout item are deleted separately.
    while (m_list->count() > 1) {
        QLayoutItem *item = m_list->takeAt(0);
        delete item->widget();
        delete item;
    }
    // The pointers in it refer to the widgets just deleted, and its size is used below as the
    // insert position.
    m_entries.clear();
    auto *none = new BdListTile(QIcon(), noCategoryText);
    none->setDense(true);
    none->setOnTap([this] { Q_EMIT closed(CategoryPick{}); });
    m_list->insertWidget(0, none);
    m_entries << none;
    for (const Category &category : m_listed) {
        auto *entry = new BdListTile(QIcon(), category.name);
        entry->setDense(true);
        // The category is captured by value because m_listed is replaced by the next render().
        entry->setOnTap([this, category] { Q_EMIT closed(CategoryPick{category}); });
        // The size before appending is the next free position: 1 for the first category, right
        // after "Tanpa kategori" and still ahead of the stretch.
        m_list->insertWidget(int(m_entries.size()), entry);
        m_entries << entry;
    }
}

// Creating a category here also chooses it: once the new row is read, closed is emitted with it
// and the sheet goes away. Cancelling the form, or a failed read, leaves the sheet open.
void CategoryPickerSheet::addNew()
{
    const QPointer<CategoryPickerSheet> self(this);
    showCategoryForm(this, m_container, std::nullopt, [self](std::optional<QString> created) {
        if (!created || !self)
            return;
        readCreated(self->m_container, self.data(), *created, [self](const Category &category) {
            Q_EMIT self->closed(CategoryPick{category});
        });
    });
}

void showCategoryPickerSheet(QWidget *context, ProviderContainer &container,
                             std::function<void(std::optional<CategoryPick>)> done)
{
    auto *content = new CategoryPickerSheet(container);
    // Sized to the sheet's share less its handle, so the list scrolls rather than the sheet.
    content->setMinimumHeight(int(context->window()->height() * sheetHeightShare) - 48);
    QPointer<BdBottomSheet> sheet = BdBottomSheet::open(context, content, sheetHeightShare);
    // Shared by the two handlers below and empty at first, so a sheet dismissed without a closed
    // signal reports no pick.
    auto result = std::make_shared<std::optional<CategoryPick>>();
    // The pick is stored before dismiss() is called, because the dismissed handler reads it.
    QObject::connect(content, &CategoryPickerSheet::closed, sheet.data(),
                     [sheet, result](const std::optional<CategoryPick> &pick) {
                         *result = pick;
                         if (sheet)
                             sheet->dismiss();
                     });
    // `done` hangs on dismissed rather than closed, so one path serves picks, the close button and
    // other dismissals.
    QObject::connect(sheet.data(), &BdBottomSheet::dismissed, sheet.data(),
                     [result, done = std::move(done)] {
                         if (done)
                             done(*result);
                     });
}
