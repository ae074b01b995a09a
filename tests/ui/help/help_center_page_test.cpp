/*
 * Drives the help center through its routes and checks what it shows and where a tap or a back
 * step leads. The fixture signs a user in, goes offline and replaces the help repository with one
 * fed from the member content, so a test that needs other content must set it before opening the
 * route. The phone test covers the menu, the search and pushed pages; the desktop test covers
 * levels opened in place and the way back. The remaining tests check the pushed form, the empty
 * state, the rules for columns, subtitles and icons, and how an article's Markdown is rendered.
 */
#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_nav_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_menu_view.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/daos/help_dao.h"
#include "application/help/help_providers.h"
#include "application/help/data/help_api.h"
#include "application/help/data/help_repository.h"
#include "ui/help/help_article_detail_page.h"
#include "ui/help/help_articles_page.h"
#include "ui/help/help_center_page.h"
#include "ui/help/help_widgets.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// The window size decides the form under test: a menu with pushed pages at 390 px, cards with
// levels in place at 1280 px.
const QSize kPhone(390, 844);
const QSize kDesktop(1280, 800);

// A cloud with nothing to give, so the content can only come from the seed.
class NoCloud final : public HelpApi
{
public:
    HelpContent fetchAll() override { return {}; }
};

// Replaces the field's text with real key presses, so the page reacts as it would to a user. A
// failed ASSERT leaves only this helper, not the test that called it.
void type(BdTextField *field, const QString &text)
{
    auto *editor = qobject_cast<QLineEdit *>(field->editor());
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

// A null description or icon leaves the field unset, which differs from an empty text: the tests
// rely on it for the fallbacks.
HelpCategory category(const char *slug, const char *title, const char *description = nullptr,
                      const char *icon = nullptr, qint64 sort = 0)
{
    HelpCategory row{.slug = slug, .title = title, .sort = sort};
    if (description)
        row.description = QString::fromUtf8(description);
    if (icon)
        row.icon = QString::fromUtf8(icon);
    return row;
}

HelpArticle article(const char *slug, const char *categorySlug, const char *title,
                    const char *summary = nullptr, const char *body = nullptr)
{
    HelpArticle row{.slug = slug, .category = categorySlug, .title = title};
    if (summary)
        row.summary = QString::fromUtf8(summary);
    if (body)
        row.body = QString::fromUtf8(body);
    return row;
}

class HelpCenterPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        connectivity->setOnline(false);
        // Replaced before a page reads the provider. The function runs only on that first read, so
        // it picks up whatever content holds by then, including changes made by the test itself.
        container.overrideWith<std::shared_ptr<HelpRepository>>(
            helpRepositoryProvider, [this](ProviderRef &ref) {
                // A copy: the loading runs on a worker that may outlive the test.
                return std::make_shared<HelpRepository>(ref.watch(helpDaoProvider),
                                                        std::make_shared<NoCloud>(),
                                                        [seed = content] { return seed; });
            });
        // Each odd entry serves a check: kosong has no articles and an unknown icon name, stok has
        // no description, and the article yatim names a category, hilang, that doesn't exist.
        content = {{category("jual", "Penjualan", "Kasir dan struk", "point_of_sale", 1),
                    category("kosong", "Kosong", "Belum diisi", "tidak_dikenal", 2),
                    category("stok", "Stok", nullptr, "inventory_2", 3)},
                   {article("bayar", "jual", "Cara bayar", "Metode pembayaran", "Isi"),
                    article("stokopname", "stok", "Stok opname", nullptr, nullptr),
                    article("yatim", "hilang", "Struk tanpa kategori")}};
    }

    // Opens the help route and waits first for the page and then for its categories. Returns null
    // if the page never appears, so callers assert on the result before using it.
    HelpCenterPage *openRoute(AppRouterView &view, const QSize &size)
    {
        view.resize(size);
        view.show();
        container.read(routerProvider)->go(QStringLiteral("/accountHelpPage"));
        if (!waitUntil([&] { return view.findChild<HelpCenterPage *>() != nullptr; }))
            return nullptr;
        HelpCenterPage *page = view.findChild<HelpCenterPage *>();
        (void)waitUntil([&] { return page->categoriesView()->mode() == BdAsyncView::Mode::Data; });
        return page;
    }

    // Both conditions are needed: the results view can be showing while the search behind it is
    // still running.
    bool waitResults(HelpCenterPage *page)
    {
        return waitUntil([&] {
            return page->showsResults()
                   && !container.read(helpSearchResultsProvider)->state().isLoading();
        });
    }

    HelpContent content;
};

} // namespace

