#pragma once

#include "data/local/tables/help_tables.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class BdAsyncView;
class BdEmptyState;
class BdIconButton;
class BdMenuView;
class BdTextField;
class HelpArticleTile;
class ProviderContainer;
class QGridLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
struct HelpCenterData;
struct RoutePageContext;

// Grid columns of the category cards on a tablet: 3 from 760 wide, 2 from 580, else 1.
[[nodiscard]] int helpGridColumns(int width);
// A category's subtitle: its article count with " artikel", else its description, else "".
[[nodiscard]] QString helpCategorySubtitle(const HelpCategory &category,
                                           const QHash<QString, qint64> &counts);

// The help center: a search field over the categories, or over the results of a search of two
// characters or more. In the shell on a tablet it drills down in place (category, article, and
// back one level at a time); elsewhere categories and articles open as pages of their own.
class HelpCenterPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpCenterPage)

public:
    static constexpr int cardHeight = 142;
    static constexpr int cardSpacing = 8;

    HelpCenterPage(ProviderContainer &container, bool inShell, QWidget *parent = nullptr);
    ~HelpCenterPage() override;

    // The page as its shell route shows it, titled "Bantuan".
    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);
    // Opens the plain form over `from`'s window.
    static void push(ProviderContainer &container, QWidget *from);

    [[nodiscard]] bool usesEmbeddedFlow() const;
    [[nodiscard]] const std::optional<HelpCategory> &selectedCategory() const { return m_category; }
    [[nodiscard]] const std::optional<HelpArticle> &selectedArticle() const { return m_article; }
    [[nodiscard]] bool showsResults() const;

    void setQuery(const QString &text);
    void openCategory(const HelpCategory &category);
    void openArticle(const HelpArticle &article);
    void backFromDrillDown();
    // A back press: steps back one level while something is selected (true), else leaves the
    // press to the navigation (false).
    bool handleBack();

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] BdIconButton *clearButton() const { return m_clear; }
    [[nodiscard]] BdAsyncView *categoriesView() const { return m_categoriesAsync; }
    [[nodiscard]] BdAsyncView *resultsView() const { return m_resultsAsync; }
    [[nodiscard]] BdMenuView *categoryMenu() const { return m_menu; }
    [[nodiscard]] QList<QWidget *> categoryCards() const { return m_cards; }
    [[nodiscard]] int gridColumns() const { return m_columns; }
    [[nodiscard]] QList<HelpArticleTile *> resultTiles() const { return m_resultTiles; }
    // The level shown in place of the main view, or null.
    [[nodiscard]] QWidget *embeddedLevel() const { return m_level; }
    [[nodiscard]] QString levelTitle() const { return m_levelTitle; }
    [[nodiscard]] QString levelSubtitle() const { return m_levelSubtitle; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void dropFocus();
    void showQueryView();
    void renderCategories();
    void layoutCards();
    void renderResults(const QList<HelpArticle> &results);
    void showLevel();

    ProviderContainer &m_container;
    bool m_inShell;
    std::optional<HelpCategory> m_category;
    std::optional<HelpArticle> m_article;
    QList<HelpCategory> m_categories;
    QHash<QString, qint64> m_counts;
    bool m_haveData = false;
    bool m_renderedTablet = false;
    QStackedWidget *m_levels = nullptr;
    QWidget *m_main = nullptr;
    QWidget *m_level = nullptr;
    QString m_levelTitle;
    QString m_levelSubtitle;
    BdTextField *m_search = nullptr;
    BdIconButton *m_clear = nullptr;
    QStackedWidget *m_views = nullptr;
    BdAsyncView *m_categoriesAsync = nullptr;
    QStackedWidget *m_categoriesBody = nullptr;
    BdMenuView *m_menu = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    BdEmptyState *m_noCategories = nullptr;
    QList<QWidget *> m_cards;
    int m_columns = 0;
    BdAsyncView *m_resultsAsync = nullptr;
    QStackedWidget *m_resultsBody = nullptr;
    QVBoxLayout *m_resultsList = nullptr;
    QList<HelpArticleTile *> m_resultTiles;
    QList<HelpArticle> m_results;
    QList<int> m_listeners;
};
