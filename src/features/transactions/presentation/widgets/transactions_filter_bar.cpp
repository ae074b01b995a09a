/*
 * Turns the order history's filter into dropdowns and turns a picked entry back into a filter
 * change. Three functions share one value encoding for each field: txFilterOptions lists the
 * entries, txFilterValue names the current one and txApplyOption writes a pick to the filter
 * provider. The sidebar listens to that provider and redraws its dropdowns from it, so changes
 * made elsewhere show up as well. The summary widget follows a provider of its own and shows the
 * count and total. A new filter field needs a case in all three functions and a dropdown in the
 * sidebar.
 */
#include "features/transactions/presentation/widgets/transactions_filter_bar.h"

#include "core/providers/future_notifier.h"
#include "core/theme/app_theme.h"
#include "core/utils/money.h"
#include "core/widgets/bd_icon_label.h"
#include "core/widgets/bd_icons.h"
#include "core/widgets/bd_select.h"
#include "core/widgets/bd_text_field.h"
#include "features/transactions/application/transaction_providers.h"
#include "features/transactions/application/tx_filter_actions.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kEllipsis = QStringLiteral("…");

QList<TxFilterOption> paymentOptions(ProviderContainer &container, const QString &allLabel)
{
    // The first entry carries an empty string, which txApplyOption reads as no payment filter.
    // While the methods are loading or have failed without a value, it is the sole entry.
    QList<TxFilterOption> options{{allLabel, QString()}};
    const auto &methods = container.read(txPaymentMethodsProvider)->state();
    if (methods.hasValue()) {
        for (const SettingPaymentMethod &method : methods.value())
            options.append({method.label, method.name});
    }
    return options;
}

} // namespace

QWidget *txDivider(bool vertical)
{
    auto *line = new QWidget;
    line->setAttribute(Qt::WA_StyledBackground);
    // The ARGB form keeps the outline colour's transparency, which the default name would drop.
    line->setStyleSheet(
        QStringLiteral("background: %1;")
            .arg(toColor(AppTheme::current().colors.outline).name(QColor::HexArgb)));
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

// The small form is a muted caption above a dropdown, the large one a heading. The text takes the
// spare width, so the icon stays at the left.
QWidget *txIconRow(BdIcon icon, const QString &text, bool small)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *mark = new BdIconLabel;
    mark->setIcon(BdIcons::icon(icon));
    mark->setIconSize(small ? 16 : 20);
    auto *label = new QLabel(text);
    AppTheme::setTextRole(label, small ? AppTextRole::LabelMedium : AppTextRole::TitleSmall);
    if (small)
        AppTheme::setTextTone(label, AppTextTone::Muted);
    layout->addWidget(mark);
    layout->addWidget(label, 1);
    return row;
}

// The values must match what txFilterValue returns for the same field, or the dropdown could not
// find its current entry. Enums travel as int and the payment method as its name, while "no
// filter" is -1 for the order type and an empty string for the payment.
QList<TxFilterOption> txFilterOptions(ProviderContainer &container, TxFilterField field,
                                      const TxFilter &filter, const QString &customKey,
                                      const QString &allLabel)
{
    switch (field) {
    case TxFilterField::Period: {
        QList<TxFilterOption> options;
        for (const QString &preset : txPeriodPresets())
            options.append({preset, preset});
        // The custom entry is identified by a fixed key because its text depends on the filter's
        // current period label. That dependence is also why the list has to be rebuilt when the
        // filter changes.
        options.append({txCustomPeriodLabel(filter.periodLabel), customKey});
        return options;
    }
    case TxFilterField::Status:
        return {{QStringLiteral("Selesai"), int(TxStatusFilter::Completed)},
                {QStringLiteral("Pending"), int(TxStatusFilter::Saved)},
                {QStringLiteral("Dibatalkan"), int(TxStatusFilter::Voided)},
                {QStringLiteral("Semua"), int(TxStatusFilter::All)}};
    case TxFilterField::OrderType:
        return {{QStringLiteral("Semua tipe"), -1},
                {QStringLiteral("Dine In"), int(OrderType::DineIn)},
                {QStringLiteral("Takeaway"), int(OrderType::Takeaway)},
                {QStringLiteral("Delivery"), int(OrderType::Delivery)}};
    case TxFilterField::Payment:
        return paymentOptions(container, allLabel);
    case TxFilterField::Sort:
        return {{QStringLiteral("Terbaru"), int(TxSort::Newest)},
                {QStringLiteral("Terlama"), int(TxSort::Oldest)},
                {QStringLiteral("Nilai tertinggi"), int(TxSort::Highest)},
                {QStringLiteral("Nilai terendah"), int(TxSort::Lowest)}};
    }
    return {};
}

