#pragma once

#include "ui/transactions/widgets/transactions_filter_bar.h"

#include <QList>
#include <QWidget>

#include <functional>

class BdIconButton;
class BdRadioGroup;
class BdTextField;
class ProviderContainer;
class QLabel;

// "N transaksi  •  Rp…" in one line, or "…" while the summary loads.
class TxSummaryInline final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TxSummaryInline)

public:
    explicit TxSummaryInline(ProviderContainer &container, QWidget *parent = nullptr);

private:
    QLabel *m_count = nullptr;
    QLabel *m_total = nullptr;
};

// The phone header: search (filled from the filter when built), the button that opens the
// filter drawer, the period label and the summary.
class TransactionsMobileHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionsMobileHeader)

public:
    explicit TransactionsMobileHeader(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *search() const { return m_search; }
    [[nodiscard]] QString periodText() const;

private:
    BdTextField *m_search = nullptr;
    BdIconButton *m_filterButton = nullptr;
    QLabel *m_period = nullptr;
};

// The phone end drawer: one radio section per filter field; a tap applies at once and the
// drawer stays open until closed.
class TransactionsFilterDrawer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionsFilterDrawer)

public:
    static inline const QString customKey = QStringLiteral("__custom__");

    TransactionsFilterDrawer(ProviderContainer &container, std::function<void()> pickRange,
                             QWidget *parent = nullptr);

    [[nodiscard]] BdRadioGroup *section(TxFilterField field) const;

private:
    TxFilterSections m_fields;
    QList<BdRadioGroup *> m_sections; // by TxFilterField
};
