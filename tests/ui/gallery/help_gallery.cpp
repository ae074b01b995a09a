// Renders the help center (categories, results, an article with every markdown element and the
// drill-down levels) at phone, small-desktop and desktop size to PNG files for review by eye.
// Usage: brindo_help_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/help/help_providers.h"
#include "application/help/data/help_api.h"
#include "application/help/data/help_repository.h"
#include "application/help/data/help_seed.h"
#include "ui/help/help_center_page.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QTest>

namespace {

using Gallery::settle;

// Renders the help center from the built-in seed alone: the session is offline and the repository
// gets a cloud source that returns empty content. shoot() swaps the first article's body for a
// markdown sample, overrides the repository with that content, opens the help route and then
// searches, drills down or pushes a page as the Shot value asks. main() crosses five shots with
// three sizes, which gives fifteen pictures, each from a session of its own.
class NoCloud final : public HelpApi
{
public:
    HelpContent fetchAll() override { return {}; }
};

// The blank lines matter: they separate the blocks, while the two quoted lines follow each other
// directly and so form one quote. A new element needs a blank line before it too.
const char *kFullBody =
    "## Bagian utama\n\nParagraf dengan **tebal**, *miring* dan `kode`.\n\n"
    "### Sub bagian\n\n- butir satu\n- butir dua\n\n1. langkah\n2. langkah\n\n"
    "| Kolom | Nilai |\n|---|---|\n| Omzet | Rp 100.000 |\n\n"
    "> Catatan penting yang dikutip.\n> Baris kedua kutipan.\n\n"
    "[Tautan tidak aktif](https://contoh.invalid)\n\n<b>HTML tampil apa adanya</b>";

enum class Shot { Categories, Results, Category, Article, Pushed };

bool shoot(Shot shot, const QSize &size, const QString &path)
{
    SignedInContainer session;
    session.setUp();
    session.connectivity->setOnline(false);
    ProviderContainer &container = session.container;
    HelpContent content = loadHelpSeed();
    // Must come before the override, whose lambda copies content. The Article shot opens this same
    // first article; first() needs a seed that is not empty.
    content.articles.first().body = QString::fromUtf8(kFullBody);
    container.overrideWith<std::shared_ptr<HelpRepository>>(
        helpRepositoryProvider, [content](ProviderRef &ref) {
            return std::make_shared<HelpRepository>(ref.watch(helpDaoProvider),
                                                    std::make_shared<NoCloud>(),
                                                    [content] { return content; });
        });
    AppRouterView view(container);
    view.resize(size);
    view.show();
    container.read(routerProvider)->go(QStringLiteral("/accountHelpPage"));
    settle(600);
    // The shots below act on this page, so without it there is nothing to picture and the shot
    // fails.
    auto *page = view.findChild<HelpCenterPage *>();
    if (!page) {
        qWarning("the help route shows no help page");
        return false;
    }
    switch (shot) {
    case Shot::Results:
        // Sent as key presses to the inner editor, so the search starts the way it does for a user
        // typing.
        QTest::keyClicks(page->searchField()->editor(), QStringLiteral("stok"));
        break;
    case Shot::Category:
        page->openCategory(content.categories.first());
        break;
    case Shot::Article:
        // The category is opened before the article, so that the levels above it are filled as in
        // a real drill-down.
        page->openCategory(content.categories.first());
        page->openArticle(content.articles.first());
        break;
    case Shot::Pushed:
        HelpCenterPage::push(container, page);
        break;
    default:
        break;
    }
    settle(700);
    return Gallery::save(view, path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    AppTheme::light().apply();
    const struct
    {
        Shot shot;
        const char *name;
    } shots[] = {{Shot::Categories, "categories"},
                 {Shot::Results, "results"},
                 {Shot::Category, "category"},
                 {Shot::Article, "article"},
                 {Shot::Pushed, "pushed"}};
    const struct
    {
        QSize size;
        const char *name;
    } sizes[] = {{{390, 844}, "phone"}, {{1000, 700}, "small"}, {{1280, 800}, "desktop"}};
    // In the file name %1 is the size and %2 the shot, as in help_phone_results.png.
    bool ok = true;
    for (const auto &s : shots)
        for (const auto &z : sizes)
            ok &= shoot(s.shot, z.size,
                        folder
                            + QStringLiteral("/help_%1_%2.png")
                                  .arg(QLatin1String(z.name), QLatin1String(s.name)));
    return ok ? 0 : 1;
}
