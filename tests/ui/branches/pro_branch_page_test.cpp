/*
 * Drives the pro branch page with published branch lists, role changes and mouse clicks, then
 * reads back its rows, actions, labels, snackbars and the active branch. Lists reach the page
 * through accessibleBranchesProvider, while a new branch travels through BranchesApi and
 * DirectusClient to a fake transport, where a test scripts the reply and counts the requests.
 * Creation finishes asynchronously, so those tests wait for a snackbar before they check anything
 * else.
 */
#include "ui/branches/pro_branch_page.h"

#include "data/local/cloud_collections.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/json.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "foundation/storage/memory_secure_storage.h"
#include "data/remote/write_queue.h"
#include "support/fake_http_transport.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"
#include "support/fake_secure_storage.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using Branches = AsyncValue<QList<Branch>>;

// Only the first branch has an address, which gives the subtitle check its one expected value.
const QList<Branch> kThree{{QStringLiteral("b-1"), QStringLiteral("Kota"), QStringLiteral("Jl. A")},
                           {QStringLiteral("b-2"), QStringLiteral("Pasar"), std::nullopt},
                           {QStringLiteral("b-3"), QStringLiteral("Stasiun"), std::nullopt}};

// Gives an empty string while no bar is shown, so a test can wait for a message by polling until
// the text is non-empty.
QString snackbarText(const QWidget *page)
{
    const BdSnackbar *bar = BdSnackbar::shownOn(page);
    return bar ? bar->message() : QString();
}

} // namespace

class ProBranchPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        setMode(AppMode::Pro);
        container.overrideWithValue<std::shared_ptr<BranchesApi>>(
            branchesApiProvider, std::make_shared<BranchesApi>(client));
        host.resize(390, 844);
        host.show();
    }
    // The page is a child of host, which owns it; tests keep the pointer without deleting it.
    ProBranchPage *open()
    {
        auto *page = new ProBranchPage(container, &host);
        page->resize(host.size());
        page->show();
        return page;
    }
    // The cast is unchecked and relies on each entry of rows() being a BdListTile, the
    // all-branches row included.
    QStringList titles(const ProBranchPage *page) const
    {
        QStringList shown;
        for (QWidget *row : page->rows())
            shown.append(static_cast<BdListTile *>(row)->titleLabel()->text());
        return shown;
    }

    // Declaration order matters: each object is built from the ones above it. Destruction runs the
    // other way, so host and the page inside it go first, before the client, the transport and the
    // base fixture's members.
    FakeHttpTransport transport;
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    DirectusClient client{transport, tokens};
    QWidget host;
};

TEST_F(ProBranchPageTest, ListsAndActionsFollowTheRole)
{
    publish(accessibleBranchesProvider, branches, Branches::data(kThree));
    ProBranchPage *page = open();
    // With several branches the all-branches row comes first, so the branch at index i of kThree
    // sits at rows()[i + 1]: "Kota" is row 1.
    EXPECT_EQ(titles(page), (QStringList{QStringLiteral("Semua Cabang"), QStringLiteral("Kota"),
                                         QStringLiteral("Pasar"), QStringLiteral("Stasiun")}));
    EXPECT_EQ(static_cast<BdListTile *>(page->rows()[1])->subtitle(), QStringLiteral("Jl. A"));
    EXPECT_FALSE(page->addAction()->isHidden());
    EXPECT_TRUE(page->pricesAction()->isHidden()); // no active branch yet

    // An owner without branches: the empty text and still "Tambah".
    publish(accessibleBranchesProvider, branches, Branches::data({}));
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("Belum ada cabang."));
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_FALSE(page->addAction()->isHidden());

    // Only the role changes here; the page stays open and the published list is still empty, so
    // the new text must come from the sign-in alone.
    signIn(kShellRoles.admin);
    EXPECT_EQ(
        page->emptyLabel()->text(),
        QStringLiteral("Belum ada akses cabang. Hubungi Owner untuk menentukan cabang Anda."));
    EXPECT_TRUE(page->addAction()->isHidden());

    // A cashier may still choose an assigned branch, but neither prices nor adding.
    signIn(kShellRoles.kasir);
    publish(accessibleBranchesProvider, branches, Branches::data({kThree[1]}));
    // A single branch gets no all-branches row, so row 0 is the branch itself.
    EXPECT_EQ(titles(page), QStringList{QStringLiteral("Pasar")});
    QTest::mouseClick(page->rows()[0], Qt::LeftButton);
    EXPECT_EQ(container.read(activeBranchProvider)->state(), QStringLiteral("b-2"));
    // A branch is active by now, so it is the role that hides the prices action, unlike in the
    // first check above.
    EXPECT_TRUE(page->pricesAction()->isHidden());
    EXPECT_TRUE(page->addAction()->isHidden());

    publish(accessibleBranchesProvider, branches, Branches::failure(failure()));
    EXPECT_EQ(page->asyncView()->mode(), BdAsyncView::Mode::Error);
    EXPECT_TRUE(page->asyncView()->errorLabel()->text().startsWith(
        QStringLiteral("Gagal memuat cabang: ")));
}

