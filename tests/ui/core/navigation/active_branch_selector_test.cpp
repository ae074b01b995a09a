/*
 * Checks the branch selector from its text rules up to the layout of its picker. The first two
 * tests call plain functions that turn the branch list, the active choice and the role into a
 * label, texts and rows. The others put the widget into a phone-sized host, publish branch lists
 * in their loading, ready and failed states, and read back its label and picker. A choice made in
 * the sheet goes to the active-branch provider and the preferences and returns as the label.
 * Sheets close with a delay, so tests wait for the picker to be gone before they go on.
 */
#include "ui/core/navigation/active_branch_selector.h"

#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/navigation/branch_picker_sheet.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The blanks in the addresses matter: the first must come out trimmed as a subtitle, the second
// holds nothing else and must give no subtitle.
const QList<Branch> kBranches{
    {QStringLiteral("b-1"), QStringLiteral("Cabang Kota"), QStringLiteral("  Jl. Merdeka 1 ")},
    {QStringLiteral("b-2"), QStringLiteral("Cabang Pasar"), QStringLiteral("   ")}};
// The marker takes the place of a branch id when all branches are chosen. It differs from an empty
// optional, which means that nothing has been chosen yet.
const std::optional<QString> kAll = QStringLiteral("__all_branches__");

using Branches = AsyncValue<QList<Branch>>;

} // namespace

