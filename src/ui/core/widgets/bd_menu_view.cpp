/*
 * Builds a menu from entries or titled sections, as divided rows or, in a tablet-sized window, as
 * a grid of cards. The setters store their input and call rebuild, which throws the whole widget
 * tree away and makes a new one; a resize does so only when the form or the column count changes.
 * m_content holds the built tree and m_scroll the area around it, or null in shrink-wrap mode. A
 * tap handler may itself cause a rebuild, so the old tree is deleted later, and the scroll
 * position is carried over to the new one.
 */
#include "ui/core/widgets/bd_menu_view.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_tap.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The entry's short tag on a pill of the primary colour at 12 %.
class MenuBadge final : public QWidget
{
public:
    MenuBadge(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Leaves 8 px on either side of the text and 3 px above and below it.
        return {metrics.horizontalAdvance(m_text) + 16, metrics.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(colors.primary, 0.12));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setFont(font());
        painter.setPen(toColor(colors.primary));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    // Hides QWidget::font, so that sizeHint measures with the very font that paintEvent draws
    // with.
    QFont font() const
    {
        QFont f = AppTheme::current().text.labelSmall.font();
        f.setWeight(QFont::DemiBold);
        return f;
    }

    QString m_text;
};

// A small painted glyph in the muted colour.
class GlyphLabel final : public QWidget
{
public:
    GlyphLabel(BdGlyphs::Glyph glyph, int side, QWidget *parent)
        : QWidget(parent)
        , m_glyph(glyph)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_glyph(painter, QRectF(rect()), toColor(AppTheme::current().colors.onSurfaceVariant));
    }

private:
    BdGlyphs::Glyph m_glyph;
};

// One entry as a list row: icon, label and subtitle, then trailing view, badge and chevron, or
// the chevron alone.
class MenuTile final : public QWidget
{
public:
    MenuTile(const BdMenuEntry &entry, QWidget *parent)
        : QWidget(parent)
        , m_onTap(entry.onTap)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 6, 16, 6);
        row->setSpacing(16);
        auto *icon = new BdIconLabel(this);
        icon->setIcon(entry.icon);
        icon->setIconSize(22);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The list-row styles of the theme, as every list row of the app.
        auto *label = new BdElidedLabel(AppTextRole::ListTitle, 1, this);
        label->setText(entry.label);
        texts->addWidget(label);
        if (!entry.subtitle.isEmpty()) {
            auto *subtitle = new BdElidedLabel(AppTextRole::ListSubtitle, 2, this);
            subtitle->setTone(AppTextTone::Muted);
            subtitle->setText(entry.subtitle);
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
        // A trailing view replaces both badge and chevron. The factory runs on every build and has
        // to return a new widget each time, since the previous one is deleted along with the old
        // tree.
        if (entry.trailing) {
            row->addWidget(entry.trailing(), 0, Qt::AlignVCenter);
        } else {
            auto *end = new QHBoxLayout;
            end->setSpacing(8);
            if (!entry.badge.isEmpty())
                end->addWidget(new MenuBadge(entry.badge, this), 0, Qt::AlignVCenter);
            end->addWidget(new GlyphLabel(BdGlyphs::chevronRight, 20, this), 0, Qt::AlignVCenter);
            row->addLayout(end);
        }
        setMinimumHeight(entry.subtitle.isEmpty() ? 52 : 64);
        setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse test
        // in paintEvent depends on.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Pressing another button clears the flag, so only a left press can lead to a tap.
        m_pressed = event->button() == Qt::LeftButton;
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Judged before m_pressed is cleared, because the press is one of its inputs.
        const bool tapped = BdTap::completes(m_pressed, *event, rect());
        m_pressed = false;
        update();
        // Comes last because the handler may rebuild the menu that holds this tile; the tile
        // survives the call, as rebuild only schedules its deletion.
        if (tapped && m_onTap)
            m_onTap();
    }

    void paintEvent(QPaintEvent *) override
    {
        // An entry without a handler shows neither hover nor press shade.
        if (!m_onTap || !(m_pressed || underMouse()))
            return;
        QPainter painter(this);
        painter.fillRect(rect(), BdTap::shade(m_pressed));
    }

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

// The icon at 22 px in the primary colour on a square of the primary colour at 12 %.
class IconTile final : public QWidget
{
public:
    IconTile(const QIcon &icon, QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(40, 40);
        auto *layout = new QHBoxLayout(this);
        // Margins of 9 px leave 40 - 18 = 22 px, exactly the icon's size.
        layout->setContentsMargins(9, 9, 9, 9);
        auto *label = new BdIconLabel(this);
        label->setIcon(icon);
        label->setTone(AppTextTone::Primary);
        label->setIconSize(22);
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(AppTheme::current().colors.primary, 0.12));
        painter.drawRoundedRect(QRectF(rect()), AppTheme::radius, AppTheme::radius);
    }
};