TEST_F(ProBranchPageTest, ChoosingMovesTheCheckAndTellsTheUser)
{
    publish(accessibleBranchesProvider, branches, Branches::data(kThree));
    ProBranchPage *page = open();
    // Row 2 is "Pasar" (b-2), because row 0 is the all-branches entry.
    QTest::mouseClick(page->rows()[2], Qt::LeftButton);
    EXPECT_EQ(container.read(activeBranchProvider)->state(), QStringLiteral("b-2"));
    EXPECT_EQ(snackbarText(page), QStringLiteral("Cabang aktif: Pasar"));
    EXPECT_FALSE(page->pricesAction()->isHidden());

    QTest::mouseClick(page->rows()[0], Qt::LeftButton);
    // Choosing all branches stores a marker id rather than clearing the state, so it stays
    // distinct from having chosen nothing, which is std::nullopt.
    EXPECT_EQ(container.read(activeBranchProvider)->state(), QStringLiteral("__all_branches__"));
    EXPECT_EQ(snackbarText(page), QStringLiteral("Tampilan aktif: Semua Cabang"));
    // The all-branches view still leads to the prices page, which asks for a branch there.
    EXPECT_FALSE(page->pricesAction()->isHidden());
}

TEST_F(ProBranchPageTest, AddingABranch)
{
    publish(accessibleBranchesProvider, branches, Branches::data(kThree));
    // Counts how often the list provider is built, which is how the test sees a reload.
    int reads = 0;
    // Like the real list, it follows the cloud's branches collection.
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<Branch>>>>(
        accessibleBranchesProvider, [&](ProviderRef &ref) {
            followsCollections(ref, {QString(Collection::Branches)});
            ++reads;
            return branches;
        });
    ProBranchPage *page = open();
    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(200, {{"data", {{"id", "b-4"}, {"name", "Bandara"}}}});
    });

    // A name of spaces: nothing is sent.
    page->openAddDialog();
    ASSERT_TRUE(page->addDialog());
    page->addDialog()->nameField()->setText(QStringLiteral("   "));
    page->addDialog()->submit();
    // A request that is never sent cannot be waited for, so pending events are run once before the
    // check that nothing went out.
    QCoreApplication::processEvents();
    EXPECT_TRUE(transport.requests().isEmpty());

    // Taken just before the successful submit, so that builds caused by opening the page do not
    // count as the reload.
    const int readsBefore = reads;
    page->openAddDialog();
    ASSERT_TRUE(page->addDialog());
    page->addDialog()->nameField()->setText(QStringLiteral("  Bandara "));
    page->addDialog()->submit();
    ASSERT_TRUE(waitUntil([&] { return !snackbarText(page).isEmpty(); }));
    EXPECT_EQ(snackbarText(page), QStringLiteral("Cabang \"Bandara\" dibuat"));
    ASSERT_EQ(transport.requests().size(), 1);
    // The typed "  Bandara " is sent without its surrounding spaces.
    EXPECT_EQ(requestJson(transport.requests()[0]).at("name"), "Bandara");
    EXPECT_GT(reads, readsBefore); // every list reloads
    // A new branch is not made the active one.
    EXPECT_EQ(container.read(activeBranchProvider)->state(), std::nullopt);

    // The earlier bar would satisfy the next wait at once with the old message, so it is removed
    // first.
    delete BdSnackbar::shownOn(page);
    transport.setHandler([](const HttpRequest &) -> HttpResponse {
        return jsonResponse(403, {{"errors", Json::array()}});
    });
    // Calls the creation step directly, without the dialog; the handler now answers 403, and the
    // user gets a general message instead of the server's reply.
    page->createBranch(QStringLiteral("Gudang"));
    ASSERT_TRUE(waitUntil([&] { return !snackbarText(page).isEmpty(); }));
    EXPECT_EQ(snackbarText(page), QStringLiteral("Gagal membuat cabang. Silakan coba lagi."));
}

TEST_F(ProBranchPageTest, AddingFailsWithoutATenant)
{
    // The user keeps the owner role, so a missing right to add is not what makes the creation
    // fail.
    session->set(
        {DirectusUser{QStringLiteral("u-1"), {}, {}, {}, std::nullopt, kShellRoles.owner}, true});
    ProBranchPage *page = open();
    page->createBranch(QStringLiteral("Bandara"));
    ASSERT_TRUE(waitUntil([&] { return !snackbarText(page).isEmpty(); }));
    EXPECT_EQ(snackbarText(page), QStringLiteral("Gagal membuat cabang. Silakan coba lagi."));
    // The failure comes before any request: the transport has seen nothing although the snackbar
    // reports an error.
    EXPECT_TRUE(transport.requests().isEmpty());
}