// Each row fixes one case of precedence among the inputs. A failure hides even a list that was
// kept, while a refresh keeps the name only within the same context: with "b-1" active, a
// reloading list gives "Cabang Kota" or "Memuat cabang…" depending on sameContext alone.
TEST(BranchSelectorModelTest, Labels)
{
    const std::exception_ptr error = std::make_exception_ptr(std::runtime_error("x"));
    const struct
    {
        const char *name;
        Branches branches;
        std::optional<QString> active;
        bool requireConcrete;
        // False means that a kept list may belong to someone else, so its names must not be shown
        // while the new one loads.
        bool sameContext;
        const char *label;
    } cases[] = {
        {"all branches", Branches::data(kBranches), kAll, false, true, "Semua Cabang"},
        {"all where concrete", Branches::data(kBranches), kAll, true, true, "Pilih Cabang"},
        {"a branch", Branches::data(kBranches), QStringLiteral("b-2"), true, true, "Cabang Pasar"},
        {"deleted branch", Branches::data(kBranches), QStringLiteral("b-9"), false, true,
         "Pilih Cabang"},
        {"none chosen", Branches::data(kBranches), std::nullopt, false, true, "Pilih Cabang"},
        {"no access", Branches::data({}), std::nullopt, false, true, "Belum ada akses"},
        {"first read", Branches::loading(), QStringLiteral("b-1"), false, false, "Memuat cabang…"},
        {"refresh", Branches::data(kBranches).reloading(), QStringLiteral("b-1"), false, true,
         "Cabang Kota"},
        {"other user", Branches::data(kBranches).reloading(), QStringLiteral("b-1"), false, false,
         "Memuat cabang…"},
        {"failed", Branches::failure(error), QStringLiteral("b-1"), false, true,
         "Cabang tidak tersedia"},
        {"failed refresh", Branches::data(kBranches).failed(error), QStringLiteral("b-1"), false,
         true, "Cabang tidak tersedia"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The labels are UTF-8 literals, one of them with an ellipsis, so they must be converted
        // as UTF-8 for the comparison to hold.
        EXPECT_EQ(branchSelectorLabel(c.branches, c.active, c.requireConcrete, c.sameContext),
                  QString::fromUtf8(c.label));
    }
}

TEST(BranchSelectorModelTest, PickerTextsAndRows)
{
    EXPECT_EQ(branchPickerTitle(true), QStringLiteral("Pilih Cabang untuk POS"));
    EXPECT_EQ(branchPickerTitle(false), QStringLiteral("Cabang Aktif"));
    EXPECT_EQ(branchPickerExplanation(StaffRole::Owner, true),
              QStringLiteral("Setiap transaksi harus tercatat pada satu cabang."));
    EXPECT_EQ(branchPickerExplanation(StaffRole::Owner, false),
              QStringLiteral("Owner dapat melihat semua cabang atau memilih satu cabang "
                             "operasional."));
    // Admin and cashier share one explanation, because their list is limited by assignment and not
    // by what the page requires.
    for (const StaffRole staff : {StaffRole::Admin, StaffRole::Kasir})
        EXPECT_EQ(branchPickerExplanation(staff, true),
                  QStringLiteral("Hanya cabang yang ditugaskan kepada akun Anda yang "
                                 "ditampilkan."));

    // An owner who may see everything gets three rows, the marker row and two branches, so each
    // branch sits one index further down than in the source list.
    const QList<BranchOption> owner = branchPickerOptions(StaffRole::Owner, false, kBranches, kAll);
    ASSERT_EQ(owner.size(), 3);
    EXPECT_TRUE(owner[0].allBranches && owner[0].selected);
    EXPECT_EQ(owner[0].value, QStringLiteral("__all_branches__"));
    EXPECT_EQ(owner[1].subtitle, QStringLiteral("Jl. Merdeka 1"));
    EXPECT_EQ(owner[2].subtitle, std::nullopt); // blanks only
    EXPECT_FALSE(owner[1].selected || owner[2].selected);

    // Where one branch is required the marker row is dropped, three rows becoming two, even though
    // the marker is still the active choice.
    EXPECT_EQ(branchPickerOptions(StaffRole::Owner, true, kBranches, kAll).size(), 2);
    // An admin gets no marker row even where none is ruled out by the page, so "b-2" is at index 1
    // here and would be at index 2 for an owner.
    const QList<BranchOption> admin =
        branchPickerOptions(StaffRole::Admin, false, kBranches, QStringLiteral("b-2"));
    ASSERT_EQ(admin.size(), 2);
    EXPECT_TRUE(admin[1].selected);
}

// Hosts the selector in a shown window of phone size. The height of 844 also enters the sheet's
// expected limit further down, so the two must change together.
class ActiveBranchSelectorTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // The selector hides itself outside Pro, so the other tests need this mode before they
        // create one.
        setMode(AppMode::Pro);
        host.resize(390, 844);
        host.show();
    }
    // The host owns the selector, so a test need not delete it unless it creates several in turn.
    ActiveBranchSelector *selector(bool requireConcrete = false)
    {
        return new ActiveBranchSelector(container, {true, false, 240, requireConcrete}, &host);
    }
    QWidget host;
};

TEST_F(ActiveBranchSelectorTest, TakesNoSpaceOutsidePro)
{
    setMode(AppMode::Lite);
    ActiveBranchSelector *shown = selector();
    EXPECT_TRUE(shown->isHidden());
    // The same widget is kept across the change, which shows that it follows the mode and does not
    // just read it when built.
    setMode(AppMode::Pro);
    EXPECT_FALSE(shown->isHidden());
}

TEST_F(ActiveBranchSelectorTest, RefreshKeepsTheLabelWhileAnotherUserShowsLoading)
{
    publish(accessibleBranchesProvider, branches, Branches::data(kBranches));
    ASSERT_NO_THROW(container.read(activeBranchProvider)->setBranch(QStringLiteral("b-1")));
    ActiveBranchSelector *shown = selector();
    EXPECT_EQ(shown->label(), QStringLiteral("Cabang Kota"));
    EXPECT_EQ(shown->toolTip(), QStringLiteral("Cabang aktif: Cabang Kota"));

    // A reloading value still carries the old list, so the name stays, but the selector is
    // disabled until the list is settled.
    publish(accessibleBranchesProvider, branches, Branches::data(kBranches).reloading());
    EXPECT_EQ(shown->label(), QStringLiteral("Cabang Kota"));
    EXPECT_FALSE(shown->isEnabled());

    publish(accessibleBranchesProvider, branches, Branches::data(kBranches));
    // The user changes between a settled list and its reload, so the kept list is the one shown to
    // the former user. The label has to drop the name although "Cabang Kota" is still in the data.
    signIn(kShellRoles.admin);
    publish(accessibleBranchesProvider, branches, Branches::data(kBranches).reloading());
    EXPECT_EQ(shown->label(), QStringLiteral("Memuat cabang…"));
}

