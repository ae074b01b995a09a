/*
 * Checks the staff page with its invite and branch-access sheets through real StaffApi and
 * BranchAccessApi objects, down to the requests that a fake transport records. ProStaffPageTest
 * supplies the staff and branch lists as notifiers, so that a test can publish a change under an
 * open page, and serveAccess plays the server's access list, so that a sheet's checkboxes can be
 * held against what the server has. TearDown removes the pages before the client and transport
 * they call.
 */
#include "ui/staff/pro_staff_page.h"

#include "application/staff/staff_providers.h"
#include "application/core/providers/revision_providers.h"
#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/json.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/fake_http_transport.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"
#include "support/fake_secure_storage.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Staff = AsyncValue<QList<StaffMember>>;
using BranchState = AsyncValue<QList<Branch>>;

const StaffMember kOwner{QStringLiteral("u-1"), QStringLiteral("Sari Dewi"),
                         QStringLiteral("sari@toko.id"), kShellRoles.owner};
const StaffMember kCashier{QStringLiteral("u-2"), QStringLiteral("budi"),
                           QStringLiteral("budi@toko.id"), kShellRoles.kasir};
// The layout test takes the first of these as its lone branch, so their order matters there.
const QList<Branch> kBranches{{QStringLiteral("b-1"), QStringLiteral("Kota"), std::nullopt},
                              {QStringLiteral("b-2"), QStringLiteral("Pasar"), std::nullopt}};

// As the user types, so that the sheet hears every change.
void type(BdTextField *field, const QString &text)
{
    // Selects and erases first, so that the text replaces the old one: the second password typed
    // in the Invite test would otherwise be added to the first.
    auto *line = field->findChild<QLineEdit *>();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
}

QString snackbarText(const QWidget *page)
{
    const BdSnackbar *bar = BdSnackbar::shownOn(page);
    return bar ? bar->message() : QString();
}

} // namespace

TEST(StaffMemberTest, RoleLabelAndInviteValidity)
{
    // A member with no role, like one whose role id is none of the three known, is labelled Kasir,
    // so the label is not left empty.
    StaffMember member;
    EXPECT_EQ(member.roleLabel(kShellRoles), QStringLiteral("Kasir"));
    member.role = kShellRoles.owner;
    EXPECT_EQ(member.roleLabel(kShellRoles), QStringLiteral("Owner"));
    member.role = kShellRoles.admin;
    EXPECT_EQ(member.roleLabel(kShellRoles), QStringLiteral("Admin"));
    member.role = QStringLiteral("r-other");
    EXPECT_EQ(member.roleLabel(kShellRoles), QStringLiteral("Kasir"));

    const QString name = QStringLiteral("Budi");
    const QString email = QStringLiteral("budi@toko.id");
    EXPECT_FALSE(inviteFieldsValid(name, email, QStringLiteral("1234567")));
    EXPECT_TRUE(inviteFieldsValid(name, email, QStringLiteral("12345678")));
    // Eleven characters as typed but seven without the blanks at the ends: the length is taken
    // after trimming, and eight are needed.
    EXPECT_FALSE(inviteFieldsValid(name, email, QStringLiteral("  1234567  ")));
    EXPECT_FALSE(
        inviteFieldsValid(name, QStringLiteral("budi.toko.id"), QStringLiteral("12345678")));
    EXPECT_FALSE(inviteFieldsValid(QStringLiteral("   "), email, QStringLiteral("12345678")));
}

