/*
 * Turns the filter held by txFilterProvider into option lists and current values for one control
 * per field, and writes a choice on a control back into that filter. txFilterOptions and
 * txFilterValue read, txApplyOption writes, and the three share one QVariant encoding per field.
 * TxFilterSections ties them to the controls: a choice goes through the callback from add into the
 * filter, and render pushes the resulting state back out. Controls are added before follow is
 * called, since its first render fills them. The sidebar is built on this, with the search field
 * and the summary talking to the container on their own.
 */
#include "ui/transactions/widgets/transactions_filter_bar.h"

#include "application/core/providers/future_notifier.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/transactions/transaction_providers.h"
#include "application/transactions/tx_filter_actions.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kEllipsis = QStringLiteral("…");

// The list has the allLabel entry even while the methods have no value yet, so the control is
// never empty. The other entries appear when txPaymentMethodsProvider changes and TxFilterSections
// renders again. The method's label is shown, but its name is what goes into the filter.
QList<TxFilterOption> paymentOptions(ProviderContainer &container, const QString &allLabel)
{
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
    // Makes a plain widget paint the background given in its style sheet.
    line->setAttribute(Qt::WA_StyledBackground);
    // The colour is read once, here, so a line already built keeps it. HexArgb keeps the alpha
    // channel of the outline colour.
    line->setStyleSheet(
        QStringLiteral("background: %1;")
            .arg(toColor(AppTheme::current().colors.outline).name(QColor::HexArgb)));
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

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
    // Only the text gets a stretch factor, so it takes the spare width and the icon stays at the
    // left.
    layout->addWidget(mark);
    layout->addWidget(label, 1);
    return row;
}

// Each value must have the type and encoding that txFilterValue returns and txApplyOption reads:
// text for period and payment, int for the others. Changing one of the three means changing all of
// them.
QList<TxFilterOption> txFilterOptions(ProviderContainer &container, TxFilterField field,
                                      const TxFilter &filter, const QString &customKey,
                                      const QString &allLabel)
{
    switch (field) {
    case TxFilterField::Period: {
        QList<TxFilterOption> options;
        for (const QString &preset : txPeriodPresets())
            options.append({preset, preset});
        // The label of this entry is derived from the filter's period label, so the period options
        // can change with the filter, not just the chosen value. Its value stays customKey
        // whatever the label says.
        options.append({txCustomPeriodLabel(filter.periodLabel), customKey});
        return options;
    }
    case TxFilterField::Status:
        return {{QStringLiteral("Selesai"), int(TxStatusFilter::Completed)},
                {QStringLiteral("Pending"), int(TxStatusFilter::Saved)},
                {QStringLiteral("Dibatalkan"), int(TxStatusFilter::Voided)},
                {QStringLiteral("Semua"), int(TxStatusFilter::All)}};
    case TxFilterField::OrderType:
        // -1 stands for no order type, which the filter holds as an empty optional. The same
        // number comes back from txFilterValue and is tested as negative in txApplyOption.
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
        // A label that is not one of the presets counts as a custom range, so the customKey entry
        // is the one selected. The filter itself never receives customKey from txApplyOption.
        return txPeriodPresets().contains(filter.periodLabel) ? QVariant(filter.periodLabel)
                                                              : QVariant(customKey);
    case TxFilterField::Status:
        return int(filter.status);
    case TxFilterField::OrderType:
        return filter.orderType ? int(*filter.orderType) : -1;
    case TxFilterField::Payment:
        // No payment method maps to the empty text, which is the value of the first entry in
        // paymentOptions.
        return filter.paymentMethod.value_or(QString());
    case TxFilterField::Sort:
        return int(filter.sort);
    }
    return {};
}

