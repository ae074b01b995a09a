#pragma once

#include "ui/core/widgets/bd_icons.h"
#include "data/local/tables/help_tables.h"

#include <QList>
#include <QTextBrowser>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// The icon of a help category's icon name; the help icon for any other name or none.
[[nodiscard]] BdIcon helpCategoryIcon(const std::optional<QString> &name);

// An article body: GitHub-flavoured markdown with raw HTML shown as text, selectable, links
// inert, nothing loaded from outside. As tall as its text, for use inside a scrolling page.
class HelpMarkdownView final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpMarkdownView)

public:
    explicit HelpMarkdownView(QWidget *parent = nullptr);

    void setBody(const QString &markdown);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QVariant loadResource(int type, const QUrl &name) override;
    // The rectangles of the block quotes, in viewport coordinates.
    [[nodiscard]] QList<QRectF> quoteRects() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyle();
    void fitHeight();
};

// One article in a list: an optional category line, the title, the summary on two lines at
// most (when it has one) and a chevron.
class HelpArticleTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpArticleTile)

public:
    HelpArticleTile(const HelpArticle &article, const std::optional<QString> &categoryTitle,
                    std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] const HelpArticle &article() const { return m_article; }
    [[nodiscard]] bool showsCategory() const { return m_showsCategory; }
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    HelpArticle m_article;
    bool m_showsCategory = false;
    std::function<void()> m_onTap;
};

// Tiles one under the other with thin dividers between them.
void fillArticleList(QVBoxLayout *column, const QList<QWidget *> &tiles);