QVariant txFilterValue(const TxFilter &filter, TxFilterField field, const QString &customKey)
{
    switch (field) {
    case TxFilterField::Period:
        // A label that is not among the presets means a range chosen by hand, so the custom entry
        // is the selected one.
        return txPeriodPresets().contains(filter.periodLabel) ? QVariant(filter.periodLabel)
                                                              : QVariant(customKey);
    case TxFilterField::Status:
        return int(filter.status);
    case TxFilterField::OrderType:
        // An unset order type becomes -1, the value of the "Semua tipe" entry.
        return filter.orderType ? int(*filter.orderType) : -1;
    case TxFilterField::Payment:
        return filter.paymentMethod.value_or(QString());
    case TxFilterField::Sort:
        return int(filter.sort);
    }
    return {};
}

// Changes one field and carries the others over from the current filter. The value must come from
// the same field's options, since it is cast to that field's enum unchecked.
void txApplyOption(ProviderContainer &container, TxFilterField field, const QVariant &value,
                   const QString &customKey, const std::function<void()> &pickRange)
{
    // Taken as a copy, so it stays intact while the provider's state is replaced.
    const TxFilter current = container.read(txFilterProvider)->state();
    switch (field) {
    case TxFilterField::Period:
        // The custom entry changes nothing by itself: it hands over to the range picker, and
        // without a picker the filter stays as it is.
        if (value.toString() == customKey) {
            if (pickRange)
                pickRange();
            return;
        }
        txApplyPreset(container, current, value.toString());
        return;
    case TxFilterField::Status:
        txSetFilter(container, current.copyWith({.status = TxStatusFilter(value.toInt())}));
        return;
    case TxFilterField::OrderType: {
        const int type = value.toInt();
        // Negative means no restriction: -1 becomes an empty optional, while the int of Takeaway
        // becomes Takeaway again.
        txSetFilter(container,
                    current.copyWith({.orderType = type < 0 ? std::optional<OrderType>()
                                                            : std::optional(OrderType(type))}));
        return;
    }
    case TxFilterField::Payment: {
        const QString method = value.toString();
        // An empty string becomes an empty optional here, so the "all" entry does not search for a
        // method with a blank name.
        txSetFilter(container,
                    current.copyWith({.paymentMethod = method.isEmpty() ? std::optional<QString>()
                                                                        : std::optional(method)}));
        return;
    }
    case TxFilterField::Sort:
        txSetFilter(container, current.copyWith({.sort = TxSort(value.toInt())}));
        return;
    }
}

TxSummarySidebar::TxSummarySidebar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("txSummaryCount"));
    AppTheme::setTextRole(m_count, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_count, AppTextTone::Muted);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("txSummaryTotal"));
    AppTheme::setTextRole(m_total, AppTextRole::TitleMedium);
    // Set after the text role, on a copy of the label's font, so that the role's other font
    // settings carry over.
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_count);
    layout->addWidget(m_total);
    // The constructor does not call render itself; the first text comes through this listener, as
    // do the later ones.
    container.listen<std::shared_ptr<FutureNotifier<TxSummary>>>(
        transactionsSummaryProvider, this, [this](const auto &) { render(); }, true);
}

QString TxSummarySidebar::countText() const
{
    return m_count->text();
}

QString TxSummarySidebar::totalText() const
{
    return m_total->text();
}

void TxSummarySidebar::render()
{
    const auto &state = m_container.read(transactionsSummaryProvider)->state();
    // A reload that still carries its old value counts as not ready. Otherwise the figures of the
    // previous filter would stand beside the new one until the read ends.
    if (state.hasValue() && !state.isLoading()) {
        // A count of 12 reads "12 transaksi".
        m_count->setText(QString::number(state.value().count) + QStringLiteral(" transaksi"));
        m_total->setText(Money::format(state.value().total));
    } else {
        m_count->setText(kEllipsis);
        m_total->setText(QString());
    }
}

