#pragma once

#include "application/checkout/data/order_detail.h"

#include <QFrame>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>

class BdAsyncView;
class ProviderContainer;
class QVBoxLayout;

// The coloured note above a held or a cancelled order's receipt.
class TxStatusBanner final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TxStatusBanner)

public:
    enum class Kind { Void, Held };

    explicit TxStatusBanner(Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] static QString textOf(Kind kind);
    [[nodiscard]] static QRgb colourOf(Kind kind);
    [[nodiscard]] static QRgb fillOf(Kind kind);
};

// The body of an order's detail page: its status note and its receipt, following the order's
// detail as it loads and reloads (the last detail stays shown while it reloads).
class TransactionDetailView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionDetailView)

public:
    TransactionDetailView(ProviderContainer &container, const QString &orderId,
                          QWidget *parent = nullptr);

    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }

private:
    void render(const OrderDetail &detail);

    ProviderContainer &m_container;
    QString m_orderId;
    BdAsyncView *m_async = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_built = nullptr;
    std::optional<OrderDetail> m_shown;
};
