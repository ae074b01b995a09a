/*
 * Supplies the help pages' shared pieces: an icon lookup, a Markdown view that grows to its
 * content, and tappable article rows. The view parses a body, restyles the resulting document to
 * the theme, then fixes its own height to the laid-out text, so scrolling is left to whatever
 * contains it. Quote boxes are not part of the document; they are measured from its layout and
 * painted under the text on each repaint. The quote constants are shared by the styling and the
 * measuring, which must agree for text and box to line up.
 */
#include "ui/help/help_widgets.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_list_tile.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

constexpr int quoteBorder = 3;
constexpr int quotePadding = 12;
constexpr int quoteRadius = 8;

} // namespace

// The table is built once, on the first call. A missing name and one that is not in the table both
// end at the help icon, so a new name in the data still shows something.
BdIcon helpCategoryIcon(const std::optional<QString> &name)
{
    static const QHash<QString, char16_t> icons{
        {QStringLiteral("rocket_launch"), 0xeb9b},
        {QStringLiteral("point_of_sale"), 0xf17e},
        {QStringLiteral("inventory_2"), 0xe1a1},
        {QStringLiteral("inventory"), 0xe179},
        {QStringLiteral("local_shipping"), 0xe558},
        {QStringLiteral("groups"), 0xf233},
        {QStringLiteral("account_balance_wallet"), 0xe850},
        {QStringLiteral("bar_chart"), 0xe26b},
        {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("cloud_sync"), 0xeb5a},
        {QStringLiteral("workspace_premium"), 0xe7af},
        {QStringLiteral("receipt_long"), 0xef6e},
    };
    if (name) {
        const auto it = icons.constFind(*name);
        if (it != icons.constEnd())
            return static_cast<BdIcon>(*it);
    }
    return BdIcon::Help; // help outline
}

HelpMarkdownView::HelpMarkdownView(QWidget *parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("helpMarkdown"));
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Must follow setReadOnly, which on a text browser also switches link interaction on. With
    // these flags the text can be selected and copied, but links do not react.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    document()->setDocumentMargin(0);
}

// The order is fixed: setMarkdown replaces the whole document and its formats, so the style has to
// be applied again, and the new fonts and margins decide the height that is measured last.
void HelpMarkdownView::setBody(const QString &markdown)
{
    // No HTML: raw HTML in a body from the cloud shows as text and is never interpreted.
    document()->setMarkdown(markdown,
                            QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                            | QTextDocument::MarkdownNoHTML));
    applyStyle();
    fitHeight();
}

QVariant HelpMarkdownView::loadResource(int, const QUrl &)
{
    // Images and style sheets named by a body are never fetched, from the network or the disk.
    return {};
}

// Walks the document block by block, setting margins first and then the characters. The edit block
// groups the changes, so the document is not laid out again after each one.
void HelpMarkdownView::applyStyle()
{
    const AppTheme &theme = AppTheme::current();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int heading = format.headingLevel();
        AppTextStyle style = theme.text.bodyMedium;
        if (heading == 1)
            style = theme.text.titleLarge;
        else if (heading == 2)
            style = theme.text.titleMedium;
        else if (heading >= 3)
            style = theme.text.titleSmall;
        // Tested before the heading case, so a heading inside a quote gets the quote's margins.
        // The left margin is 3 + 12 = 15. Of the 20 below, 12 lie inside the box that quoteRects
        // builds and 8 separate it from what follows.
        if (format.intProperty(QTextFormat::BlockQuoteLevel) > 0) {
            // The quote's box is painted behind the text; room for its border and padding.
            format.setLeftMargin(quoteBorder + quotePadding);
            format.setRightMargin(quotePadding);
            format.setTopMargin(quotePadding);
            format.setBottomMargin(quotePadding + 8);
        } else if (heading > 0) {
            format.setTopMargin(12);
            format.setBottomMargin(4);
        } else if (!block.textList()) {
            format.setBottomMargin(8);
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        // Only the family, size, weight and colour: bold, italic, code and links keep the rest.
        QList<std::pair<QTextFragment, QTextCharFormat>> fragments;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat chars = fragment.charFormat();
            // Markdown import gives headings a relative size step. It and any point size are
            // removed so that the theme's pixel size is the one that counts.
            chars.clearProperty(QTextFormat::FontPointSize);
            chars.clearProperty(QTextFormat::FontSizeAdjustment);
            chars.setProperty(QTextFormat::FontPixelSize, style.pixelSize);
            if (!chars.fontFixedPitch())
                chars.setFontFamilies(QStringList{QString::fromLatin1(AppTypography::fontFamily)});
            // Set for headings alone: in body text a fixed weight would wipe out bold passages.
            if (heading > 0)
                chars.setFontWeight(style.weight);
            if (!chars.isAnchor())
                chars.setForeground(toColor(style.color));
            fragments.append({fragment, chars});
        }
        // Applied after the walk, because changing a format can split or merge fragments and upset
        // the iterator. Positions count from the start of the document and stay valid, as no text
        // is added or removed.
        for (const auto &[fragment, chars] : std::as_const(fragments)) {
            QTextCursor range(document());
            range.setPosition(fragment.position());
            range.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            range.setCharFormat(chars);
        }
    }
    cursor.endEditBlock();
}

