#pragma once

#include "data/local/tables/help_tables.h"

#include <QList>
#include <QWidget>

#include <functional>

class BdAsyncView;
class BdEmptyState;
class HelpArticleTile;
class ProviderContainer;
class QVBoxLayout;

// The articles of one help category. Tapping one runs openArticle when given, else pushes its
// detail page. Embedded it is the list alone; otherwise a page titled with the category.
class HelpArticlesPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpArticlesPage)

public:
    using OpenArticle = std::function<void(const HelpArticle &)>;

    HelpArticlesPage(ProviderContainer &container, const HelpCategory &category, bool embedded,
                     OpenArticle openArticle = {}, QWidget *parent = nullptr);

    [[nodiscard]] QList<HelpArticleTile *> tiles() const { return m_tiles; }

private:
    void render(const QList<HelpArticle> &articles);
    void open(const HelpArticle &article);

    ProviderContainer &m_container;
    HelpCategory m_category;
    bool m_embedded;
    OpenArticle m_openArticle;
    BdAsyncView *m_async = nullptr;
    BdEmptyState *m_empty = nullptr;
    QWidget *m_listHost = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<HelpArticleTile *> m_tiles;
};