TEST(HelpCenterRulesTest, GridColumnsSubtitlesAndIcons)
{
    // The widths sit on both sides of each limit: three columns from 760, two from 580, one below
    // that.
    const std::pair<int, int> widths[] = {{1000, 3}, {760, 3}, {759, 2}, {580, 2}, {579, 1}};
    for (const auto &[width, columns] : widths)
        EXPECT_EQ(helpGridColumns(width), columns) << width;

    // An article count goes before the description, so a shows "1 artikel" despite its text. c and
    // d have no count: c falls back to its description and d to an empty text.
    const QHash<QString, qint64> counts{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 3}};
    EXPECT_EQ(helpCategorySubtitle(category("a", "A", "desc"), counts), "1 artikel");
    EXPECT_EQ(helpCategorySubtitle(category("b", "B"), counts), "3 artikel");
    EXPECT_EQ(helpCategorySubtitle(category("c", "C", "Deskripsi"), counts), "Deskripsi");
    EXPECT_EQ(helpCategorySubtitle(category("d", "D"), counts), "");

    EXPECT_EQ(helpCategoryIcon(QStringLiteral("point_of_sale")), BdIcon::PointOfSale);
    // An unknown name and a missing one both end at the general help icon.
    EXPECT_EQ(helpCategoryIcon(QStringLiteral("apa_saja")), BdIcon::Help);
    EXPECT_EQ(helpCategoryIcon(std::nullopt), BdIcon::Help);
}

TEST_F(HelpCenterPageTest, PhoneListsCategoriesAndSearchesFromTwoCharacters)
{
    AppRouterView view(container);
    HelpCenterPage *page = openRoute(view, kPhone);
    ASSERT_TRUE(page);
    const QList<BdMenuSection> sections = page->categoryMenu()->shownSections();
    ASSERT_EQ(sections.size(), 1);
    ASSERT_EQ(sections.first().entries.size(), 3);
    // The entries follow their sort value. The second is kosong, which has no articles and so
    // shows its description.
    EXPECT_EQ(sections.first().entries.at(0).subtitle, "1 artikel");
    EXPECT_EQ(sections.first().entries.at(1).subtitle, "Belum diisi");
    EXPECT_FALSE(page->clearButton()->isVisible());

    // One letter, one letter between blanks, and blanks alone: surrounding blanks don't count
    // towards the two characters a search needs.
    for (const char *query : {"s", "   s  ", "   "}) {
        type(page->searchField(), QString::fromLatin1(query));
        EXPECT_FALSE(page->showsResults()) << query;
    }
    // The field still holds three blanks, so there is something to clear although no search is
    // running.
    EXPECT_TRUE(page->clearButton()->isVisible());

    type(page->searchField(), QStringLiteral("st"));
    ASSERT_TRUE(waitResults(page));
    // "st" is found in Stok opname and in Struk tanpa kategori, but nowhere in the title, summary
    // or body of Cara bayar.
    ASSERT_EQ(page->resultTiles().size(), 2);
    // The article whose category is missing names none.
    for (HelpArticleTile *tile : page->resultTiles())
        EXPECT_EQ(tile->showsCategory(), tile->article().slug != "yatim")
            << tile->article().slug.toStdString();

    type(page->searchField(), QStringLiteral("zzz"));
    // Waits for the tiles to go rather than calling waitResults(), which could be satisfied by the
    // results of "st" still on show.
    ASSERT_TRUE(waitUntil([&] { return page->resultTiles().isEmpty(); }));
    auto *none = page->resultsView()->findChild<BdEmptyState *>(QStringLiteral("helpNoResults"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->titleLabel()->text(), "Tidak ada artikel cocok");

    // On a phone a tap opens a page of its own and selects nothing.
    page->clearButton()->click();
    EXPECT_EQ(page->searchField()->text(), "");
    page->openCategory(content.categories.first());
    EXPECT_FALSE(page->selectedCategory());
    EXPECT_TRUE(qobject_cast<HelpArticlesPage *>(PushedPage::top(page)));
    PushedPage::pop(PushedPage::top(page));
}

TEST_F(HelpCenterPageTest, DesktopShellDrillsDownInPlaceAndBackStepsOneLevel)
{
    AppRouterView view(container);
    HelpCenterPage *page = openRoute(view, kDesktop);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->categoryCards().size(), 3);
    EXPECT_EQ(page->gridColumns(), 3);
    AppNavShell *nav = view.findChild<AppNavShell *>();
    ASSERT_TRUE(nav);

    // A single letter starts no search, but it must still be in the field after the way back,
    // which is checked below.
    type(page->searchField(), QStringLiteral("x"));
    page->openCategory(content.categories.first());
    EXPECT_EQ(page->levelTitle(), "Penjualan");
    EXPECT_EQ(page->levelSubtitle(), "Kasir dan struk");
    // The article list sits inside the page as its embedded level, not on the stack of pushed
    // pages.
    auto *articles = page->embeddedLevel()->findChild<HelpArticlesPage *>();
    ASSERT_TRUE(articles);
    ASSERT_TRUE(waitUntil([&] { return articles->tiles().size() == 1; }));
    articles->tiles().first()->tap();
    EXPECT_EQ(page->levelTitle(), "Cara bayar");
    EXPECT_EQ(page->levelSubtitle(), "Penjualan");
    // Two levels down, nothing has been pushed over the page.
    EXPECT_FALSE(PushedPage::top(page));

    // Back goes through the navigation shell rather than straight to the page, so the handover
    // between the two is tested as well. Each call goes up one level: article, list, start.
    nav->handleBack();
    EXPECT_EQ(page->levelTitle(), "Penjualan");
    nav->handleBack();
    EXPECT_FALSE(page->embeddedLevel());
    EXPECT_EQ(page->searchField()->text(), "x");
    ASSERT_TRUE(view.findChild<HelpCenterPage *>() == page);

    // From the results: the article's level says where it came from, back returns to them.
    type(page->searchField(), QStringLiteral("bayar"));
    ASSERT_TRUE(waitResults(page));
    // Only Cara bayar contains "bayar", so the first tile is that article.
    ASSERT_EQ(page->resultTiles().size(), 1);
    page->resultTiles().first()->tap();
    EXPECT_EQ(page->levelSubtitle(), "Hasil pencarian");
    nav->handleBack();
    EXPECT_FALSE(page->embeddedLevel());
    EXPECT_TRUE(page->showsResults());

    // A category without a description is titled as the list it is.
    page->openCategory(content.categories.at(2));
    EXPECT_EQ(page->levelSubtitle(), "Daftar artikel bantuan");
}

