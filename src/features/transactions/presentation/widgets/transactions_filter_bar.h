#pragma once

#include "features/transactions/data/transaction_filter.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class BdSelect;
class BdTextField;
class ProviderContainer;
class QLabel;

enum class BdIcon : char16_t;

// An icon and a text side by side: a section header, or a small muted field label.
[[nodiscard]] QWidget *txIconRow(BdIcon icon, const QString &text, bool small);

// A 1-px line in the theme's outline colour, across (horizontal) or down (vertical).
[[nodiscard]] QWidget *txDivider(bool vertical = false);

// The filter fields the history's controls change.
enum class TxFilterField { Period, Status, OrderType, Payment, Sort };

struct TxFilterOption
{
    QString label;
    QVariant value;

    bool operator==(const TxFilterOption &) const = default;
};

// The options of one field, in the order they are offered. The custom period entry carries
// customKey; the payment list starts with an entry named allLabel whose value is the empty text.
[[nodiscard]] QList<TxFilterOption> txFilterOptions(ProviderContainer &container,
                                                    TxFilterField field, const TxFilter &filter,
                                                    const QString &customKey,
                                                    const QString &allLabel);
// The option value the filter holds for a field.
[[nodiscard]] QVariant txFilterValue(const TxFilter &filter, TxFilterField field,
                                     const QString &customKey);
// Applies a chosen option at once; the custom period entry runs pickRange instead.
void txApplyOption(ProviderContainer &container, TxFilterField field, const QVariant &value,
                   const QString &customKey, const std::function<void()> &pickRange);

// The count and total of the filter, or "…" while they load.
class TxSummarySidebar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TxSummarySidebar)

public:
    explicit TxSummarySidebar(ProviderContainer &container, QWidget *parent = nullptr);
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString totalText() const;

private:
    void render();

    ProviderContainer &m_container;
    QLabel *m_count = nullptr;
    QLabel *m_total = nullptr;
};

// The tablet filter column: search, status, order type, payment method, sort, period, summary.
class TransactionsFilterSidebar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionsFilterSidebar)

public:
    static inline const QString customKey = QStringLiteral("__custom_period__");

    TransactionsFilterSidebar(ProviderContainer &container, std::function<void()> pickRange,
                              QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *search() const { return m_search; }
    [[nodiscard]] BdSelect *select(TxFilterField field) const;

private:
    void render();

    ProviderContainer &m_container;
    std::function<void()> m_pickRange;
    BdTextField *m_search = nullptr;
    QList<BdSelect *> m_selects; // by TxFilterField
};
