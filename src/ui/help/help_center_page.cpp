/*
 * Drives help browsing and search from three provider listeners and two optional selections, a
 * category and an article. Typed text goes into the query notifier, whose listener swaps the
 * categories and results views; loaded data is copied into members before the render methods build
 * widgets from it. Opening an item either sets a selection and has showLevel rebuild one level in
 * place, or pushes a page. The outer stack thus holds the main view and at most one level, so the
 * search survives underneath. The views must exist before the listeners are registered, because
 * those write straight into them.
 */
#include "ui/help/help_center_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_menu_view.h"
#include "ui/core/widgets/bd_search_field.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/help/help_providers.h"
#include "ui/help/help_article_detail_page.h"
#include "ui/help/help_articles_page.h"
#include "ui/help/help_widgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const BdIcon arrowForward = static_cast<BdIcon>(0xe5c8);

// A category on the tablet grid: its icon in a tinted square and an arrow, then the title and
// the subtitle, each on one line.
class HelpCategoryCard final : public QWidget
{
public:
    // The texts are copied into the labels here and the category itself is not kept, so onTap has
    // to carry its own copy of whatever it opens. An empty subtitle adds no label at all.
    HelpCategoryCard(const HelpCategory &category, const QString &subtitle,
                     std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("helpCategoryCard"));
        setProperty("slug", category.slug);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(HelpCenterPage::cardHeight);
        // Makes Qt repaint the card when the pointer enters or leaves. paintEvent reads
        // underMouse(), so without this the hover tint would lag behind the pointer.
        setAttribute(Qt::WA_Hover);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(6);
        auto *top = new QHBoxLayout;
        auto *icon = new BdIconLabel;
        icon->setObjectName(QStringLiteral("helpCategoryIcon"));
        icon->setIcon(BdIcons::icon(helpCategoryIcon(category.icon)));
        icon->setTone(AppTextTone::Primary);
        icon->setIconSize(22);
        icon->setFixedSize(40, 40);
        icon->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 8px;")
                .arg(withOpacity(AppTheme::current().colors.primary, 0.12).name(QColor::HexArgb)));
        top->addWidget(icon);
        top->addStretch(1);
        auto *arrow = new BdIconLabel;
        arrow->setIcon(BdIcons::icon(arrowForward));
        arrow->setTone(AppTextTone::Muted);
        top->addWidget(arrow, 0, Qt::AlignTop);
        column->addLayout(top);
        // Takes up the spare height of the fixed-height card, which keeps the texts at the bottom
        // edge whether or not there is a subtitle.
        column->addStretch(1);
        auto *title = new BdElidedLabel(AppTextRole::TitleSmall);
        title->setObjectName(QStringLiteral("helpCardTitle"));
        title->setWeight(700);
        title->setText(category.title);
        column->addWidget(title);
        if (!subtitle.isEmpty()) {
            auto *sub = new BdElidedLabel(AppTextRole::BodySmall);
            sub->setObjectName(QStringLiteral("helpCardSubtitle"));
            sub->setTone(AppTextTone::Muted);
            sub->setText(subtitle);
            column->addWidget(sub);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen stroke is centred on its path, so a one pixel line drawn on the widget's very edge
        // would lose its outer half. The half pixel inset keeps it inside.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(toColor(theme.colors.outline), AppTheme::outlineWidth));
        painter.setBrush(underMouse()
                             ? QColor(blend(theme.colors.surface, theme.colors.primary, 0.04))
                             : toColor(theme.colors.surface));
        painter.drawRoundedRect(box, AppTheme::radius * 2, AppTheme::radius * 2);
    }

    // The tap counts on release and inside the card, so a press that is dragged off before letting
    // go does nothing. An empty handler is skipped, as calling an empty std::function throws.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// Wraps content for vertical scrolling and hands its ownership to the scroll area. The content
