#pragma once

#include "core/providers/provider_container.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// Views and pages one feature shows of another, looked up where they are used. A feature that is
// not built yet is represented by a stand-in: a plain titled page.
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
};

// A pushed page standing for one not built yet: a top bar with its title and an empty body.
[[nodiscard]] QWidget *standInPage(const QString &title);

extern const Provider<std::shared_ptr<FeatureViews>> featureViewsProvider;
