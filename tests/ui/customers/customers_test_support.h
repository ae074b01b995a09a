/*
 * Gives the customer UI tests a shared base: fake feature views that record their calls, helpers
 * over the customer store, and a switch for the repository behind the pages. SetUp installs the
 * views, so a derived SetUp must call it before building a page. The store helpers fetch the
 * repository through the same provider as the pages, so after writeAs() they too go through the
 * replacement.
 */
#pragma once

#include "ui/core/navigation/feature_views.h"
#include "application/core/database/database_providers.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "application/customers/customer_providers.h"
#include "application/customers/data/customer_repository.h"
#include "support/fake_sync_recorder.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A signed-in owner in lite over an in-memory store; the loyalty card and the pushed pages of
// features not built here are stand-ins that record how they were asked for.
class CustomersFixture : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        auto views = std::make_shared<FeatureViews>();
        // The card is made without a parent, so the caller has to place it. The id and the enrol
        // flag are kept as a pair for the test to compare.
        views->loyaltyMemberCard = [this](ProviderContainer &, const QString &id, bool canEnrol) {
            loyaltyCards.append({id, canEnrol});
            auto *card = new QLabel(QStringLiteral("kartu"));
            card->setObjectName(QStringLiteral("fakeLoyaltyCard"));
            return card;
        };
        views->loyaltyMembersPage = [this](ProviderContainer &) {
            ++loyaltyPages;
            return standInPage(QStringLiteral("Member Loyalty"));
        };
        views->transactionDetailPage = [this](ProviderContainer &, const QString &id) {
            openedOrders.append(id);
            return standInPage(QStringLiteral("Detail Transaksi"));
        };
        container.overrideWithValue(featureViewsProvider, views);
    }

    std::shared_ptr<CustomerRepository> repository()
    {
        return container.read(customerRepositoryProvider);
    }

    // The store is read and written off the GUI thread only.
    template<typename Fn>
    static auto onWorker(Fn fn)
    {
        return resultOf(runAsync(std::move(fn)));
    }

    Customer add(const QString &name, const std::optional<QString> &phone = std::nullopt)
    {
        // The lambda holds its own shared pointer, so the repository lives until the work is done,
        // even if the provider is rebuilt meanwhile.
        const auto store = repository();
        return onWorker([store, name, phone] { return store->create(name, phone); });
    }

    QList<Customer> stored()
    {
        const auto store = repository();
        return onWorker([store] { return store->getAll(); });
    }

    std::optional<Customer> storedById(const QString &id)
    {
        const auto store = repository();
        return onWorker([store, id] { return store->getById(id); });
    }

    // From now on the pages write through a repository that writes as `role` and queues
    // through `recorder`.
    void writeAs(StaffRole role)
    {
        const std::shared_ptr<CustomerDao> dao = container.read(customerDaoProvider);
        // Built on the container's own dao, so rows stored earlier stay visible through the new
        // repository.
        writer = std::make_shared<CustomerRepository>(*dao, recorder, role);
        // The override is installed once. It returns whatever `writer` holds when the provider is
        // built, so a later call needs only the new writer and the invalidation below.
        if (!overridden) {
            overridden = true;
            container.overrideWith<std::shared_ptr<CustomerRepository>>(
                customerRepositoryProvider, [this](ProviderRef &) { return writer; });
        }
        container.invalidate(customerRepositoryProvider);
    }

    [[nodiscard]] QString snackbar(const QWidget *on) const
    {
        // With no snackbar showing, the answer is an empty string, so a poll can compare texts
        // without a null check.
        const BdSnackbar *bar = BdSnackbar::shownOn(on);
        return bar ? bar->message() : QString();
    }

    static BdConfirmDialog *confirmOn(QWidget *widget)
    {
        BdConfirmDialog *dialog = nullptr;
        (void)waitUntil([&] {
            // Searched from the top-level window, because the dialog need not be a child of the
            // widget that asked for it.
            dialog = widget->window()->findChild<BdConfirmDialog *>();
            return dialog && dialog->isVisible();
        });
        return dialog;
    }

    std::shared_ptr<FakeSyncRecorder> recorder = std::make_shared<FakeSyncRecorder>();
    std::shared_ptr<CustomerRepository> writer;
    bool overridden = false;
    QList<std::pair<QString, bool>> loyaltyCards;
    int loyaltyPages = 0;
    QStringList openedOrders;
};