// Returns a card without a parent; it gets m_content as its parent when addCards adds the finished
// grid to the column. As in a row, a trailing view wins over the badge, but a card has no chevron.
QWidget *menuCard(const BdMenuEntry &entry)
{
    auto *card = new BdCard;
    card->setOnTap(entry.onTap);
    card->setFixedHeight(BdMenuGeometry::cardHeight);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->addWidget(new IconTile(entry.icon, body), 0, Qt::AlignTop);
    top->addStretch(1);
    if (entry.trailing)
        top->addWidget(entry.trailing(), 0, Qt::AlignTop);
    else if (!entry.badge.isEmpty())
        top->addWidget(new MenuBadge(entry.badge, body), 0, Qt::AlignTop);
    column->addLayout(top);
    // Takes up the spare height of the fixed-height card, so the texts sit at its bottom edge.
    column->addStretch(1);
    auto *label = new BdElidedLabel(AppTextRole::TitleSmall, 1, body);
    label->setWeight(600);
    label->setText(entry.label);
    column->addWidget(label);
    if (!entry.subtitle.isEmpty()) {
        auto *subtitle = new BdElidedLabel(AppTextRole::BodySmall, 2, body);
        subtitle->setTone(AppTextTone::Muted);
        subtitle->setText(entry.subtitle);
        column->addWidget(subtitle);
    }
    card->setChild(body);
    return card;
}

} // namespace

int BdMenuGeometry::cardColumns(double width)
{
    // Whole steps that fit, held between 2 and 3: a width of 1.5 steps gives 2 and one of 5 steps
    // gives 3. The lower bound also keeps addCards from dividing by zero.
    return std::clamp(int(std::floor(width / cardWidthStep)), 2, 3);
}

int BdMenuGeometry::sectionHeaderSpace(int sectionIndex)
{
    return sectionIndex == 0 ? 12 : 24;
}

BdMenuView::BdMenuView(QWidget *parent)
    : QWidget(parent)
    , m_outer(new QVBoxLayout(this))
{
    m_outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void BdMenuView::setEntries(const QList<BdMenuEntry> &entries)
{
    m_entries = entries;
    rebuild();
}

void BdMenuView::setSections(const QList<BdMenuSection> &sections)
{
    m_sections = sections;
    // From now on shownSections returns the sections, even an empty list, and entries passed to
    // setEntries no longer appear.
    m_hasSections = true;
    rebuild();
}

void BdMenuView::setShrinkWrap(bool shrinkWrap)
{
    m_shrinkWrap = shrinkWrap;
    rebuild();
}

void BdMenuView::setPadding(const QMargins &padding)
{
    m_padding = padding;
    rebuild();
}

QList<BdMenuSection> BdMenuView::shownSections() const
{
    if (m_hasSections)
        return m_sections;
    // Plain entries become one untitled section, so rebuild has a single path for both inputs.
    return {BdMenuSection{QString(), m_entries}};
}

// Also true for a single untitled section passed to setSections; false when there are no sections
// at all.
bool BdMenuView::isFlat() const
{
    const QList<BdMenuSection> sections = shownSections();
    return sections.size() == 1 && sections.first().title.isEmpty();
}

bool BdMenuView::isTabletWindow() const
{
    // Asks about the window, not this widget: a menu in a narrow pane of a tablet-sized window
    // still shows cards.
    return BreakpointX::isTablet(window()->size());
}

void BdMenuView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuildIfLayoutChanged();
}

void BdMenuView::rebuildIfLayoutChanged()
{
    const bool cards = isTabletWindow();
    // Zero in row form, so a change of width alone never rebuilds rows; their layout just
    // stretches. rebuild stores the same two values, which keeps the next resize from rebuilding
    // again.
    const int columns = cards ? BdMenuGeometry::cardColumns(width()) : 0;
    if (cards != m_cards || columns != m_columns)
        rebuild();
}

void BdMenuView::addSectionHeader(QVBoxLayout *column, const QString &title, int sectionIndex)
{
    // The gap belongs to the header, so an untitled section adds no space above itself.
    column->addSpacing(BdMenuGeometry::sectionHeaderSpace(sectionIndex));
    auto *header = new BdElidedLabel(AppTextRole::LabelSmall, 1, m_content);
    header->setObjectName(QStringLiteral("bdMenuSectionHeader"));
    header->setTone(AppTextTone::Muted);
    header->setWeight(700);
    header->setLetterSpacing(0.6);
    header->setText(title.toUpper());
    // Rows carry their own side inset; cards stand inside the padding already.
    if (!m_cards) {
        auto *inset = new QHBoxLayout;
        inset->setContentsMargins(16, 0, 16, 8);
        inset->addWidget(header);
        column->addLayout(inset);
    } else {
        column->addWidget(header);
        column->addSpacing(8);
    }
}

