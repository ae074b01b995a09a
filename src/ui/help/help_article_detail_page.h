#pragma once

#include "data/local/tables/help_tables.h"

#include <QWidget>

class HelpMarkdownView;
class QLabel;

// One help article in a card: title, summary, and the markdown body under a divider. Embedded it
// is the card's scrolling column alone; otherwise a page with the top bar "Bantuan".
class HelpArticleDetailPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpArticleDetailPage)

public:
    HelpArticleDetailPage(const HelpArticle &article, bool embedded, QWidget *parent = nullptr);

    [[nodiscard]] bool isEmbedded() const { return m_embedded; }
    // Null when the article has no body.
    [[nodiscard]] HelpMarkdownView *body() const { return m_body; }
    [[nodiscard]] QWidget *divider() const { return m_divider; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    bool m_embedded;
    HelpMarkdownView *m_body = nullptr;
    QWidget *m_divider = nullptr;
};
