/*
 * Shows the articles of one help category, driven by the provider for the category's slug. Each
 * notification hands the notifier's state to the async view, whose value callback rebuilds the
 * tiles and then selects the list or the empty state. Choosing a tile ends in open(), which hands
 * the article to the owner's callback or pushes a detail page.
 */
#include "ui/help/help_articles_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icons.h"
#include "application/help/help_providers.h"
#include "ui/help/help_article_detail_page.h"
#include "ui/help/help_widgets.h"

#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

HelpArticlesPage::HelpArticlesPage(ProviderContainer &container, const HelpCategory &category,
                                   bool embedded, OpenArticle openArticle, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_category(category)
    , m_embedded(embedded)
    , m_openArticle(std::move(openArticle))
{
    setObjectName(QStringLiteral("helpArticlesPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!embedded)
        outer->addWidget(new PushedPageBar(category.title, this));

    auto *body = new QWidget;
    auto *stack = new QStackedLayout(body);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listHost = new QWidget;
    m_list = new QVBoxLayout(m_listHost);
    m_list->setSpacing(0);
    scroll->setWidget(m_listHost);
    m_empty = new BdEmptyState(BdIcons::icon(BdIcon::Help), QStringLiteral("Belum ada artikel"));
    m_empty->setMessage(QStringLiteral("Artikel untuk kategori ini akan segera ditambahkan."));
    // The order matters: the listener selects by index, 0 for the list and 1 for the empty state.
    stack->addWidget(scroll);
    stack->addWidget(m_empty);
    m_async = new BdAsyncView(body);
    const QString slug = category.slug;
    m_async->setOnRetry([this, slug] { retryHelpRead(m_container, helpArticlesProvider(slug)); });
    outer->addWidget(m_async, 1);

    using Notifier = std::shared_ptr<FutureNotifier<QList<HelpArticle>>>;
    // Becomes null once the page is destroyed; the callback tests it before touching the page or
    // the raw stack pointer.
    const QPointer<HelpArticlesPage> self(this);
    container.listen<Notifier>(
        helpArticlesProvider(slug), this,
        [self, stack](const Notifier &notifier) {
            if (!self)
                return;
            self->m_async->setValue(notifier->state(), [&](const QList<HelpArticle> &articles) {
                self->render(articles);
                stack->setCurrentIndex(articles.isEmpty() ? 1 : 0);
            });
        },
        true);
}

void HelpArticlesPage::render(const QList<HelpArticle> &articles)
{
    // takeAt() only detaches an item, so widget and item are deleted separately. For the trailing
    // stretch widget() is null, and deleting null does nothing.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tiles.clear();
    // The window is measured, not this page, so a narrow pane in a tablet-sized window still gets
    // the 8 pixel margins.
    const bool tablet = BreakpointX::isTablet(window()->size());
    m_list->setContentsMargins(0, tablet ? 8 : 0, 0, tablet ? 8 : 0);
    QList<QWidget *> tiles;
    for (const HelpArticle &article : articles) {
        // The lambda holds its own copy of the article, because the loop reference may not outlive
        // this call.
        auto *tile = new HelpArticleTile(article, std::nullopt, [this, article] { open(article); });
        m_tiles << tile;
        tiles << tile;
    }
    fillArticleList(m_list, tiles);
    m_list->addStretch(1);
}

// The callback decides the route, not m_embedded; a pushed page is created non-embedded so that it
// has its own top bar.
void HelpArticlesPage::open(const HelpArticle &article)
{
    if (m_openArticle) {
        m_openArticle(article);
        return;
    }
    PushedPage::push(this, new HelpArticleDetailPage(article, false));
}