// The container is inherited, and a base is destroyed after the members declared here, so it
// outlives client and transport. Whatever could still call them has to end in TearDown.
class ProStaffPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        setMode(AppMode::Pro);
        container.overrideWithValue<std::shared_ptr<StaffApi>>(
            staffApiProvider, std::make_shared<StaffApi>(client, QStringLiteral("f-list"),
                                                         QStringLiteral("f-invite"), kShellRoles));
        container.overrideWithValue<std::shared_ptr<BranchAccessApi>>(
            branchAccessApiProvider, std::make_shared<BranchAccessApi>(client));
        // The providers hand out these two notifiers, which start with data, so a page has its
        // rows as soon as it opens.
        readFrom(staffProvider, staff);
        readFrom(branchesProvider, allBranches);
        host.resize(390, 844);
        host.show();
    }
    void TearDown() override
    {
        // Pages go before the container they listen to, and no read of theirs outlives the
        // client and transport it calls.
        host.hide();
        // host is a member and lives on until the fixture is destroyed, which is after the base's
        // TearDown; its pages cannot wait that long.
        qDeleteAll(host.findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        QThreadPool::globalInstance()->waitForDone(kAsyncWaitMs);
        // Objects released with deleteLater wait for an event loop, and none runs here any more,
        // so their deletion is carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SignedInFixture::TearDown();
    }
    // Adds a page to host without removing an earlier one, so a test that opens several deletes
    // each itself.
    ProStaffPage *open()
    {
        auto *page = new ProStaffPage(container, &host);
        page->resize(host.size());
        page->show();
        QCoreApplication::processEvents();
        return page;
    }
    // A branch_access collection held in the test: GET lists, POST adds, DELETE removes.
    void serveAccess()
    {
        transport.setHandler([this](const HttpRequest &request) -> HttpResponse {
            // Tested before the method, so reads fail as well as writes. failing and access are
            // looked at on each request, so a test can change the server between two of them.
            if (failing)
                return jsonResponse(503, Json::object());
            if (request.method == "POST") {
                const Json body = requestJson(request);
                access.append({QStringLiteral("a-%1").arg(++nextId),
                               QString::fromStdString(body.at("branch").get<std::string>())});
                // The answer carries no id, so a sheet can learn the id of a new assignment only
                // by listing again.
                return jsonResponse(200, {{"data", Json::object()}});
            }
            if (request.method == "DELETE") {
                // The id is the last part of the path; one that is not in the list removes nothing
                // and still gets 204.
                const QString id = request.path.section(QLatin1Char('/'), -1);
                access.removeIf([&](const BranchAssignment &row) { return row.id == id; });
                return rawResponse(204, {});
            }
            Json rows = Json::array();
            for (const BranchAssignment &row : access)
                rows.push_back(
                    {{"id", row.id.toStdString()}, {"branch", row.branch.toStdString()}});
            return jsonResponse(200, {{"data", rows}});
        });
    }
    // Reads are left out because the sheet lists again after a change, and those requests would
    // upset the counts.
    QList<HttpRequest> writes() const
    {
        QList<HttpRequest> sent;
        for (const HttpRequest &request : transport.requests())
            if (request.method != "GET")
                sent.append(request);
        return sent;
    }

    FakeHttpTransport transport;
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    // Built from storage and queue, as client is from transport and tokens. Members are
    // initialized in the order of declaration, so these lines cannot be rearranged freely.
    TokenStore tokens{storage, queue};
    DirectusClient client{transport, tokens};
    std::shared_ptr<FutureNotifier<QList<StaffMember>>> staff =
        std::make_shared<FutureNotifier<QList<StaffMember>>>(Staff::data({kOwner, kCashier}));
    std::shared_ptr<FutureNotifier<QList<Branch>>> allBranches =
        std::make_shared<FutureNotifier<QList<Branch>>>(BranchState::data(kBranches));
    QList<BranchAssignment> access;
    int nextId = 0;
    bool failing = false;
    QWidget host;
};

TEST_F(ProStaffPageTest, OwnerAndAdminViews)
{
    ProStaffPage *page = open();
    ASSERT_EQ(page->rows().size(), 2);
    EXPECT_FALSE(page->inviteAction()->isHidden());
    // Asks for the rows at each call, as they may be other widgets once the role or the list has
    // changed.
    const auto subtitles = [&] {
        QStringList texts;
        for (QWidget *row : page->rows())
            texts.append(row->findChild<QLabel *>(QStringLiteral("staffSubtitle"))->text());
        return texts;
    };
    EXPECT_EQ(subtitles(), (QStringList{QStringLiteral("sari@toko.id"),
                                        QStringLiteral("budi@toko.id · ketuk untuk atur cabang")}));

    // The owner's own row opens a sheet that only explains.
    QTest::mouseClick(page->rows()[0], Qt::LeftButton);
    ASSERT_TRUE(page->sheet());
    auto *sheet = qobject_cast<BranchAssignSheet *>(page->sheet()->body());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->lineLabel()->text(), QStringLiteral("Owner memiliki akses ke semua cabang."));
    EXPECT_EQ(sheet->checkBoxOf(QStringLiteral("b-1")), nullptr);
    page->sheet()->dismiss();
    // The sheet may still be there when dismiss returns, and the later check that an admin's click
    // opens none would then see this one.
    ASSERT_TRUE(waitUntil([&] { return !page->sheet(); }));

    // The role changes under the open page: the invite action and the hint in the subtitle have to
    // go without the page being opened again.
    signIn(kShellRoles.admin);
    EXPECT_TRUE(page->inviteAction()->isHidden());
    EXPECT_EQ(subtitles()[1], QStringLiteral("budi@toko.id"));
    QTest::mouseClick(page->rows()[1], Qt::LeftButton);
    EXPECT_FALSE(page->sheet());

    publish(staffProvider, staff, Staff::data({}));
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("Belum ada staf."));

    publish(staffProvider, staff, Staff::failure(failure()));
    EXPECT_EQ(page->asyncView()->mode(), BdAsyncView::Mode::Error);
    EXPECT_EQ(page->asyncView()->errorTitle()->text(),
              QStringLiteral("Daftar staf belum dapat dimuat."));
    EXPECT_EQ(page->asyncView()->retryButton()->label(), QStringLiteral("Coba Lagi"));
}