TEST_F(ActiveBranchSelectorTest, PickerListsChoicesAndStoresOne)
{
    publish(accessibleBranchesProvider, branches, Branches::data(kBranches));
    ActiveBranchSelector *concrete = selector(true);
    concrete->openPicker();
    ASSERT_NE(concrete->picker(), nullptr);
    auto *sheet = qobject_cast<BranchPickerSheet *>(concrete->picker()->body());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(concrete->picker()->findChild<QLabel *>(QStringLiteral("branchPickerTitle"))->text(),
              QStringLiteral("Pilih Cabang untuk POS"));
    // With no marker row the indexes are those of the branch list, which is why choose(1) below
    // means "b-2".
    EXPECT_EQ(sheet->options().size(), 2); // no "Semua Cabang" where a branch is required

    sheet->choose(1);
    EXPECT_EQ(container.read(activeBranchProvider)->state(), QStringLiteral("b-2"));
    // The key ends in the user's id, so each user of the device keeps a separate choice.
    EXPECT_EQ(prefs->getString(QStringLiteral("active_branch_id_u-1")), QStringLiteral("b-2"));
    EXPECT_TRUE(waitUntil([&] { return concrete->picker() == nullptr; }));
    EXPECT_EQ(concrete->label(), QStringLiteral("Cabang Pasar"));
}

