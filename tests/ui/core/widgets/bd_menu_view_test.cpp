/*
 * Checks a menu that shows its entries as cards on wide windows and as rows on phones, optionally
 * grouped in sections. Entries go in through setEntries() or setSections(), and the tests then
 * resize and show the menu and look through its child widgets for the result. Widgets replaced on
 * the way may still be waiting for deletion, so several tests deliver the deferred deletes before
 * they search.
 */
#include "ui/core/widgets/bd_menu_view.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_elided_label.h"

#include <QLabel>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Builds an entry with a label and an optional tap handler; tests set further fields on the
// returned copy.
BdMenuEntry entry(const QString &label, std::function<void()> onTap = {})
{
    BdMenuEntry e;
    e.label = label;
    e.onTap = std::move(onTap);
    return e;
}

// Finds headers by object name, since the same label class also shows the text of entries.
QList<BdElidedLabel *> sectionHeaders(const BdMenuView &menu)
{
    return menu.findChildren<BdElidedLabel *>(QStringLiteral("bdMenuSectionHeader"));
}

// Leaves out deeper descendants, so the parts of a row are not mistaken for rows or the other way
// round.
QList<QWidget *> directChildren(QWidget *parent)
{
    return parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

TEST(BdMenuViewTest, CardColumnsFromTheWidth)
{
    // The change to three columns happens at exactly 840: 839 still gives two.
    const struct
    {
        double width;
        int columns;
    } cases[] = {{400, 2}, {600, 2}, {839, 2}, {840, 3}, {1200, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(BdMenuGeometry::cardColumns(c.width), c.columns);
    }
}

TEST(BdMenuViewTest, TabletShowsCardsAndPhoneShowsRows)
{
    AppTheme::light().apply();
    BdMenuView menu;
    menu.setEntries({entry(QStringLiteral("Produk")), entry(QStringLiteral("Kategori")),
                     entry(QStringLiteral("Satuan"))});
    menu.resize(840, 700);
    menu.show();
    EXPECT_TRUE(menu.showsCards());
    EXPECT_EQ(menu.cardColumns(), 3);
    const QList<BdCard *> cards = menu.contentWidget()->findChildren<BdCard *>();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->height(), BdMenuGeometry::cardHeight);
    // QRect::right() is the last pixel inside the card, so one more is taken off to get the bare
    // gap between the cards.
    EXPECT_EQ(cards[1]->x() - cards[0]->geometry().right() - 1, BdMenuGeometry::cardSpacing);

    menu.resize(600, 700);
    // No events are processed between resize and check, so the column count has to follow the new
    // width at once.
    EXPECT_EQ(menu.cardColumns(), 2);
    menu.resize(1200, 700);
    EXPECT_EQ(menu.cardColumns(), 3);

    menu.resize(390, 800); // a phone window
    EXPECT_FALSE(menu.showsCards());
    // The cards must be gone and not just hidden, as findChildren() also returns hidden widgets.
    EXPECT_TRUE(menu.contentWidget()->findChildren<BdCard *>().isEmpty());
}

TEST(BdMenuViewTest, SectionsWinOverEntriesAndHeadersStandApart)
{
    AppTheme::light().apply();
    BdMenuView menu;
    menu.setShrinkWrap(true);
    // Set first and then replaced by sections, to prove below that these entries no longer show.
    menu.setEntries({entry(QStringLiteral("Tidak tampil"))});
    EXPECT_TRUE(menu.isFlat());
    menu.setSections({{QStringLiteral("Toko"),
                       {entry(QStringLiteral("Profil bisnis")), entry(QStringLiteral("Cabang"))}},
                      {QStringLiteral("Aplikasi"), {entry(QStringLiteral("Bahasa"))}}});
    EXPECT_FALSE(menu.isFlat());
    menu.resize(390, 800);
    menu.show();
    // Delivers pending deferred deletes, so the searches below can't pick up widgets already
    // queued for removal.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QList<BdElidedLabel *> headers = sectionHeaders(menu);
    ASSERT_EQ(headers.size(), 2);
    // Given as "Toko": the header shows its title in capitals.
    EXPECT_EQ(headers[0]->text(), QStringLiteral("TOKO"));
    EXPECT_EQ(headers[0]->mapTo(&menu, QPoint(0, 0)).y(), 12);

    // The second header stands 24 below the last row of the first section.
    QWidget *content = menu.contentWidget();
    int lastRowBottom = 0;
    for (QWidget *child : directChildren(content)) {
        // Takes the children that end above the second header and keeps the lowest edge. The added
        // one turns the inclusive bottom() into the first free pixel.
        if (child->geometry().bottom() < headers[1]->mapTo(content, QPoint(0, 0)).y())
            lastRowBottom = std::max(lastRowBottom, child->geometry().bottom() + 1);
    }
    EXPECT_EQ(headers[1]->mapTo(content, QPoint(0, 0)).y() - lastRowBottom, 24);
    // Joins the text of all labels in the menu, with a bar between them so that two neighbours
    // can't form a match together.
    const QString all = [&menu] {
        QString text;
        for (auto *label : menu.findChildren<BdElidedLabel *>())
            text += label->text() + QLatin1Char('|');
        return text;
    }();
    EXPECT_FALSE(all.contains(QStringLiteral("Tidak tampil")));
}

TEST(BdMenuViewTest, FlatMenuRowsHaveNoHeaderAndTrailingReplacesTheBadge)
{
    AppTheme::light().apply();
    int taps = 0;
    // Has both a badge and a trailing view, so the test can tell which of the two wins.
    BdMenuEntry withSwitch = entry(QStringLiteral("Mode gelap"));
    withSwitch.badge = QStringLiteral("Baru");
    // The entry holds a function that makes the view, not the view itself, so each build of the
    // menu can have a new widget.
    withSwitch.trailing = [] { return new QLabel(QStringLiteral("[saklar]")); };
    BdMenuEntry withBadge = entry(QStringLiteral("Meja"), [&taps] { ++taps; });
    withBadge.badge = QStringLiteral("Pro");
    BdMenuView menu;
    menu.setShrinkWrap(true);
    // A single section without a title counts as flat, so it gets no header.
    menu.setSections({{QString(), {withSwitch, withBadge}}});
    menu.resize(390, 800);
    menu.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isFlat());
    EXPECT_TRUE(sectionHeaders(menu).isEmpty());

    // The badge pill is painted, not a label: only one pill exists, for the second entry.
    const QList<QLabel *> trailing = menu.findChildren<QLabel *>();
    ASSERT_EQ(trailing.size(), 1);
    // The only QLabel is the trailing view, and its parent is the row that holds it.
    QWidget *firstRow = trailing[0]->parentWidget();
    int widgetsInFirstRow = 0;
    for (QWidget *w : directChildren(firstRow))
        widgetsInFirstRow += w->isVisible() ? 1 : 0;
    EXPECT_EQ(widgetsInFirstRow, 3); // icon, label, the trailing view: no badge, no chevron

    QWidget *secondRow = nullptr;
    for (QWidget *w : directChildren(menu.contentWidget())) {
        // Takes a direct child that is not the first row and is more than 10 high, which passes
        // over thin children between rows.
        if (w != firstRow && w->height() > 10)
            secondRow = w;
    }
    ASSERT_NE(secondRow, nullptr);
    // The tap goes to the row widget itself, so the whole row must react and not just its label.
    QTest::mouseClick(secondRow, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(BdMenuViewTest, RowsUseTheListRowTextStyles)
{
    AppTheme::light().apply();
    BdMenuEntry withSubtitle = entry(QStringLiteral("Printer"));
    withSubtitle.subtitle = QStringLiteral("Atur printer struk");
    BdMenuView menu;
    menu.setShrinkWrap(true);
    menu.setEntries({withSubtitle});
    menu.resize(390, 800);
    menu.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(menu.showsCards());

    // The title is expected at 16 pixels and weight 600, the subtitle at 12 and 400.
    const struct
    {
        QString text;
        int pixelSize;
        int weight;
    } cases[] = {
        {QStringLiteral("Printer"), 16, 600},
        {QStringLiteral("Atur printer struk"), 12, 400},
    };
    const QList<BdElidedLabel *> labels = menu.findChildren<BdElidedLabel *>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto found = std::find_if(labels.begin(), labels.end(),
                                        [&c](BdElidedLabel *l) { return l->text() == c.text; });
        // Asserted because the next two lines dereference the iterator.
        ASSERT_NE(found, labels.end());
        EXPECT_EQ((*found)->textFont().pixelSize(), c.pixelSize);
        EXPECT_EQ((*found)->textFont().weight(), c.weight);
    }
}

TEST(BdMenuViewTest, CardsOfAShortSectionAreAsWideAsAFullRow)
{
    AppTheme::light().apply();
    BdMenuView menu;
    menu.setShrinkWrap(true);
    menu.setSections({{QStringLiteral("Toko"),
                       {entry(QStringLiteral("Produk")), entry(QStringLiteral("Meja")),
                        entry(QStringLiteral("Cabang"))}},
                      {QStringLiteral("Aplikasi"), {entry(QStringLiteral("Bahasa"))}}});
    menu.resize(1200, 700);
    menu.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs the remaining events as well, so the card widths are final before they are measured.
    QCoreApplication::processEvents();
    ASSERT_EQ(menu.cardColumns(), 3);
    const QList<BdCard *> cards = menu.contentWidget()->findChildren<BdCard *>();
    // Three cards from the first section and one from the second.
    ASSERT_EQ(cards.size(), 4);
    // 1200 less the padding of 16 on each side and two gaps of 12, in three columns.
    for (BdCard *card : cards)
        EXPECT_NEAR(card->width(), (1200 - 32 - 24) / 3.0, 1.0);
    // The lone card of the second section must keep the width and left edge of a first-column card
    // and not stretch over the empty columns.
    EXPECT_EQ(cards[3]->width(), cards[0]->width());
    EXPECT_EQ(cards[3]->x(), cards[0]->x());
}
