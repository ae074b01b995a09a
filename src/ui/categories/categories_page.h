#pragma once

#include "data/local/tables/catalogue_tables.h"

#include <QList>
#include <QWidget>

class BdAsyncView;
class BdButton;
class BdEmptyState;
class BdListTile;
class BdTextField;
class ProviderContainer;
class QStackedWidget;
class QVBoxLayout;
struct RoutePageContext;

// The tenant's categories with a search; editors add, rename and delete them, a cashier only
// looks. Inside the shell the scaffold carries the title and the add action; pushed on its own
// the page draws its own app bar.
class CategoriesPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoriesPage)

public:
    static const QString title;

    CategoriesPage(ProviderContainer &container, bool inShell, QWidget *parent = nullptr);

    [[nodiscard]] bool canEdit() const;
    void addCategory();
    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] BdEmptyState *noCategories() const { return m_noCategories; }
    [[nodiscard]] BdEmptyState *noMatches() const { return m_noMatches; }
    // Null when the page has no app bar of its own or the user may not edit.
    [[nodiscard]] BdButton *appBarAddButton() const { return m_appBarAdd; }
    [[nodiscard]] QWidget *appBar() const { return m_appBar; }
    [[nodiscard]] const QList<BdListTile *> &rows() const { return m_rows; }
    // The names listed now, in order.
    [[nodiscard]] QStringList shownNames() const;

private:
    void render();
    void renderList();

    ProviderContainer &m_container;
    QWidget *m_appBar = nullptr;
    BdButton *m_appBarAdd = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    BdEmptyState *m_noCategories = nullptr;
    BdEmptyState *m_noMatches = nullptr;
    BdTextField *m_search = nullptr;
    QStackedWidget *m_results = nullptr;
    QWidget *m_listArea = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<BdListTile *> m_rows;
    QList<Category> m_all;
    QList<Category> m_shown;
    QString m_query;
};

// The route's page: inside the shell's scaffold with "Tambah" for editors, or on its own when
// the route is shown outside the shell.
[[nodiscard]] QWidget *categoriesRoutePage(const RoutePageContext &context, QWidget *parent);
