/*
 * Shows the categories as a searchable list that follows categoriesProvider. A provider change
 * runs render, whose callback keeps the full list in m_all, picks the empty notice or the listing,
 * and calls renderList. Typing only alters m_query and calls renderList as well, so a search
 * filters the list already held. Rows are made in renderList alone, with m_shown recording what
 * they stand for. The route function at the end either returns the page bare or puts it into the
 * shell with its own add action.
 */
#include "ui/categories/categories_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_extra_icons.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/categories/category_providers.h"
#include "application/categories/category_search.h"
#include "ui/categories/category_form_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Indexes into m_stack, so their order must match the order in which the constructor adds the two
// pages.
enum StackPage { NoCategories, Listing };

// Made without a parent; adding it to the app bar's layout gives it one.
QFrame *verticalDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedSize(1, 24);
    // The colour is read once, when the line is made, and name() writes it as #rrggbb, leaving out
    // any alpha.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(QColor::fromRgba(AppTheme::current().colors.outline).name()));
    return line;
}

} // namespace

const QString CategoriesPage::title = QStringLiteral("Kategori");

CategoriesPage::CategoriesPage(ProviderContainer &container, bool inShell, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("categoriesPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Inside the shell this block is skipped and both app bar pointers stay null.
    if (!inShell) {
        m_appBar = new QWidget;
        m_appBar->setObjectName(QStringLiteral("categoriesAppBar"));
        m_appBar->setFixedHeight(56);
        auto *bar = new QHBoxLayout(m_appBar);
        bar->setContentsMargins(4, 0, 0, 0);
        bar->setSpacing(8);
        auto *back = new BdIconButton(BdIcons::icon(BdIcon::ArrowBack), m_appBar);
        back->setToolTip(QStringLiteral("Kembali"));
        connect(back, &QAbstractButton::clicked, this,
                [this] { m_container.read(routerProvider)->pop(); });
        bar->addWidget(back);
        auto *heading = new QLabel(title, m_appBar);
        AppTheme::setTextRole(heading, AppTextRole::TitleLarge);
        bar->addWidget(heading, 1);
        // The role decides here whether the button exists at all; addCategory asks for it again at
        // each press.
        if (canEdit()) {
            bar->addWidget(verticalDivider());
            m_appBarAdd = new BdButton(QStringLiteral("+ Tambah"), BdButtonVariant::Text, m_appBar);
            m_appBarAdd->setExpand(false);
            m_appBarAdd->setOnPressed([this] { addCategory(); });
            bar->addWidget(m_appBarAdd);
        }
        bar->addSpacing(8);
        layout->addWidget(m_appBar);
        auto *line = new QFrame;
        line->setProperty("bdDivider", true);
        layout->addWidget(line);
    }

    m_stack = new QStackedWidget;
    m_noCategories =
        new BdEmptyState(BdIcons::icon(BdIcon::Category), QStringLiteral("Belum ada kategori"));
    m_noCategories->setMessage(QStringLiteral("Tambahkan kategori untuk mengelompokkan produk."));
    if (canEdit())
        m_noCategories->setAction(QStringLiteral("Tambah Kategori"), [this] { addCategory(); });
    m_stack->addWidget(m_noCategories);

    auto *listing = new QWidget;
    auto *listingLayout = new QVBoxLayout(listing);
    listingLayout->setContentsMargins(0, 0, 0, 0);
    listingLayout->setSpacing(0);
    m_search = new BdTextField;
    m_search->setObjectName(QStringLiteral("categorySearch"));
    m_search->setHint(QStringLiteral("Cari kategori"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    auto *clear = new BdIconButton(BdIcons::icon(BdIcon::Close));
    clear->setObjectName(QStringLiteral("clearCategorySearch"));
    clear->setToolTip(QStringLiteral("Bersihkan"));
    clear->hide();
    // Resets the query and redraws directly, so the full list returns whether or not setText
    // reports a change. A second renderList with the same result returns early.
    connect(clear, &QAbstractButton::clicked, this, [this] {
        m_search->setText(QString());
        m_query.clear();
        renderList();
    });
    m_search->setSuffix(clear);
    // The query is the trimmed text: " teh " searches for "teh", and a field holding only spaces
    // counts as no search, with the clear button hidden.
    m_search->setOnChanged([this, clear](const QString &text) {
        m_query = text.trimmed();
        clear->setVisible(!m_query.isEmpty());
        renderList();
    });
    auto *searchRow = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 12, 16, 12);
    searchLayout->addWidget(m_search);
    listingLayout->addWidget(searchRow);
    auto *line = new QFrame;
    line->setProperty("bdDivider", true);
    listingLayout->addWidget(line);

    // Index 0 is the no-match notice and 1 the scrolling list; renderList switches between them by
    // these numbers.
    auto *results = m_results = new QStackedWidget;
    m_noMatches = new BdEmptyState(BdIcons::icon(BdIcon::SearchOff),
                                   QStringLiteral("Tidak ada kategori cocok"));
    m_noMatches->setMessage(QStringLiteral("Coba kata kunci lain."));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listArea = new QWidget;
    m_list = new QVBoxLayout(m_listArea);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    // The stretch keeps a short list at the top. It must stay the last item, since renderList
    // inserts before it and clears everything but it.
    m_list->addStretch(1);
    scroll->setWidget(m_listArea);
    results->addWidget(m_noMatches);
    results->addWidget(scroll);
    results->setObjectName(QStringLiteral("categoryResults"));
    listingLayout->addWidget(results, 1);
    m_stack->addWidget(listing);

    m_async = new BdAsyncView(m_stack, this);
    m_async->setOnRetry(retryOf(m_container, categoriesProvider));
    layout->addWidget(m_async, 1);

    // Listening starts only once the widgets exist, because render reaches m_async, m_stack,
    // m_results and m_list. The direct call below draws the state the provider already has.
    container.listen<std::shared_ptr<FutureNotifier<QList<Category>>>>(
        categoriesProvider, this,
        [this](const std::shared_ptr<FutureNotifier<QList<Category>>> &) { render(); });
    render();
}

// Everyone but a Kasir may edit. The role is read afresh on each call, not stored.
bool CategoriesPage::canEdit() const
{
    return m_container.read(effectiveRoleProvider) != StaffRole::Kasir;
}

void CategoriesPage::addCategory()
{
    if (canEdit())
        showCategoryForm(this, m_container);
}

// Taken from m_shown, so the names follow the current search and leave out filtered categories.
QStringList CategoriesPage::shownNames() const
{
    QStringList names;
    for (const Category &category : m_shown)
        names << category.name;
    return names;
}

void CategoriesPage::render()
{
    const auto categories = m_container.read(categoriesProvider);
    m_async->setValue(categories->state(), [this](const QList<Category> &list) {
        m_all = list;
        // Judged by the full list, not the filtered one. With three categories and a search that
        // matches none, the listing stays up, so the search field can still be changed.
        m_stack->setCurrentIndex(list.isEmpty() ? NoCategories : Listing);
        renderList();
    });
}

void CategoriesPage::renderList()
{
    const QList<Category> shown = filterCategories(m_all, m_query);
    // Set before the early return below, so the right face shows even when no row is rebuilt.
    m_results->setCurrentIndex(shown.isEmpty() ? 0 : 1);
    // An unchanged result keeps its row widgets. The size check also makes sure that m_rows is in
    // step with m_shown before the rebuild is skipped.
    if (shown == m_shown && m_rows.size() == shown.size())
        return;
    m_shown = shown;
    // takeAt hands over the layout item but leaves its widget alive, so both are deleted. Three
    // rows with two dividers and the stretch make six items: five go, and the loop ends at the
    // stretch.
    while (m_list->count() > 1) {
        QLayoutItem *item = m_list->takeAt(0);
        delete item->widget();
        delete item;
    }
    // The old pointers refer to deleted rows by now and must go before new ones are added.
    m_rows.clear();
    const bool editable = canEdit();
    // Counts layout positions, dividers included: three categories put rows at 0, 2 and 4 and
    // dividers at 1 and 3, pushing the stretch to 5.
    int at = 0;
    for (const Category &category : shown) {
        if (at > 0)
            m_list->insertWidget(at++, bdListDivider());
        auto *row = new BdListTile(BdIcons::icon(BdExtraIcons::label), category.name);
        row->setDense(true);
        // The handler holds its own copy of the category, as the list looped over ends with this
        // call. Without edit rights a row gets no handler.
        if (editable)
            row->setOnTap([this, category] { showCategoryForm(this, m_container, category); });
        m_list->insertWidget(at++, row);
        m_rows << row;
    }
}

QWidget *categoriesRoutePage(const RoutePageContext &context, QWidget *parent)
{
    if (!context.inShell)
        return new CategoriesPage(context.container, false, parent);
    auto *page = new CategoriesPage(context.container, true);
    AppShellOptions options;
    options.title = CategoriesPage::title;
    options.body = page;
    if (page->canEdit()) {
        auto *add = new BdTopBarAction(BdIcons::icon(BdIcon::Add), QStringLiteral("Tambah"));
        add->setObjectName(QStringLiteral("addCategoryAction"));
        // Holds the page as a plain pointer, so the page has to live as long as this button can be
        // pressed; both are handed to the same AppShell.
        add->setOnPressed([page] { page->addCategory(); });
        options.actions = {add};
    }
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
