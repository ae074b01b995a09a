#pragma once

#include "foundation/utils/json_fwd.h"
#include "application/self_order/data/self_order_models.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BdAsyncView;
class BdButton;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
struct RoutePageContext;

// One self-order of the inbox; it reviews its order and is busy while a review runs. A card
// keeps its state while its order stays listed.
class SelfOrderCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelfOrderCard)

public:
    SelfOrderCard(ProviderContainer &container, const SelfOrderInboxItem &item,
                  QWidget *parent = nullptr);

    void setItem(const SelfOrderInboxItem &item);
    [[nodiscard]] const SelfOrderInboxItem &item() const { return m_item; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    // Null unless the order waits.
    [[nodiscard]] BdButton *approveButton() const { return m_approve; }
    [[nodiscard]] BdButton *rejectButton() const { return m_reject; }

    void approve();
    void reject();
    void showDetail();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void render();
    void setBusy(bool busy);
    // Follows one review: none sent (no cloud reader), failure + missing; a failed call, failure
    // and its text; an answer goes to decided while the card is shown.
    void sendReview(const QString &failure, const QString &missing,
                    std::optional<QFuture<Json>> sending,
                    std::function<void(const Json &)> decided);
    // Asks before approving over conflicts; approves at once without them.
    void confirmConflicts(const QList<SelfOrderConflict> &conflicts);
    void sendApproval();
    void sendRejection(const QString &reason);

    ProviderContainer &m_container;
    SelfOrderInboxItem m_item;
    QVBoxLayout *m_column = nullptr;
    BdButton *m_approve = nullptr;
    BdButton *m_reject = nullptr;
    bool m_busy = false;
};

// The self-orders of the operational branch, newest first, reviewed by the cashier.
class SelfOrderInboxPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelfOrderInboxPage)

public:
    static constexpr const char *route = "/selfOrderInboxPage";

    explicit SelfOrderInboxPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);
    // Reads the inbox again through the "Orders" signal.
    static void refresh(ProviderContainer &container);

    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] QList<SelfOrderCard *> cards() const;

private:
    void render(const QList<SelfOrderInboxItem> &items);

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_faces = nullptr;
    QVBoxLayout *m_list = nullptr;
    QHash<QString, QPointer<SelfOrderCard>> m_cards;
};