// Builds the column inside a scroll area, then subscribes to the filter and the payment methods.
// The subscriptions come last because render goes through every dropdown and needs them all in
// place.
TransactionsFilterSidebar::TransactionsFilterSidebar(ProviderContainer &container,
                                                     std::function<void()> pickRange,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_pickRange(std::move(pickRange))
{
    setObjectName(QStringLiteral("transactionsFilterSidebar"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    column->addWidget(txIconRow(BdIcon::Tune, QStringLiteral("Filter"), false));

    m_search = new BdTextField;
    m_search->setObjectName(QStringLiteral("txSidebarSearch"));
    m_search->setHint(QStringLiteral("Cari transaksi"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    // Every keystroke applies, untrimmed.
    m_search->setOnChanged([this](const QString &text) {
        // Replaces the search text and keeps the rest of the filter. render does not write back to
        // this field, so a redraw cannot disturb what is being typed.
        txSetFilter(m_container,
                    m_container.read(txFilterProvider)->state().copyWith({.search = text}));
    });
    column->addWidget(m_search);

    // The order here is the order on screen. It is independent of the enum's order, because each
    // dropdown is stored under its field's number.
    const struct
    {
        TxFilterField field;
        BdIcon icon;
        const char *label;
    } fields[] = {
        {TxFilterField::Status, BdIcon::Flag, "Status"},
        {TxFilterField::OrderType, BdIcon::RestaurantMenu, "Tipe order"},
        {TxFilterField::Payment, BdIcon::AccountBalanceWallet, "Metode pembayaran"},
        {TxFilterField::Sort, BdIcon::Sort, "Urutan"},
        {TxFilterField::Period, BdIcon::CalendarToday, "Periode"},
    };
    // One slot for each row above. The five fields must be numbered 0 to 4 and each slot must be
    // filled, since render casts the index back to a field and uses the pointer unchecked.
    m_selects.resize(5);
    for (const auto &f : fields) {
        column->addSpacing(4);
        column->addWidget(txIconRow(f.icon, QString::fromUtf8(f.label), true));
        auto *select = new BdSelect;
        select->setObjectName(QStringLiteral("txSidebarSelect%1").arg(int(f.field)));
        if (f.field == TxFilterField::Payment)
            select->setToolTip(QStringLiteral("Metode pembayaran"));
        // Copied for the handler, which outlives both the loop variable and the local array it
        // refers to.
        const TxFilterField field = f.field;
        select->setOnChanged([this, field](const QVariant &value) {
            txApplyOption(m_container, field, value, customKey, m_pickRange);
            render(); // a dismissed range picker leaves the period as it was
        });
        m_selects[int(f.field)] = select;
        column->addWidget(select);
    }
    column->addSpacing(8);
    column->addWidget(txDivider());
    column->addWidget(new TxSummarySidebar(container));
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Redraws after each filter change, whether it came from a dropdown here or from another part
    // of the screen.
    container.listen<std::shared_ptr<ValueNotifier<TxFilter>>>(txFilterProvider, this,
                                                               [this](const auto &) { render(); });
    // The methods may arrive after the sidebar is built. Without this the payment dropdown would
    // go on showing just "Semua" until the filter next changed.
    container.listen<std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>>>(
        txPaymentMethodsProvider, this, [this](const auto &) { render(); });
    render();
}

// An index outside the list gives null instead of failing.
BdSelect *TransactionsFilterSidebar::select(TxFilterField field) const
{
    return m_selects.value(int(field));
}

// Rebuilds all dropdowns from the filter, so the provider stays the one source of what is
// selected. Period and payment need fresh entries, as theirs can change; the other three get the
// same entries again.
void TransactionsFilterSidebar::render()
{
    const TxFilter filter = m_container.read(txFilterProvider)->state();
    for (int i = 0; i < m_selects.size(); ++i) {
        const auto field = TxFilterField(i);
        QList<BdSelectItem> items;
        for (const TxFilterOption &option :
             txFilterOptions(m_container, field, filter, customKey, QStringLiteral("Semua")))
            items.append({option.label, option.value});
        // The entries go in before the value, so that the value is set against the list it belongs
        // to.
        m_selects[i]->setItems(items);
        m_selects[i]->setValue(txFilterValue(filter, field, customKey));
    }
}
