#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The page of one order, pushed over the order history. For now it names the order and leads
// back; the full detail lands on it.
class TransactionDetailPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionDetailPage)

public:
    explicit TransactionDetailPage(const QString &orderId, QWidget *parent = nullptr);

    [[nodiscard]] const QString &orderId() const { return m_orderId; }

Q_SIGNALS:
    void closed();

private:
    QString m_orderId;
};