TEST_F(ProStaffPageTest, Invite)
{
    // The staff list as the real one reads it: again whenever a write moves the staff signal.
    int lists = 0;
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<StaffMember>>>>(
        staffProvider, [&](ProviderRef &ref) {
            (void)ref.watch(collectionRevisionProvider(QString(staffCollection)));
            ++lists;
            return staff;
        });
    ProStaffPage *page = open();
    page->openInvite();
    ASSERT_TRUE(page->sheet());
    auto *sheet = qobject_cast<InviteStaffSheet *>(page->sheet()->body());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    type(sheet->nameField(), QStringLiteral(" Budi "));
    type(sheet->emailField(), QStringLiteral(" budi@toko.id "));
    // Nine characters with its blanks but seven without, so the button stays disabled; the next
    // text has eight without them.
    type(sheet->passwordField(), QStringLiteral(" 1234567 "));
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    type(sheet->passwordField(), QStringLiteral(" 12345678 "));
    EXPECT_TRUE(sheet->sendButton()->isEnabled());

    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(400, {{"errors", {{{"message", "exists"}}}}});
    });
    sheet->submit();
    ASSERT_TRUE(waitUntil([&] { return !sheet->errorLabel()->isHidden(); }));
    EXPECT_EQ(sheet->errorLabel()->text(),
              QStringLiteral("Gagal mengundang (email sudah dipakai / izin?)."));
    // After a refusal the sheet stays open with what was typed, blanks included, so the user can
    // correct it and send again.
    EXPECT_TRUE(page->sheet());
    EXPECT_EQ(sheet->passwordField()->text(), QStringLiteral(" 12345678 "));
    EXPECT_TRUE(sheet->sendButton()->isEnabled());

    // Taken after the failed attempt, so that only a later run of the provider can satisfy the
    // check at the end.
    const int listsBefore = lists;
    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(200, {{"data", {{"user_id", "u-9"}}}});
    });
    sheet->submit();
    ASSERT_TRUE(waitUntil([&] { return !snackbarText(page).isEmpty(); }));
    EXPECT_EQ(snackbarText(page), QStringLiteral("Staf berhasil diundang"));
    // The staff list comes from a notifier and not over HTTP, so reading it again adds no request
    // and the invite is still the last one. The fields go out trimmed: ten typed password
    // characters arrive as eight.
    const Json sent = requestJson(transport.requests().last());
    EXPECT_EQ(sent.at("password"), "12345678");
    EXPECT_EQ(sent.at("email"), "budi@toko.id");
    EXPECT_EQ(sent.at("name"), "Budi");
    EXPECT_EQ(sent.at("role"), kShellRoles.kasir.toStdString());
    // The list is read again once the invite's write has moved the staff signal.
    EXPECT_TRUE(waitUntil([&] { return lists > listsBefore; }));
    EXPECT_TRUE(waitUntil([&] { return !page->sheet(); }));
}

TEST_F(ProStaffPageTest, BranchAccessFollowsTheServer)
{
    serveAccess();
    access.append({QStringLiteral("a-0"), QStringLiteral("b-1")});
    ProStaffPage *page = open();
    page->openAccess(kCashier);
    auto *sheet = qobject_cast<BranchAssignSheet *>(page->sheet()->body());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->lineLabel()->text(),
              QStringLiteral("Pilih cabang yang boleh diakses kasir ini."));
    ASSERT_TRUE(waitUntil([&] { return sheet->isLoaded(); }));
    EXPECT_TRUE(sheet->checkBoxOf(QStringLiteral("b-1"))->isChecked());
    EXPECT_FALSE(sheet->checkBoxOf(QStringLiteral("b-2"))->isChecked());

    // Assign b-2; a second change while busy is ignored.
    sheet->toggle(QStringLiteral("b-2"), true);
    // Busy as soon as toggle returns, before any answer. The next toggle is called directly, past
    // the disabled checkbox, to show that the sheet itself turns it away.
    EXPECT_TRUE(sheet->isBusy());
    EXPECT_FALSE(sheet->checkBoxOf(QStringLiteral("b-1"))->isEnabled());
    sheet->toggle(QStringLiteral("b-1"), false);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    EXPECT_EQ(writes().size(), 1);
    EXPECT_TRUE(sheet->checkBoxOf(QStringLiteral("b-2"))->isChecked());

    // Unassign b-1 by its assignment id.
    sheet->toggle(QStringLiteral("b-1"), false);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    ASSERT_EQ(writes().size(), 2);
    EXPECT_EQ(writes()[1].method, "DELETE");
    EXPECT_TRUE(writes()[1].path.endsWith(QStringLiteral("/a-0")));
    EXPECT_FALSE(sheet->checkBoxOf(QStringLiteral("b-1"))->isChecked());

    // Unchecking a branch with no known assignment sends nothing but reads again; the server
    // meanwhile gave b-1 back, and the checkbox follows it.
    access.append({QStringLiteral("a-7"), QStringLiteral("b-1")});
    sheet->toggle(QStringLiteral("b-1"), false);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    // Still the POST and the DELETE from before: a-0 is gone and the sheet had not yet read a-7,
    // so it had no id to delete.
    EXPECT_EQ(writes().size(), 2);
    EXPECT_TRUE(sheet->checkBoxOf(QStringLiteral("b-1"))->isChecked());

    failing = true;
    sheet->toggle(QStringLiteral("b-2"), false);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    EXPECT_EQ(snackbarText(sheet), QStringLiteral("Gagal memperbarui akses cabang"));
    // The assignment still stands on the server, so the box is checked again. A new read would
    // fail as well, which leaves the sheet only what it knew before.
    EXPECT_TRUE(sheet->checkBoxOf(QStringLiteral("b-2"))->isChecked());
}