void BdMenuView::addRows(QVBoxLayout *column, const QList<BdMenuEntry> &entries)
{
    for (int i = 0; i < entries.size(); ++i) {
        // Dividers go only between rows: three entries get two.
        if (i > 0) {
            auto *divider = new QFrame(m_content);
            divider->setProperty("bdDivider", true);
            column->addWidget(divider);
        }
        column->addWidget(new MenuTile(entries[i], m_content));
    }
}

void BdMenuView::addCards(QVBoxLayout *column, const QList<BdMenuEntry> &entries)
{
    auto *grid = new QGridLayout;
    grid->setSpacing(BdMenuGeometry::cardSpacing);
    for (int c = 0; c < m_columns; ++c)
        grid->setColumnStretch(c, 1);
    for (int i = 0; i < entries.size(); ++i)
        grid->addWidget(menuCard(entries[i]), i / m_columns, i % m_columns);
    // A grid skips the gap of an empty column: hold the columns of a short section open, so
    // that its cards are as wide as those of a full row.
    for (int c = int(entries.size()); c < m_columns; ++c)
        grid->addWidget(new QWidget(m_content), 0, c);
    column->addLayout(grid);
}

void BdMenuView::rebuild()
{
    // Set before anything is built, because addSectionHeader and addCards read both members.
    m_cards = isTabletWindow();
    m_columns = m_cards ? BdMenuGeometry::cardColumns(width()) : 0;
    // New entries (a switch flipped, a label translated) leave the list where the user had it.
    const int kept = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    // Later, not now: a tap on an entry may be what asked for the rebuild.
    QWidget *old = m_scroll ? static_cast<QWidget *>(m_scroll) : m_content;
    if (old) {
        // Deletion waits for the event loop, so the old tree has to be hidden and out of the
        // layout now, or it would show beside the new one.
        old->hide();
        m_outer->removeWidget(old);
        old->deleteLater();
    }
    // Cleared before the shrink-wrap return below; otherwise the next rebuild would reach for an
    // area that has been deleted.
    m_scroll = nullptr;

    // Replaced before the sections are added, since headers, rows and fillers are created as
    // children of m_content.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("bdMenuContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setSpacing(0);
    // m_padding counts only for cards; rows run from edge to edge and bring their own 16 px inset.
    column->setContentsMargins(m_cards ? m_padding : QMargins());
    const QList<BdMenuSection> sections = shownSections();
    for (int s = 0; s < sections.size(); ++s) {
        const BdMenuSection &section = sections[s];
        if (!section.title.isEmpty())
            addSectionHeader(column, section.title, s);
        if (m_cards)
            addCards(column, section.entries);
        else
            addRows(column, section.entries);
    }
    // Absorbs leftover height, so that a short menu stays at the top instead of spreading out.
    column->addStretch(1);

    if (m_shrinkWrap) {
        m_outer->addWidget(m_content);
        // Maximum lets the menu be no taller than its content, while the scrolling form below
        // expands into the room offered.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        return;
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // after setWidget, which turns it on
    m_outer->addWidget(m_scroll);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // A new scroll bar starts at 0, so a list that was at the top needs no restoring.
    if (kept > 0)
        scrollBackTo(kept);
}

void BdMenuView::scrollBackTo(int value)
{
    // The new list has no height until it is laid out: the position is set as its range grows,
    // until the range holds it or the user scrolls first.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Shared because stop is created before the connections exist: a copy of the list would stay
    // empty and disconnect nothing.
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    const auto stop = [connections] {
        for (const QMetaObject::Connection &connection : *connections)
            QObject::disconnect(connection);
    };
    // For a value of 300, a range growing to 120 scrolls to 120 and keeps waiting; when it reaches
    // 480 the bar goes to 300 and both connections end.
    const auto follow = [bar, value, stop](int, int maximum) {
        bar->setValue(std::min(value, maximum));
        if (maximum >= value)
            stop();
    };
    // The bar is the context object, so both connections disappear with it if another rebuild
    // comes first.
    connections->append(connect(bar, &QScrollBar::rangeChanged, bar, follow));
    // actionTriggered comes from user actions and not from setValue, so the calls in follow do not
    // end the restoring themselves.
    connections->append(connect(bar, &QScrollBar::actionTriggered, bar, [stop](int) { stop(); }));
}
