#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/local/tables/settings_tables.h"
#include "application/transactions/data/transaction_filter.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class CloudReadApi;

// The order history read from the cloud "Orders". Every read is confined to the tenant and the
// operational branch by the reader. Made afresh for each read; throws what the reads throw.
class TransactionCloudRepository final
{
public:
    explicit TransactionCloudRepository(CloudReadApi &reader);

    // At most 50 orders from offset.
    [[nodiscard]] QList<TransactionListItem> list(const TxFilter &filter, int offset) const;
    // Every order of the filter in its order, in one read (for the exported list).
    [[nodiscard]] QList<TransactionListItem> listAll(const TxFilter &filter) const;
    [[nodiscard]] TxSummary summary(const TxFilter &filter) const;
    // At most 200 held orders, newest first; the branch applies only when it is not empty.
    [[nodiscard]] QList<TransactionListItem>
    savedOrders(const std::optional<QString> &branch) const;
    // The customer's completed orders, newest first, of one branch when given.
    [[nodiscard]] QList<TransactionListItem>
    byCustomer(const QString &customerId, const std::optional<QString> &branch = {}) const;
    // Every method not deleted, inactive ones too, by label.
    [[nodiscard]] QList<SettingPaymentMethod> paymentMethods() const;

    // The filter object of a history read, its conditions in a fixed order.
    [[nodiscard]] static Json filterOf(const TxFilter &filter);
    // One cloud row; the label of its method from labels, else the method itself.
    [[nodiscard]] static TransactionListItem itemOf(const Json &row,
                                                    const QHash<QString, QString> &labels);

private:
    [[nodiscard]] QHash<QString, QString> paymentLabels() const;
    [[nodiscard]] QList<TransactionListItem> mapped(const QList<Json> &rows,
                                                    const QHash<QString, QString> &labels) const;

    CloudReadApi &m_reader;
};
