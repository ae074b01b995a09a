#pragma once

#include "application/core/providers/provider_container.h"
#include "data/local/tables/dining_job_tables.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// Views and pages one feature shows of another, looked up where they are used. The start-up fills
// them, so no feature includes another's page.
struct FeatureViews
{
    // The loyalty card of a customer, outside checkout; canEnrol false hides its enrolment.
    std::function<QWidget *(ProviderContainer &, const QString &customerId, bool canEnrol)>
        loyaltyMemberCard;
    // The loyalty members page, to be pushed.
    std::function<QWidget *(ProviderContainer &)> loyaltyMembersPage;
    // The detail page of one order, to be pushed.
    std::function<QWidget *(ProviderContainer &, const QString &orderId)> transactionDetailPage;
    // The job page of one order, to be pushed.
    std::function<QWidget *(ProviderContainer &, const QString &orderId)> jobDetailPage;
    // The recipes and materials of one product, to be pushed.
    std::function<QWidget *(ProviderContainer &, const QString &productId)> productProductionPage;
    // The selling screen's category filter bar, for the products page.
    std::function<QWidget *(ProviderContainer &)> categoryBar;
    // Opens the self-order QR sheet of a table over `context`; finishes when it closes.
    std::function<QFuture<void>(QWidget *context, ProviderContainer &, const DiningTable &)>
        selfOrderQrSheet;
};

// A pushed page standing for one not built yet: a top bar with its title and an empty body.
[[nodiscard]] QWidget *standInPage(const QString &title);

extern const Provider<std::shared_ptr<FeatureViews>> featureViewsProvider;