// Each case starts from the filter as it is now and replaces just its own field, so the choices
// made on the other controls are kept. Ints are cast back to enums without a range check, so the
// value has to be one that txFilterOptions offered for the same field.
void txApplyOption(ProviderContainer &container, TxFilterField field, const QVariant &value,
                   const QString &customKey, const std::function<void()> &pickRange)
{
    const TxFilter current = container.read(txFilterProvider)->state();
    switch (field) {
    case TxFilterField::Period:
        // The custom entry changes nothing in the filter here; it only runs pickRange, and does
        // nothing at all when no callback was given.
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
        // A negative number becomes an empty optional: -1 from "Semua tipe" clears the order type,
        // while int(OrderType::Takeaway) sets Takeaway.
        txSetFilter(container,
                    current.copyWith({.orderType = type < 0 ? std::optional<OrderType>()
                                                            : std::optional(OrderType(type))}));
        return;
    }
    case TxFilterField::Payment: {
        const QString method = value.toString();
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

TxFilterSections::TxFilterSections(ProviderContainer &container, QString customKey,
                                   QString allPayments, std::function<void()> pickRange)
    : m_container(container)
    , m_customKey(std::move(customKey))
    , m_allPayments(std::move(allPayments))
    , m_pickRange(std::move(pickRange))
{}

// The control is stored but not told anything yet; its options and value arrive with the next
// render. The returned callback captures this, so the sections object must stay at its address and
// outlive every control that can still call it.
std::function<void(const QVariant &)> TxFilterSections::add(TxFilterField field, Control control)
{
    m_sections.append({field, std::move(control), {}});
    return [this, field](const QVariant &value) {
        txApplyOption(m_container, field, value, m_customKey, m_pickRange);
        render(); // a dismissed range picker leaves the period as it was
    };
}

// Both listeners ignore what they are handed, because render reads the providers afresh. They
// capture this, so owner must not outlive the sections object; the sidebar and the drawer pass
// themselves and hold the sections as a member.
void TxFilterSections::follow(QObject *owner)
{
    m_container.listen<std::shared_ptr<ValueNotifier<TxFilter>>>(
        txFilterProvider, owner, [this](const auto &) { render(); });
    m_container.listen<std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>>>(
        txPaymentMethodsProvider, owner, [this](const auto &) { render(); });
    render();
}

void TxFilterSections::render()
{
    const TxFilter filter = m_container.read(txFilterProvider)->state();
    // Taken by reference because shown is updated in place. It starts empty and every field offers
    // at least one option, so the first render always sets the options.
    for (Section &section : m_sections) {
        const QList<TxFilterOption> next =
            txFilterOptions(m_container, section.field, filter, m_customKey, m_allPayments);
        // Options are set again only when they change: a tap's own row must outlive it.
        if (next != section.shown) {
            section.control.setOptions(next);
            section.shown = next;
        }
        // Runs after setOptions so that the row for this value already exists. It is not skipped
        // when the filter is unchanged, which is what moves a control back after a choice that did
        // not take effect.
        section.control.setValue(txFilterValue(filter, section.field, m_customKey));
    }
}

BdTextField *txSearchField(ProviderContainer &container, const QString &objectName,
                           const QString &hint, const QString &text)
{
    auto *search = new BdTextField;
    search->setObjectName(objectName);
    search->setHint(hint);
    search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    // The text is set before the change callback is attached, so filling the field does not write
    // to the filter.
    search->setText(text);
    // The filter is read at each change rather than captured, so typing does not undo choices made
    // elsewhere in the meantime. The container is held by reference and must outlive the field.
    search->setOnChanged([&container](const QString &typed) {
        txSetFilter(container,
                    container.read(txFilterProvider)->state().copyWith({.search = typed}));
    });
    return search;
}

void txFollowSummary(ProviderContainer &container, QObject *owner,
                     std::function<void(const std::optional<TxSummary> &)> show)
{
    container.listen<std::shared_ptr<FutureNotifier<TxSummary>>>(
        transactionsSummaryProvider, owner,
        [show = std::move(show)](const std::shared_ptr<FutureNotifier<TxSummary>> &summary) {
            const auto &state = summary->state();
            // A reload that still carries the previous value counts as loading, so an old total is
            // not shown beside a new filter. A state without a value, loading or not, gives
            // nullopt too.
            show(state.hasValue() && !state.isLoading() ? std::optional(state.value())
                                                        : std::nullopt);
        },
        true);
}

TxSummarySidebar::TxSummarySidebar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("txSummaryCount"));
    AppTheme::setTextRole(m_count, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_count, AppTextTone::Muted);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("txSummaryTotal"));
    AppTheme::setTextRole(m_total, AppTextRole::TitleMedium);
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_count);
    layout->addWidget(m_total);
    // Comes last because show is called at once and writes to both labels. Without a summary the
    // count shows the ellipsis and the total is blank.
    txFollowSummary(container, this, [this](const std::optional<TxSummary> &summary) {
        m_count->setText(summary ? QString::number(summary->count) + QStringLiteral(" transaksi")
                                 : kEllipsis);
        m_total->setText(summary ? Money::format(summary->total) : QString());
    });
}

QString TxSummarySidebar::countText() const
{
    return m_count->text();
}

QString TxSummarySidebar::totalText() const
{
    return m_total->text();
}

TransactionsFilterSidebar::TransactionsFilterSidebar(ProviderContainer &container,
                                                     std::function<void()> pickRange,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_fields(container, customKey, QStringLiteral("Semua"), std::move(pickRange))
{
    setObjectName(QStringLiteral("transactionsFilterSidebar"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    column->addWidget(txIconRow(BdIcon::Tune, QStringLiteral("Filter"), false));

    m_search = txSearchField(container, QStringLiteral("txSidebarSearch"),
                             QStringLiteral("Cari transaksi"));
    column->addWidget(m_search);

    // This is the order on screen, which differs from the order of TxFilterField: Period is shown
    // last but has enum value 0.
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
    // One slot per TxFilterField, indexed by the enum value. A new field needs a larger size here,
    // or the assignment in the loop runs past the end.
    m_selects.resize(5);
    for (const auto &f : fields) {
        column->addSpacing(4);
        column->addWidget(txIconRow(f.icon, QString::fromUtf8(f.label), true));
        auto *select = new BdSelect;
        // The suffix is the enum value, not the position in the column: the first select, Status,
        // is txSidebarSelect1.
        select->setObjectName(QStringLiteral("txSidebarSelect%1").arg(int(f.field)));
        if (f.field == TxFilterField::Payment)
            select->setToolTip(QStringLiteral("Metode pembayaran"));
        // The two functions let the sections drive the select, and the function add returns
        // carries the user's choice the other way. They capture the bare select pointer, which
        // stays valid because the select belongs to this sidebar's widget tree.
        select->setOnChanged(m_fields.add(
            f.field, {.setOptions =
                          [select](const QList<TxFilterOption> &options) {
                              QList<BdSelectItem> items;
                              for (const TxFilterOption &option : options)
                                  items.append({option.label, option.value});
                              select->setItems(items);
                          },
                      .setValue = [select](const QVariant &value) { select->setValue(value); }}));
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
    // The scroll area takes ownership of content. QScrollArea needs the layout to be in place
    // before this call.
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Has to follow the loop, so that the first render reaches all five selects.
    m_fields.follow(this);
}

BdSelect *TransactionsFilterSidebar::select(TxFilterField field) const
{
    // value returns a null pointer for an index outside the list instead of asserting.
    return m_selects.value(int(field));
}