TEST_F(ProStaffPageTest, AccessSheetWaitsForTheBranches)
{
    serveAccess();
    publish(branchesProvider, allBranches, BranchState::loading());
    ProStaffPage *page = open();
    page->openAccess(kCashier);
    auto *sheet = qobject_cast<BranchAssignSheet *>(page->sheet()->body());
    // The access list alone is not enough: the sheet counts as loaded only once the branches have
    // arrived too, even when there are none.
    EXPECT_FALSE(sheet->isLoaded());
    publish(branchesProvider, allBranches, BranchState::data({}));
    ASSERT_TRUE(waitUntil([&] { return sheet->isLoaded(); }));
    EXPECT_FALSE(sheet->emptyLabel()->isHidden());
}

TEST_F(ProStaffPageTest, ALoneBranchStandsAtTheTopOfTheAccessSheetAsInALongList)
{
    serveAccess();
    QList<Branch> three = kBranches;
    three.append({QStringLiteral("b-3"), QStringLiteral("Stasiun"), std::nullopt});
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        host.resize(size);
        // Each branch's checkbox (its top under the sheet's line, its height) and the room the
        // sheet keeps under the last one.
        const auto rows = [&](const QList<Branch> &shown) {
            publish(branchesProvider, allBranches, BranchState::data(shown));
            ProStaffPage *page = open();
            page->openAccess(kCashier);
            auto *sheet = qobject_cast<BranchAssignSheet *>(page->sheet()->body());
            // EXPECT and not ASSERT, here and below: the lambda returns a value, and ASSERT can
            // only leave a function that returns void.
            EXPECT_TRUE(waitUntil([&] { return sheet->isLoaded(); }));
            // Laid out as the next frame shows it: every layout request answered.
            for (int pass = 0; pass < 8; ++pass)
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QLabel *line = sheet->lineLabel();
            const int under = line->mapTo(sheet, QPoint(0, line->height())).y();
            QList<std::pair<int, int>> found;
            int below = 0;
            for (const Branch &branch : shown) {
                if (const QCheckBox *box = sheet->checkBoxOf(branch.id)) {
                    // Measured from the bottom of the line above the boxes. If that is at 60 and a
                    // box 40 high starts at 72 in a sheet 130 high, the pair is {12, 40} and the
                    // room below is 130 - 112 = 18. below is overwritten on each turn, so the last
                    // box's value remains.
                    const int top = box->mapTo(sheet, QPoint()).y();
                    found.append({top - under, box->height()});
                    below = sheet->height() - (top + box->height());
                }
            }
            page->sheet()->dismiss();
            EXPECT_TRUE(waitUntil([&] { return !page->sheet(); }));
            // The next call opens its own page on the same host. The results are plain numbers by
            // now and do not need this one.
            delete page;
            return std::pair(found, below);
        };
        const auto [many, manyBelow] = rows(three);
        // b-1 is also the first of the three, so the two first rows show the same branch, and a
        // difference between them comes from the number of rows.
        const auto [one, oneBelow] = rows(kBranches.mid(0, 1));
        ASSERT_EQ(many.size(), 3);
        ASSERT_EQ(one.size(), 1);
        EXPECT_EQ(one.first(), many.first());
        EXPECT_EQ(oneBelow, manyBelow);
    }
}
