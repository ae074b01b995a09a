#pragma once

#include "application/transactions/data/transaction_filter.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class BdSelect;
class BdTextField;
class ProviderContainer;
class QLabel;
class QObject;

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

// The fields as either layout shows them: each field's control is told its options, when they
// change, and its value whenever the filter or the payment methods change; a choice on it
// applies to the filter at once.
class TxFilterSections final
{
public:
    struct Control
    {
        std::function<void(const QList<TxFilterOption> &)> setOptions;
        std::function<void(const QVariant &)> setValue;
    };

    // The custom period entry carries customKey; the payment list opens with allPayments.
    TxFilterSections(ProviderContainer &container, QString customKey, QString allPayments,
                     std::function<void()> pickRange);

    // Adds the control of a field; returns what the control calls with a chosen value.
    [[nodiscard]] std::function<void(const QVariant &)> add(TxFilterField field, Control control);
    // Renders now, then on every change while `owner` lives.
    void follow(QObject *owner);
    void render();

private:
    struct Section
    {
        TxFilterField field;
        Control control;
        QList<TxFilterOption> shown;
    };

    ProviderContainer &m_container;
    QString m_customKey;
    QString m_allPayments;
    std::function<void()> m_pickRange;
    QList<Section> m_sections;
};

// A search field whose every keystroke applies to the filter, untrimmed.
[[nodiscard]] BdTextField *txSearchField(ProviderContainer &container, const QString &objectName,
                                         const QString &hint, const QString &text = QString());

// Calls `show` with the filter's count and total, or none while they load, now and on every
// change while `owner` lives.
void txFollowSummary(ProviderContainer &container, QObject *owner,
                     std::function<void(const std::optional<TxSummary> &)> show);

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
    TxFilterSections m_fields;
    BdTextField *m_search = nullptr;
    QList<BdSelect *> m_selects; // by TxFilterField
};
