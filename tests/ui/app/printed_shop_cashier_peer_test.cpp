// The cashier of the shop ./scripts/run prints first signs in to the running application against
// the local cloud server, which seeds that shop as it seeds the application's own server: a Pro
// shop whose data the owner has not moved to the cloud yet, its cashier assigned its one branch.
// Skipped unless the server runs (BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS, see
// scripts/cloud-peer).

#include "application/branches/branch_providers.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/pro/cloud_migration_providers.h"
#include "ui/core/navigation/active_branch_selector.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/home/home_page.h"
#include "ui/pro/cloud_migration_notice.h"
#include "support/app_peer_session.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

struct CashierWindow
{
    const char *name;
    QSize size;
};

void PrintTo(const CashierWindow &window, std::ostream *out)
{
    *out << window.name;
}

class PrintedShopCashierPeerTest : public AppPeerTest<CashierWindow>
{
protected:
    [[nodiscard]] ProviderContainer &container() const { return session->container(); }

    // Every text the home page shows now.
    [[nodiscard]] QStringList homeTexts() const
    {
        QStringList texts;
        auto *home = session->root->findChild<HomePage *>();
        if (!home)
            return texts;
        for (const QLabel *label : home->findChildren<QLabel *>()) {
            if (label->isVisibleTo(home) && !label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    }
};

} // namespace

// The home agrees with the branch the top bar shows: the branch is hers, and what keeps her
// sales from her home is that the shop's data waits for the owner's migration.
TEST_P(PrintedShopCashierPeerTest, HerHomeSaysTheShopWaitsForTheMigrationNotThatABranchIsMissing)
{
    ASSERT_TRUE(waitUntil([this] { return session->isAt("/loginPage"); }));
    ASSERT_TRUE(session->submitSignIn(peer->user("demo", "kasir")));
    ASSERT_TRUE(waitUntil([this] { return session->isAt("/homePage"); }));
    ASSERT_TRUE(waitUntil([this] { return container().read(appModeProvider) == AppMode::Pro; }));
    ASSERT_EQ(container().read(effectiveRoleProvider), StaffRole::Kasir);

    // Her assignment on the server settles her branch: the one the top bar names.
    const QString branch = peer->tenant("demo")["branch"].get<QString>();
    ASSERT_TRUE(waitUntil([&] {
        return container().read(operationalBranchProvider) == std::optional<QString>(branch);
    }));
    const auto &assigned = container().read(accessibleBranchesProvider)->state();
    ASSERT_TRUE(assigned.hasValue());
    ASSERT_EQ(assigned.value().size(), 1);
    EXPECT_EQ(assigned.value().first().id, branch);
    EXPECT_TRUE(waitUntil([this] { return container().read(awaitingCloudMigrationProvider); }));

    const QString missingBranch = QStringLiteral("Pilih outlet yang ditugaskan.");
    const auto saysWaiting = [&] {
        auto *notice = session->root->findChild<CloudMigrationNotice *>();
        return notice && notice->isVisible()
               && notice->text().endsWith(CloudMigrationNotice::staffText);
    };
    ASSERT_TRUE(waitUntil(saysWaiting)) << homeTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(homeTexts().contains(missingBranch));
    // The owner's button is not hers.
    EXPECT_FALSE(session->root->findChild<CloudMigrationNotice *>()->button()->isVisible());

    // It stays so: nothing that loads later turns it into a branch error.
    QTest::qWait(1500);
    EXPECT_TRUE(saysWaiting());
    EXPECT_FALSE(homeTexts().contains(missingBranch));

    // Her reports say the same.
    session->router().go(QStringLiteral("/reportPage"));
    ASSERT_TRUE(waitUntil([this] { return session->isAt("/reportPage"); }));
    const auto pageTexts = [this] {
        QStringList texts;
        for (const QLabel *label : session->page()->findChildren<QLabel *>()) {
            if (label->isVisible())
                texts << label->text();
        }
        return texts;
    };
    EXPECT_TRUE(waitUntil([&] { return pageTexts().contains(staffAwaitsMigrationText); }))
        << pageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(pageTexts().contains(missingBranch));
}

INSTANTIATE_TEST_SUITE_P(Pro, PrintedShopCashierPeerTest,
                         ::testing::Values(CashierWindow{"Phone", QSize(390, 844)},
                                           CashierWindow{"Desktop", QSize(1280, 800)}),
                         appPeerTestName<CashierWindow>);