// follows the viewport's width, so it has to wrap or elide to fit: there is no horizontal bar. Its
// layout must be set before this call, or Qt does not show the content.
QScrollArea *scrolling(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

int helpGridColumns(int width)
{
    if (width >= 760)
        return 3;
    if (width >= 580)
        return 2;
    return 1;
}

QString helpCategorySubtitle(const HelpCategory &category, const QHash<QString, qint64> &counts)
{
    // A slug missing from counts reads as 0 and falls through to the description, just as a stored
    // 0 does. With a count of 3 the result is "3 artikel".
    const qint64 count = counts.value(category.slug);
    if (count >= 1)
        return QString::number(count) + QStringLiteral(" artikel");
    return category.description.value_or(QString());
}

HelpCenterPage::HelpCenterPage(ProviderContainer &container, bool inShell, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_inShell(inShell)
{
    setObjectName(QStringLiteral("helpCenterPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // In the shell, shellPage gives the title to AppShell instead, so a bar here would show it
    // twice.
    if (!inShell)
        outer->addWidget(new PushedPageBar(QStringLiteral("Bantuan"), this));
    m_levels = new QStackedWidget;
    outer->addWidget(m_levels, 1);

    m_main = new QWidget;
    auto *mainColumn = new QVBoxLayout(m_main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    auto *searchRow = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 12, 16, 12);
    // The field reports its text to setQuery, which writes to the provider and does not touch the
    // views. They change through the query listener below, so any other writer of the query has
    // the same effect.
    const BdSearchFieldParts search =
        bdSearchField({.objectName = QStringLiteral("helpSearch"),
                       .hint = QStringLiteral("Cari bantuan"),
                       .clearObjectName = QStringLiteral("helpSearchClear"),
                       .mutedClear = false},
                      [this](const QString &text) { setQuery(text); });
    m_search = search.field;
    m_clear = search.clear;
    searchLayout->addWidget(m_search);
    mainColumn->addWidget(searchRow);
    mainColumn->addWidget(bdListDivider());

    m_views = new QStackedWidget;
    mainColumn->addWidget(m_views, 1);

    // Categories: a menu on phones, a grid of cards on tablets, or the empty state.
    m_categoriesBody = new QStackedWidget;
    m_menu = new BdMenuView;
    m_menu->setObjectName(QStringLiteral("helpCategoryMenu"));
    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(16, 16, 16, 16);
    m_gridLayout->setSpacing(cardSpacing);
    m_gridLayout->setAlignment(Qt::AlignTop);
    m_noCategories =
        new BdEmptyState(BdIcons::icon(BdIcon::Help), QStringLiteral("Belum ada konten bantuan"));
    m_noCategories->setMessage(
        QStringLiteral("Konten akan muncul setelah tersambung ke internet."));
    // The order matters: renderCategories picks the grid by index 1. The page in the stack is the
    // scroll area around m_grid, not m_grid itself, so setCurrentWidget(m_grid) would not find it.
    // The results stack below likewise relies on list 0, empty state 1.
    m_categoriesBody->addWidget(m_menu);
    m_categoriesBody->addWidget(scrolling(m_grid));
    m_categoriesBody->addWidget(m_noCategories);
    m_categoriesAsync = new BdAsyncView(m_categoriesBody);
    m_categoriesAsync->setObjectName(QStringLiteral("helpCategories"));
    m_categoriesAsync->setOnRetry([this] { retryHelpRead(m_container, helpCenterProvider); });
    m_views->addWidget(m_categoriesAsync);

    // Results.
    m_resultsBody = new QStackedWidget;
    auto *resultsHost = new QWidget;
    m_resultsList = new QVBoxLayout(resultsHost);
    m_resultsList->setContentsMargins(0, 0, 0, 0);
    m_resultsList->setSpacing(0);
    auto *noResults = new BdEmptyState(BdIcons::icon(BdIcon::SearchOff),
                                       QStringLiteral("Tidak ada artikel cocok"));
    noResults->setObjectName(QStringLiteral("helpNoResults"));
    noResults->setMessage(QStringLiteral("Coba kata kunci lain."));
    m_resultsBody->addWidget(scrolling(resultsHost));
    m_resultsBody->addWidget(noResults);
    m_resultsAsync = new BdAsyncView(m_resultsBody);
    m_resultsAsync->setObjectName(QStringLiteral("helpResults"));
    m_resultsAsync->setOnRetry([this] { retryHelpRead(m_container, helpSearchResultsProvider); });
    m_views->addWidget(m_resultsAsync);
    m_levels->addWidget(m_main);

    // The listeners capture this guarded pointer and return early once the page is gone. Their ids
    // are collected so that the destructor can remove them as well.
    const QPointer<HelpCenterPage> self(this);
    m_listeners << container.listen<std::shared_ptr<ValueNotifier<QString>>>(
        helpSearchQueryProvider, this, [self](const auto &) {
            if (self)
                self->showQueryView();
        });
    m_listeners << container.listen<std::shared_ptr<FutureNotifier<HelpCenterData>>>(
        helpCenterProvider, this,
        [self](const std::shared_ptr<FutureNotifier<HelpCenterData>> &notifier) {
            if (!self)
                return;
            // The members are filled before renderCategories runs, since it reads them and takes
            // no arguments. They also serve later redraws from resizeEvent, which have no notifier
            // at hand.
            self->m_categoriesAsync->setValue(notifier->state(), [&](const HelpCenterData &data) {
                self->m_categories = data.categories;
                self->m_counts = data.articleCounts;
                self->m_haveData = true;
                self->renderCategories();
            });
            // Result tiles name their category from what this holds now.
            if (notifier->state().hasValue() && self->showsResults())
                self->renderResults(self->m_results);
        },
        true);
    m_listeners << container.listen<std::shared_ptr<FutureNotifier<QList<HelpArticle>>>>(
        helpSearchResultsProvider, this,
        [self](const std::shared_ptr<FutureNotifier<QList<HelpArticle>>> &notifier) {
            if (!self)
                return;
            self->m_resultsAsync->setValue(notifier->state(), [&](const QList<HelpArticle> &rows) {
                self->m_results = rows;
                self->renderResults(rows);
            });
        },
        true);
    // Chooses the first view from the query as it stands now, which may already hold text; later
    // changes arrive through the listener.
    showQueryView();
}

HelpCenterPage::~HelpCenterPage()
{
    // The container is held by reference and used here, so it must outlive the page.
    for (const int id : std::as_const(m_listeners))
        m_container.removeListener(id);
}

QWidget *HelpCenterPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new HelpCenterPage(context.container, true);
    AppShellOptions options;
    options.title = QStringLiteral("Bantuan");
    options.body = page;
    // The shell's back handler may be called after the page has been destroyed. The guard then
    // yields false, the same answer as when nothing is selected.
    const QPointer<HelpCenterPage> guard(page);
    options.onBack = [guard] { return guard && guard->handleBack(); };
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

void HelpCenterPage::push(ProviderContainer &container, QWidget *from)
{
    PushedPage::push(from, new HelpCenterPage(container, false));
}

// Worked out afresh on each open and not stored. If the window shrinks below tablet size while a
// level is showing, that level stays, and the next item opened is pushed as a page.
bool HelpCenterPage::usesEmbeddedFlow() const
{
    return m_inShell && BreakpointX::isTablet(window()->size());
}

// Spaces at the ends do not count: " a " has one character left and keeps the categories, while
// "ab " has two and shows the results.
bool HelpCenterPage::showsResults() const
{
    return m_container.read(helpSearchQueryProvider)->state().trimmed().size() >= 2;
}

void HelpCenterPage::setQuery(const QString &text)
{
    m_clear->setVisible(!text.isEmpty());
    m_container.read(helpSearchQueryProvider)->set(text);
}

// Clears the focus only when it sits on a descendant of this page, such as the search field, so
// focus elsewhere in the application is left alone. Callers do this before the view changes, so
// that keys do not keep going to a widget that is being covered or removed.
void HelpCenterPage::dropFocus()
{
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void HelpCenterPage::openCategory(const HelpCategory &category)
{
    dropFocus();
    if (usesEmbeddedFlow()) {
        m_category = category;
        // showLevel prefers an article over a category, so an article left selected would hide the
        // list being opened.
        m_article.reset();
        showLevel();
        return;
    }
    PushedPage::push(this, new HelpArticlesPage(m_container, category, false));
}

void HelpCenterPage::openArticle(const HelpArticle &article)
{
    dropFocus();
    if (usesEmbeddedFlow()) {
        // Copied before showLevel retires the old level, which may be the list this article came
        // from. m_category stays as it is, so going back returns to that list, or to the main view
        // when the article came from the search results.
        m_article = article;
        showLevel();
        return;
    }
    PushedPage::push(this, new HelpArticleDetailPage(article, false));
}

// Undoes the innermost selection. With both set, the first call returns to the category's list and
// the second to the main view; with an article alone, one call is enough.
void HelpCenterPage::backFromDrillDown()
{
    if (m_article)
        m_article.reset();
    else
        m_category.reset();
    showLevel();
}

bool HelpCenterPage::handleBack()
{
    if (!m_category && !m_article)
        return false;
    dropFocus();
    backFromDrillDown();
    return true;
}

// Rebuilds the in-place level from the two selections, so callers change m_category or m_article
// first and then call this. The old level is always discarded, even when going back: the
// category's list is built anew, not restored.
void HelpCenterPage::showLevel()
{
    if (m_level) {
        m_levels->removeWidget(m_level);
        // Deletion is deferred because the call often starts inside this very widget, from its
        // back button or one of its article tiles. Deleting it at once would destroy the sender
        // while its handler is still running.
        m_level->deleteLater();
        m_level = nullptr;
        m_levelTitle.clear();
        m_levelSubtitle.clear();
    }
    if (!m_category && !m_article) {
        m_levels->setCurrentWidget(m_main);
        return;
    }
    QString title;
    QString subtitle;
    QWidget *content = nullptr;
    if (m_article) {
        title = m_article->title;
        // An article without a category was opened from the search results, so the subtitle names
        // those instead.
        subtitle = m_category ? m_category->title : QStringLiteral("Hasil pencarian");
        content = new HelpArticleDetailPage(*m_article, true);
    } else {
        title = m_category->title;
        subtitle = m_category->description.value_or(QString());
        if (subtitle.isEmpty())
            subtitle = QStringLiteral("Daftar artikel bantuan");
        // The callback brings a tap in the embedded list back to this page, so the article becomes
        // the next level. Capturing this is fine because the list is a descendant of the page.
        content =
            new HelpArticlesPage(m_container, *m_category, true,
                                 [this](const HelpArticle &article) { openArticle(article); });
    }

    // The level: a back button beside the title over the subtitle, a divider, the content.
    m_level = new QWidget;
    m_level->setObjectName(QStringLiteral("helpEmbeddedLevel"));
    auto *column = new QVBoxLayout(m_level);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 8, 16, 8);
    header->setSpacing(8);
    auto *back = new BdIconButton(BdIcons::icon(BdIcon::ArrowBack));
    back->setObjectName(QStringLiteral("helpLevelBack"));
    back->setToolTip(QStringLiteral("Kembali ke bantuan"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        dropFocus();
        backFromDrillDown();
    });
    header->addWidget(back);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleLabel = new BdElidedLabel(AppTextRole::TitleMedium);
    titleLabel->setWeight(700);
    titleLabel->setText(title);
    auto *subtitleLabel = new BdElidedLabel(AppTextRole::BodySmall);
    subtitleLabel->setTone(AppTextTone::Muted);
    subtitleLabel->setText(subtitle);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    header->addLayout(texts, 1);
    column->addLayout(header);
    column->addWidget(bdListDivider());
    column->addWidget(content, 1);
    m_levelTitle = title;
    m_levelSubtitle = subtitle;
    m_levels->addWidget(m_level);
    m_levels->setCurrentWidget(m_level);
}

void HelpCenterPage::showQueryView()
{
    m_views->setCurrentWidget(showsResults() ? static_cast<QWidget *>(m_resultsAsync)
                                             : m_categoriesAsync);
}

// Builds the categories in the form that suits the window, and runs for new data and when a resize
// crosses the tablet limit. The form not in use is emptied, so cards and menu entries never exist
// together.
void HelpCenterPage::renderCategories()
{
    if (!m_haveData)
        return;
    // Remembered so that resizeEvent can tell when the form must change. Until the page is placed
    // in a window, window() is the page itself, so an early choice may be corrected by a later
    // resize.
    m_renderedTablet = BreakpointX::isTablet(window()->size());
    // The list only borrows the cards, so its pointers are dropped before the layout that holds
    // them is cleared.
    m_cards.clear();
    bdClearLayout(m_gridLayout);
    // No width gives 0 columns, so this stops layoutCards from returning early and leaving new
    // cards unplaced.
    m_columns = 0;
    if (m_categories.isEmpty()) {
        m_menu->setEntries({});
        m_categoriesBody->setCurrentWidget(m_noCategories);
        return;
    }
    if (m_renderedTablet) {
        for (const HelpCategory &category : std::as_const(m_categories)) {
            // The cards start without a parent and get one when layoutCards adds them to the grid.
            // Each handler captures its category by value, so it stays valid when m_categories is
            // replaced.
            m_cards << new HelpCategoryCard(category, helpCategorySubtitle(category, m_counts),
                                            [this, category] { openCategory(category); });
        }
        m_menu->setEntries({});
        layoutCards();
        m_categoriesBody->setCurrentIndex(1);
        return;
    }
    QList<BdMenuEntry> entries;
    for (const HelpCategory &category : std::as_const(m_categories)) {
        BdMenuEntry entry;
        entry.icon = BdIcons::icon(helpCategoryIcon(category.icon));
        entry.label = category.title;
        entry.subtitle = helpCategorySubtitle(category, m_counts);
        entry.onTap = [this, category] { openCategory(category); };
        entries << entry;
    }
    m_menu->setEntries(entries);
    m_categoriesBody->setCurrentWidget(m_menu);
}

// Places the cards by the page's width less the grid's side margins. With margins of 16, a page
// 800 wide leaves 768 and gets 3 columns; at 780 it leaves 748 and gets 2. Nothing is done when
// the column count is unchanged and every card is already placed, which spares most resize steps.
void HelpCenterPage::layoutCards()
{
    const int available = std::max(0, width() - m_gridLayout->contentsMargins().left()
                                          - m_gridLayout->contentsMargins().right());
    const int columns = helpGridColumns(available);
    if (columns == m_columns && m_gridLayout->count() == m_cards.size())
        return;
    m_columns = columns;
    for (QWidget *card : std::as_const(m_cards))
        m_gridLayout->removeWidget(card);
    // Fills row by row: with 3 columns, card 4 goes to row 1, column 1.
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_gridLayout->addWidget(m_cards.at(i), int(i / columns), int(i % columns));
    // All three possible columns are set, since a grid layout keeps the stretch of a column that
    // is no longer used. Going from 3 columns to 2 would otherwise leave an empty third one taking
    // space.
    for (int c = 0; c < 3; ++c)
        m_gridLayout->setColumnStretch(c, c < columns ? 1 : 0);
}

// Builds the tiles again from scratch. The argument may be m_results itself, when the category
// listener redraws to update the names, so m_results must not be changed in here.
void HelpCenterPage::renderResults(const QList<HelpArticle> &results)
{
    bdClearLayout(m_resultsList);
    m_resultTiles.clear();
    if (results.isEmpty()) {
        m_resultsBody->setCurrentIndex(1);
        return;
    }
    QHash<QString, QString> titles;
    for (const HelpCategory &category : std::as_const(m_categories))
        titles.insert(category.slug, category.title);
    QList<QWidget *> tiles;
    for (const HelpArticle &article : results) {
        const auto title = titles.constFind(article.category);
        // A category that is not known, perhaps because the categories have not loaded yet, gives
        // a tile without a category line. The category listener draws the results again once they
        // arrive.
        auto *tile = new HelpArticleTile(
            article, title == titles.constEnd() ? std::nullopt : std::optional<QString>(*title),
            [this, article] { openArticle(article); });
        m_resultTiles << tile;
        tiles << tile;
    }
    fillArticleList(m_resultsList, tiles);
    // Absorbs the height left under a short list, so the tiles stay together at the top.
    m_resultsList->addStretch(1);
    m_resultsBody->setCurrentIndex(0);
}

void HelpCenterPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Crossing the tablet limit needs the other form, so everything is rebuilt. Within tablet size
    // only the column count can change, and the existing cards are moved.
    if (m_haveData && BreakpointX::isTablet(window()->size()) != m_renderedTablet)
        renderCategories();
    else if (m_renderedTablet)
        layoutCards();
}
