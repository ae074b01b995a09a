#include "core/navigation/feature_views.h"

#include "core/navigation/pushed_page.h"
#include "features/jobs/presentation/job_detail_page.h"
#include "features/loyalty/presentation/loyalty_member_card.h"
#include "features/loyalty/presentation/loyalty_members_page.h"
#include "features/production/presentation/product_production_page.h"
#include "features/transactions/presentation/transaction_detail_page.h"

#include <QVBoxLayout>

QWidget *standInPage(const QString &title)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("standInPage"));
    // A plain child widget paints no background by default, so whatever lies beneath would show
    // through.
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PushedPageBar(title));
    // The stretch takes up the remaining height and keeps the bar at the top.
    column->addStretch(1);
    return page;
}

const Provider<std::shared_ptr<FeatureViews>>
    featureViewsProvider(QStringLiteral("featureViewsProvider"), [](ProviderRef &) {
        auto views = std::make_shared<FeatureViews>();
        // None of these factories passes a parent, so the caller has to place the widget in one or
        // delete it.
        views->loyaltyMemberCard = [](ProviderContainer &container, const QString &customerId,
                                      bool canEnrol) -> QWidget * {
            LoyaltyMemberCardOptions options;
            options.customerId = customerId;
            // The flag is inverted: canEnrol false gives a read-only card.
            options.readOnly = !canEnrol;
            return new LoyaltyMemberCard(container, options);
        };
        views->loyaltyMembersPage = [](ProviderContainer &container) {
            return new LoyaltyMembersPage(container);
        };
        views->transactionDetailPage = [](ProviderContainer &container, const QString &orderId) {
            return new TransactionDetailPage(container, orderId);
        };
        views->jobDetailPage = [](ProviderContainer &container, const QString &orderId) {
            return new JobDetailPage(container, orderId);
        };
        views->productProductionPage = [](ProviderContainer &container, const QString &productId) {
            return new ProductProductionPage(container, productId);
        };
        return views;
    });
