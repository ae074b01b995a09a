// Renders the branches page (with its add dialog) and the staff page (with the invite and
// branch access sheets), reached through their routes, at phone and desktop size to PNG files
// for review by eye.
// Usage: brindo_branches_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/staff/staff_providers.h"
#include "ui/core/theme/app_theme.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "application/core/database/database_providers.h"
#include "foundation/utils/run_async.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_database.h"
#include "application/branches/branch_price_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/branches/data/branch_price_repository.h"
#include "ui/branches/pro_branch_page.h"
#include "ui/branches/pro_branch_price_page.h"
#include "ui/staff/pro_staff_page.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

namespace {

using Gallery::settle;

// The second branch has no address, which shows a row without that line. It is also the branch
// that shoot() makes active.
const QList<Branch> kBranches{
    {QStringLiteral("b-1"), QStringLiteral("Cabang Kota"),
     QStringLiteral("Jl. Merdeka 1, Bandung")},
    {QStringLiteral("b-2"), QStringLiteral("Cabang Pasar Baru"), std::nullopt},
    {QStringLiteral("b-3"), QStringLiteral("Cabang Stasiun"),
     QStringLiteral("Jl. Kebon Kawung 3")}};

// Three pages are behind these: branches (with AddDialog), staff (with Invite and Access) and
// branch prices (with PriceSheet).
enum class Shot { Branches, AddDialog, Staff, Invite, Access, Prices, PriceSheet };

// `lone`: one branch and one staff member, to see a list of one row.
bool shoot(Shot shot, bool lone, const QSize &size, const QString &path)
{
    // mid(1, 1) keeps b-2 rather than the first branch, because b-2 is made active below and
    // carries the branch prices. A lone list of another branch would leave the active one out.
    const QList<Branch> branches = lone ? kBranches.mid(1, 1) : kBranches;
    SignedInContainer session;
    session.setUp();
    session.setMode(AppMode::Pro);
    ProviderContainer &container = session.container;
    // Answers whatever is requested with status 200 and a single access record, for branch b-1.
    FakeHttpTransport transport([](const HttpRequest &) {
        return jsonResponse(200, {{"data", {{{"id", "a-1"}, {"branch", "b-1"}}}}});
    });
    // A signed-in session's tokens: the branch access read goes out and is answered.
    FakeSecureStorage storage{sessionTokens()};
    // The queue comes before the token store and the store before the client, since each is built
    // from the ones above it.
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    DirectusClient client{transport, tokens};
    container.overrideWithValue<std::shared_ptr<BranchAccessApi>>(
        branchAccessApiProvider, std::make_shared<BranchAccessApi>(client));
    // The same list goes to both branch providers, this one and the accessible branches below, so
    // the pages agree on which branches there are.
    auto all =
        std::make_shared<FutureNotifier<QList<Branch>>>(AsyncValue<QList<Branch>>::data(branches));
    session.readFrom(branchesProvider, all);
    session.publish(accessibleBranchesProvider, session.branches,
                    AsyncValue<QList<Branch>>::data(branches));
    // The order matters: Budi, the cashier, is at index 1, which both the lone cut and the access
    // sheet below count on. The third member has the mail address as name, to show a row where the
    // two are equal.
    QList<StaffMember> members{{QStringLiteral("u-1"), QStringLiteral("Sari Dewi"),
                                QStringLiteral("sari@toko.id"), kShellRoles.owner},
                               {QStringLiteral("u-2"), QStringLiteral("Budi Santoso"),
                                QStringLiteral("budi@toko.id"), kShellRoles.kasir},
                               {QStringLiteral("u-3"), QStringLiteral("rina@toko.id"),
                                QStringLiteral("rina@toko.id"), kShellRoles.admin}};
    // The access sheet is a cashier's: a lone list keeps the cashier.
    if (lone)
        members = shot == Shot::Access ? members.mid(1, 1) : members.mid(0, 1);
    // Kept in a variable because the access sheet is later opened with a member read back from
    // this notifier's state.
    auto staff = std::make_shared<FutureNotifier<QList<StaffMember>>>(
        AsyncValue<QList<StaffMember>>::data(members));
    session.readFrom(staffProvider, staff);
    (void)container.read(activeBranchProvider)->setBranch(QStringLiteral("b-2"));
    // A small catalogue with branch prices on two of its items.
    runAsync([db = container.read(appDatabaseProvider)] {
        // Products go in before the items that refer to them. Only p-kopi has two named items; the
        // other two products have a single item with an empty name, so both kinds of product
        // appear in the list.
        db->connection().executeScript(QStringLiteral(
            "INSERT INTO products (id, name) VALUES ('p-kopi', 'Kopi Susu Gula Aren'),"
            " ('p-teh', 'Es Teh Manis'), ('p-roti', 'Roti Bakar Cokelat Keju');"
            "INSERT INTO items (id, product, name, price, cost, item_role) VALUES"
            " ('kopi-r', 'p-kopi', 'Reguler', 18000, 7000, 'sellable'),"
            " ('kopi-l', 'p-kopi', 'Large', 22000, 8500, 'sellable'),"
            " ('teh', 'p-teh', '', 6000, 1500, 'sellable'),"
            " ('roti', 'p-roti', '', 15000, 6000, 'sellable');"));
    }).waitForFinished();
    // An in-memory SQLite database belongs to its connection and disappears with it, so no branch
    // price carries over from one picture to the next.
    auto syncDb = std::make_shared<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    auto store = std::make_shared<BranchPriceStore>(*syncDb);
    // The branch id passed last is the one set as active above. The two have to stay the same for
    // the prices to belong to the branch on screen.
    auto prices = std::make_shared<BranchPriceRepository>(store, nullptr, nullptr, false,
                                                          QStringLiteral("b-2"));
    // One full and one partial override: kopi-r gets 20000 and 7250.5 against its own 18000 and
    // 7000, while kopi-l gives no price and just 9000 against its own 8500. The fraction also
    // shows how a value that is not whole is printed. The wait ensures that both are stored before
    // a page reads them.
    runAsync([prices] {
        prices->setPrice(QStringLiteral("kopi-r"), 20000, 7250.5);
        prices->setPrice(QStringLiteral("kopi-l"), std::nullopt, 9000);
    }).waitForFinished();
    container.overrideWithValue<std::shared_ptr<BranchPriceRepository>>(
        branchPriceRepositoryProvider, prices);
    // The product list reads the same prices: a row still shows the item's own.
    container.overrideWithValue(branchPriceStoreProvider, store);

    AppRouterView view(container);
    view.resize(size);
    view.show();
    // These two flags pick the route and then the matching page lookup; a shot in neither group
    // falls through to the branches page. A new shot for staff or prices has to be added here too.
    const bool staffShot = shot == Shot::Staff || shot == Shot::Invite || shot == Shot::Access;
    const bool priceShot = shot == Shot::Prices || shot == Shot::PriceSheet;
    container.read(routerProvider)
        ->go(staffShot   ? QStringLiteral("/staffPage")
             : priceShot ? QStringLiteral("/branchPricesPage")
                         : QStringLiteral("/branchesPage"));
    settle(600);
    if (priceShot) {
        auto *page = view.findChild<ProBranchPricePage *>();
        if (!page) {
            qWarning("the branch prices route shows no branch prices page");
            return false;
        }
        if (shot == Shot::PriceSheet) {
            // Built by hand with the id and name of p-kopi from the catalogue above and the price
            // of its Reguler item. This product is chosen because it has two items and both have a
            // branch price.
            ProductListItem kopi;
            kopi.id = QStringLiteral("p-kopi");
            kopi.name = QStringLiteral("Kopi Susu Gula Aren");
            kopi.price = 18000;
            page->openProduct(kopi);
        }
    } else if (staffShot) {
        auto *page = view.findChild<ProStaffPage *>();
        if (!page) {
            qWarning("the staff route shows no staff page");
            return false;
        }
        if (shot == Shot::Invite)
            page->openInvite();
        // In the full list the cashier is at index 1. The lone list for this shot was cut down to
        // the cashier, so there he is at index 0.
        if (shot == Shot::Access)
            page->openAccess(staff->state().value()[lone ? 0 : 1]);
    } else {
        auto *page = view.findChild<ProBranchPage *>();
        if (!page) {
            qWarning("the branches route shows no branches page");
            return false;
        }
        if (shot == Shot::AddDialog)
            page->openAddDialog();
    }
    settle(700);
    // QWidget::grab renders a widget with its children and leaves out separate windows, so the add
    // dialog is taken from the screen instead. grabWindow(0) captures the whole screen: that
    // picture has the size of the screen, not the size asked for.
    const bool ok =
        (shot == Shot::AddDialog ? view.window()->screen()->grabWindow(0) : view.grab()).save(path);
    qInfo("%s %s", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    AppTheme::light().apply();
    // lone comes last and defaults to false, so a row can leave it out. The "_one" names keep
    // those pictures apart from the full lists, as lone itself is not part of the file name.
    const struct
    {
        Shot shot;
        const char *name;
        bool lone = false;
    } shots[] = {{Shot::Branches, "branches"},
                 {Shot::Branches, "branches_one", true},
                 {Shot::AddDialog, "add_branch"},
                 {Shot::Staff, "staff"},
                 {Shot::Staff, "staff_one", true},
                 {Shot::Invite, "invite"},
                 {Shot::Access, "access"},
                 {Shot::Access, "access_one", true},
                 {Shot::Prices, "prices"},
                 {Shot::PriceSheet, "price_sheet"},
                 {Shot::PriceSheet, "price_sheet_one", true}};
    const struct
    {
        QSize size;
        const char *name;
    } sizes[] = {{{390, 844}, "phone"}, {{1280, 800}, "desktop"}};
    bool ok = true;
    // Eleven shots at two sizes make 22 pictures. shoot() is called on the right of &=, so a
    // failure does not stop the loop.
    for (const auto &s : shots)
        for (const auto &z : sizes)
            ok &= shoot(s.shot, s.lone, z.size,
                        folder
                            + QStringLiteral("/branches_%1_%2.png")
                                  .arg(QLatin1String(z.name), QLatin1String(s.name)));
    return ok ? 0 : 1;
}
