/*
 * Builds one help article as a scrolling card, once, from the article given to the constructor.
 * Title, summary and body go into a single column inside the card, and the optional parts get
 * widgets only when they have text. The embedded flag decides both whether a top bar is added and
 * whether hiding the page clears focus.
 */
#include "ui/help/help_article_detail_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/help/help_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

HelpArticleDetailPage::HelpArticleDetailPage(const HelpArticle &article, bool embedded,
                                             QWidget *parent)
    : QWidget(parent)
    , m_embedded(embedded)
{
    setObjectName(QStringLiteral("helpArticleDetailPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!embedded)
        outer->addWidget(new PushedPageBar(QStringLiteral("Bantuan"), this));

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so the word-wrapped labels break their lines instead
    // of running off the side, where no horizontal bar could reach them.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);

    auto *card = new BdCard;
    auto *inner = new QWidget;
    auto *cardColumn = new QVBoxLayout(inner);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(8);
    auto *title = new QLabel(article.title);
    title->setObjectName(QStringLiteral("helpArticleTitle"));
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::setTextRole(title, AppTextRole::TitleLarge);
    cardColumn->addWidget(title);
    // A missing summary and an empty one are treated alike: no label is created.
    if (article.summary && !article.summary->isEmpty()) {
        auto *summary = new QLabel(*article.summary);
        summary->setObjectName(QStringLiteral("helpArticleSummary"));
        summary->setWordWrap(true);
        summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
        AppTheme::setTextRole(summary, AppTextRole::BodyMedium);
        AppTheme::setTextTone(summary, AppTextTone::Muted);
        cardColumn->addWidget(summary);
    }
    // One test governs both members, so m_divider and m_body are either both set or both null.
    if (article.body && !article.body->isEmpty()) {
        m_divider = bdListDivider();
        cardColumn->addSpacing(4);
        cardColumn->addWidget(m_divider);
        cardColumn->addSpacing(4);
        m_body = new HelpMarkdownView;
        m_body->setBody(*article.body);
        cardColumn->addWidget(m_body);
    }
    card->setChild(inner);
    column->addWidget(card);
    // Takes up the spare height, so a short article's card stays at the top instead of stretching.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

// Focus held outside this page is left alone, and the base handler runs in either mode.
void HelpArticleDetailPage::hideEvent(QHideEvent *event)
{
    // Leaving the article drops the keyboard focus, so no field behind it keeps a caret.
    if (!m_embedded)
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    QWidget::hideEvent(event);
}
