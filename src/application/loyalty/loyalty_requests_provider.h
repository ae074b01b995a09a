#pragma once

#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "data/local/tables/loyalty_tables.h"

#include <QList>

#include <memory>

class LoyaltyRequestsRepository;

// The tenant's loyalty checkout requests, read again after every commit that changed
// loyalty_checkouts. Without a signed-in user with a tenant it holds one empty list.
class LoyaltyRequestsNotifier final : public ChangeNotifier
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoyaltyRequestsNotifier)

public:
    explicit LoyaltyRequestsNotifier(std::shared_ptr<LoyaltyRequestsRepository> repository);
    ~LoyaltyRequestsNotifier() override;

    [[nodiscard]] const QList<LoyaltyCheckout> &requests() const { return m_requests; }
    // The requests the recovery card lists, in the same order.
    [[nodiscard]] QList<LoyaltyCheckout> listed() const;
    // Null without a signed-in user with a tenant.
    [[nodiscard]] const std::shared_ptr<LoyaltyRequestsRepository> &repository() const
    {
        return m_repository;
    }

    // Reads the rows again; an older read that ends later is dropped.
    void reload();

private:
    std::shared_ptr<LoyaltyRequestsRepository> m_repository;
    // Carries the database's change reports, made on the committing thread, to this thread.
    std::shared_ptr<ChangeNotifier> m_relay;
    int m_listener = 0;
    quint64 m_generation = 0;
    QList<LoyaltyCheckout> m_requests;
    bool m_loaded = false;
};

// The live journal of the signed-in user's tenant; rebuilt when the user or the database changes.
extern const NotifierProvider<LoyaltyRequestsNotifier> loyaltyRequestsProvider;