// Returns the quote boxes in viewport coordinates, full width and from top to bottom. Nested
// quotes get no box of their own, since any level above 0 is treated alike.
QList<QRectF> HelpMarkdownView::quoteRects() const
{
    QList<QRectF> rects;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    bool open = false;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const bool quoted = format.intProperty(QTextFormat::BlockQuoteLevel) > 0;
        if (!quoted) {
            open = false;
            continue;
        }
        // The layout's rectangle holds the text only: the box takes in the padding above and
        // below it.
        QRectF rect = layout->blockBoundingRect(block).translated(offset);
        rect.adjust(0, -quotePadding, 0, quotePadding);
        rect.setLeft(0);
        rect.setRight(viewport()->width());
        // Consecutive quoted paragraphs form one box.
        if (open && !rects.isEmpty())
            rects.last() = rects.last().united(rect);
        else
            rects << rect;
        open = true;
    }
    return rects;
}

void HelpMarkdownView::paintEvent(QPaintEvent *event)
{
    const QList<QRectF> quotes = quoteRects();
    if (!quotes.isEmpty()) {
        const AppTheme &theme = AppTheme::current();
        const QRgb fill = theme.colors.surfaceContainerHighest
                              ? theme.colors.surfaceContainerHighest
                              : theme.colors.surface;
        // Lives in this inner scope so that it ends before the base class opens its own painter on
        // the same viewport; two cannot be active at once. The boxes come first so that the text
        // lies over them.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        for (const QRectF &rect : quotes) {
            QPainterPath box;
            box.addRoundedRect(rect, quoteRadius, quoteRadius);
            painter.fillPath(box, withOpacity(fill, 0.5));
            painter.save();
            // Clipping to the rounded box makes the stripe follow its left corners. The save and
            // restore around it keep the clip from cutting off the next quote.
            painter.setClipPath(box);
            painter.fillRect(QRectF(rect.left(), rect.top(), quoteBorder, rect.height()),
                             toColor(theme.colors.primary));
            painter.restore();
        }
    }
    QTextBrowser::paintEvent(event);
}

void HelpMarkdownView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

// Sets the wrap width first, since the document's height depends on it. The height is rounded up,
// so 81.2 becomes 82 and the last line is not cut. setFixedHeight triggers resizeEvent, which
// calls this again; the comparison ends that loop, as the second pass finds the height already
// right.
void HelpMarkdownView::fitHeight()
{
    document()->setTextWidth(viewport()->width());
    const int height = int(std::ceil(document()->size().height())) + frameWidth() * 2;
    if (height != this->height())
        setFixedHeight(height);
    updateGeometry();
}

QSize HelpMarkdownView::sizeHint() const
{
    return {QTextBrowser::sizeHint().width(),
            int(std::ceil(document()->size().height())) + frameWidth() * 2};
}

// A width of 0 lets a layout make the view as narrow as it needs, while the height stays that of
// the whole text.
QSize HelpMarkdownView::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

HelpArticleTile::HelpArticleTile(const HelpArticle &article,
                                 const std::optional<QString> &categoryTitle,
                                 std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_article(article)
    , m_showsCategory(categoryTitle.has_value())
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("helpArticleTile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, AppTheme::tilePaddingY, 12, AppTheme::tilePaddingY);
    row->setSpacing(12);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    // Without a value the row has no category line, which suits a list where all articles share
    // one category.
    if (categoryTitle) {
        auto *category = new BdElidedLabel(AppTextRole::LabelMedium);
        category->setObjectName(QStringLiteral("helpTileCategory"));
        category->setText(*categoryTitle);
        category->setTone(AppTextTone::Primary);
        category->setWeight(600);
        text->addWidget(category);
    }
    auto *title = new BdElidedLabel(AppTextRole::ListTitle, 2);
    title->setObjectName(QStringLiteral("helpTileTitle"));
    title->setText(article.title);
    text->addWidget(title);
    if (article.summary && !article.summary->isEmpty()) {
        auto *summary = new BdElidedLabel(AppTextRole::ListSubtitle, 2);
        summary->setObjectName(QStringLiteral("helpTileSummary"));
        summary->setText(*article.summary);
        summary->setTone(AppTextTone::Muted);
        text->addWidget(summary);
    }
    row->addLayout(text, 1);
    auto *chevron = new BdIconLabel;
    chevron->setIcon(BdIcons::icon(BdIcon::ChevronRight));
    chevron->setTone(AppTextTone::Muted);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

void HelpArticleTile::tap()
{
    if (m_onTap)
        m_onTap();
}

void HelpArticleTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    // Runs after the tap, which may have replaced the view holding this tile. That works because
    // HelpCenterPage::showLevel defers deletion, so a tap handler must not delete the tile
    // directly.
    QWidget::mouseReleaseEvent(event);
}

void HelpArticleTile::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the one on the keypad. A handled key stops here, while
    // others go to the base class, which passes them on to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Appends to the column without clearing it, so a caller that refills a list empties it first.
// Dividers go between tiles and not at the ends: 3 tiles give 5 widgets, and an empty list adds
// nothing.
void fillArticleList(QVBoxLayout *column, const QList<QWidget *> &tiles)
{
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        if (i > 0) {
            column->addWidget(bdListDivider());
        }
        column->addWidget(tiles.at(i));
    }
}