// At phone size the sheet is as tall as its rows up to 72 % of the window, and its title stays
// under the handle while a long list scrolls.
TEST_F(ActiveBranchSelectorTest, PickerSheetHoldsItsRowsAndKeepsItsTitleInPlace)
{
    // Twenty rows with long addresses are more than the sheet's share of the window can hold; the
    // two of kBranches fit.
    QList<Branch> many;
    for (int i = 1; i <= 20; ++i)
        many << Branch{QStringLiteral("b-%1").arg(i), QStringLiteral("Cabang %1").arg(i),
                       QStringLiteral("Jl. Raya Pasar Minggu No. %1, Jakarta Selatan").arg(i)};
    const struct
    {
        const char *name;
        QList<Branch> branches;
        bool scrolls;
    } cases[] = {{"two", kBranches, false}, {"twenty", many, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        publish(accessibleBranchesProvider, branches, Branches::data(c.branches));
        ActiveBranchSelector *concrete = selector(true);
        concrete->openPicker();
        // The pointer clears itself when the sheet is deleted. The end of the loop waits for
        // exactly that, and a plain pointer would be left dangling.
        QPointer<BdBottomSheet> sheet = concrete->picker();
        ASSERT_NE(sheet, nullptr);
        auto *title = sheet->findChild<QLabel *>(QStringLiteral("branchPickerTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Pilih Cabang untuk POS"));
        QScrollArea *scroll = sheet->bodyScroll();
        QWidget *panel = sheet->panel();
        QList<QWidget *> rows;
        ASSERT_TRUE(waitUntil([&] {
            // Each poll collects afresh; without this, rows from an earlier try would be counted
            // twice.
            rows.clear();
            for (QWidget *row : sheet->body()->findChildren<QWidget *>()) {
                // The suffix leaves out its first letter so that names match with either a small
                // or a capital "b".
                if (row->objectName().endsWith(QLatin1String("ranchOption")) && row->isVisible())
                    rows << row;
            }
            return rows.size() == c.branches.size();
        }));
        QScrollBar *bar = scroll->verticalScrollBar();
        // Laid out, the list's scroll bar included (the scroll area sets its range and shows or
        // hides it in a later pass of its own): the rows fill the list, or the sheet has reached
        // its share and scrolls.
        ASSERT_TRUE(waitUntil([&] {
            const QWidget *last = rows.last();
            // The limit is 844 × 0.72 = 607.68, cut to 607. A long list must stand exactly there
            // with something left to scroll; for a short one the lower edge of the last row, in
            // panel coordinates, must lie within the panel and the bar must be gone.
            return c.scrolls ? panel->height() == int(844 * 0.72) && bar->maximum() > 0
                             : last->mapTo(panel, QPoint(0, last->height())).y() <= panel->height()
                                   && bar->maximum() == 0 && !bar->isVisible();
        }));
        const QRect inHost(panel->mapTo(&host, QPoint(0, 0)), panel->size());
        EXPECT_TRUE(host.rect().contains(inHost));
        EXPECT_LE(panel->height(), int(844 * 0.72));
        // Taken before any scrolling, so that the long case can compare the title's place after
        // it.
        const int titleTop = title->mapTo(panel, QPoint(0, 0)).y();
        EXPECT_GE(titleTop, 8) << "the title slides under the handle";
        if (!c.scrolls) {
            const QRect viewport = scroll->viewport()->rect();
            for (const QWidget *row : rows) {
                // Each row must lie wholly inside the viewport, since a row cut by a few pixels
                // would pass a check of visibility alone.
                EXPECT_TRUE(viewport.contains(
                    QRect(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size())))
                    << row->objectName().toStdString() << " is cut";
            }
        } else {
            // At the far end the title must not have moved, which holds only if it lies outside
            // the scrolled body.
            bar->setValue(bar->maximum());
            EXPECT_EQ(title->mapTo(panel, QPoint(0, 0)).y(), titleTop);
            EXPECT_TRUE(title->isVisible());
            const QWidget *last = rows.last();
            // The last row's lower edge must come up to the viewport's bottom or higher; otherwise
            // the end of the list could not be reached.
            EXPECT_LE(last->mapTo(scroll->viewport(), QPoint(0, last->height())).y(),
                      scroll->viewport()->height());
        }
        sheet->dismiss();
        // The sheet must be gone before its selector is deleted and the next case opens its own in
        // the same host.
        ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
        delete concrete;
    }
}

TEST_F(ActiveBranchSelectorTest, EmptyListAndFailedRead)
{
    ActiveBranchSelector *shown = selector();
    // Nothing has been published in this test, so the fixture's own state stands for a user
    // without branches.
    EXPECT_EQ(shown->label(), QStringLiteral("Belum ada akses"));
    shown->openPicker();
    ASSERT_NE(shown->picker(), nullptr);
    // An empty list still opens the sheet, with a notice in place of the rows; a failed read below
    // opens none and answers with a snackbar.
    EXPECT_NE(shown->picker()->findChild<QLabel *>(QStringLiteral("branchPickerEmpty")), nullptr);
    shown->picker()->dismiss();
    // Without this wait the sheet just dismissed could still be there when picker() is expected to
    // be null after the failure.
    ASSERT_TRUE(waitUntil([&] { return shown->picker() == nullptr; }));

    publish(accessibleBranchesProvider, branches, Branches::failure(failure()));
    EXPECT_EQ(shown->label(), QStringLiteral("Cabang tidak tersedia"));
    shown->openPicker();
    EXPECT_EQ(shown->picker(), nullptr);
    ASSERT_NE(BdSnackbar::shownOn(shown), nullptr);
    EXPECT_EQ(BdSnackbar::shownOn(shown)->message(),
              QStringLiteral("Gagal memuat cabang. Periksa koneksi lalu coba lagi."));
}