TEST_F(HelpCenterPageTest, ThePushedFormNeverSelects)
{
    QWidget host;
    host.resize(kDesktop);
    host.show();
    // Without the embedded flow the page pushes even at desktop width, where the routed page would
    // open the article in place.
    auto *page = new HelpCenterPage(container, false, &host);
    page->resize(kDesktop);
    page->show();
    EXPECT_FALSE(page->usesEmbeddedFlow());
    page->openArticle(content.articles.first());
    EXPECT_FALSE(page->selectedArticle());
    // Nothing was selected, so there is no level to leave and the page reports the step back as
    // not handled.
    EXPECT_FALSE(page->handleBack());
    auto *detail = qobject_cast<HelpArticleDetailPage *>(PushedPage::top(page));
    ASSERT_TRUE(detail);
    EXPECT_FALSE(detail->isEmbedded());
    PushedPage::pop(detail);
}

TEST_F(HelpCenterPageTest, NoContentShowsTheEmptyState)
{
    // Has to be emptied before the route is opened, because the seed is copied when the repository
    // is created.
    content = {};
    AppRouterView view(container);
    HelpCenterPage *page = openRoute(view, kPhone);
    ASSERT_TRUE(page);
    auto *empty = page->categoriesView()->findChild<BdEmptyState *>();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisibleTo(page));
    EXPECT_EQ(empty->titleLabel()->text(), "Belum ada konten bantuan");
    EXPECT_EQ(empty->messageLabel()->text(), "Konten akan muncul setelah tersambung ke internet.");
}

TEST(HelpArticleDetailTest, RendersMarkdownWithoutHtmlAndWithInertLinks)
{
    // An article without a body gets neither a text view nor the divider.
    HelpArticleDetailPage bare(article("a", "c", "Judul", "Ringkasan"), true);
    EXPECT_FALSE(bare.body());
    EXPECT_FALSE(bare.divider());

    HelpArticleDetailPage page(
        article("b", "c", "Judul", nullptr,
                "## Bagian\n\n- satu\n- dua\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                "> kutipan\n\n[tautan](https://contoh.invalid)\n\n<b>tebal</b>"),
        true);
    page.resize(kDesktop);
    page.show();
    HelpMarkdownView *body = page.body();
    ASSERT_TRUE(body);
    ASSERT_TRUE(page.divider());
    QTextDocument *doc = body->document();
    // Each flag is gathered with |= over the blocks, since heading, list, quote and link stand in
    // different ones.
    bool heading = false, list = false, quote = false, link = false;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        heading |= block.blockFormat().headingLevel() == 2;
        list |= block.textList() != nullptr;
        quote |= block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            link |= it.fragment().charFormat().isAnchor();
    }
    EXPECT_TRUE(heading);
    EXPECT_TRUE(list);
    EXPECT_TRUE(quote);
    EXPECT_TRUE(link);
    bool table = false;
    // Qt keeps a table as a frame of the document, so it is looked for among the root frame's
    // children and not by block.
    for (QTextFrame *frame : doc->rootFrame()->childFrames())
        table |= qobject_cast<QTextTable *>(frame) != nullptr;
    EXPECT_TRUE(table);
    // The tags appear as typed: HTML in an article is shown as text and not interpreted.
    EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("<b>tebal</b>")));
    EXPECT_FALSE(body->openLinks());
    EXPECT_FALSE(body->openExternalLinks());
    // An empty QVariant means that a picture named in an article isn't loaded from its address.
    EXPECT_EQ(
        body->loadResource(QTextDocument::ImageResource, QUrl("https://contoh.invalid/a.png")),
        QVariant());
    EXPECT_EQ(body->quoteRects().size(), 1);

    // Clicking the link navigates nowhere.
    const QString before = doc->toPlainText();
    const QTextBlock linkBlock = doc->findBlock(before.indexOf(QStringLiteral("tautan")));
    const QRectF rect = doc->documentLayout()->blockBoundingRect(linkBlock);
    QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, rect.center().toPoint());
    EXPECT_EQ(doc->toPlainText(), before);
    // The source would hold the target if the view had followed the link.
    EXPECT_TRUE(body->source().isEmpty());
}
