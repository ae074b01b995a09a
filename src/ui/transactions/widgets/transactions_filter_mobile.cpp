/*
 * Builds the phone versions of the filter controls: a header with search, period and summary, and
 * an end drawer with a radio group per field. Both work on the same txFilterProvider state, so a
 * choice in the drawer reaches the header through its listener and not through a direct call. The
 * header's button and the drawer's close button find the surrounding AppShell to open and close
 * the drawer. Options, values and the applying of choices are left to TxFilterSections, which the
 * drawer feeds with its radio groups.
 */
#include "ui/transactions/widgets/transactions_filter_mobile.h"

#include "ui/core/navigation/app_shell.h"
#include "application/core/providers/future_notifier.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/transactions/transaction_providers.h"
#include "application/transactions/tx_filter_actions.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

TxSummaryInline::TxSummaryInline(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("txSummaryInline"));
    m_count = new QLabel(this);
    AppTheme::setTextRole(m_count, AppTextRole::LabelLarge);
    m_total = new QLabel(this);
    AppTheme::setTextRole(m_total, AppTextRole::LabelLarge);
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No spacing, because the gap between count and total is part of the count's text.
    layout->setSpacing(0);
    layout->addWidget(m_count);
    layout->addWidget(m_total);
    // The labels must exist by now, as the callback runs once immediately. The bullet belongs to
    // the count label, so it disappears with the count while loading and leaves just the ellipsis.
    txFollowSummary(container, this, [this](const std::optional<TxSummary> &summary) {
        m_count->setText(summary
                             ? QString::number(summary->count) + QStringLiteral(" transaksi  •  ")
                             : QStringLiteral("…"));
        m_total->setText(summary ? Money::format(summary->total) : QString());
    });
}

TransactionsMobileHeader::TransactionsMobileHeader(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("transactionsMobileHeader"));
    // The field starts with the search already in the filter, so a rebuilt header still shows what
    // is being searched for. After that the text flows one way, from the field to the filter;
    // nothing here writes later filter changes back.
    m_search = txSearchField(container, QStringLiteral("txMobileSearch"),
                             QStringLiteral("Cari nomor / pelanggan"),
                             container.read(txFilterProvider)->state().search);
    m_filterButton = new BdIconButton(BdIcons::icon(BdIcon::Tune));
    m_filterButton->setObjectName(QStringLiteral("txFilterDrawerButton"));
    m_filterButton->setToolTip(QStringLiteral("Filter & urutkan"));
    connect(m_filterButton, &QAbstractButton::clicked, this, [this] {
        // The shell is looked up at the click, when the header is in its final place in the widget
        // tree. Outside an AppShell the button does nothing.
        if (AppShell *shell = AppShell::of(this))
            shell->openEndDrawer();
    });
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(m_search, 1);
    top->addWidget(m_filterButton);

    m_period = new QLabel;
    m_period->setObjectName(QStringLiteral("txMobilePeriod"));
    AppTheme::setTextRole(m_period, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_period, AppTextTone::Muted);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_period, 1);
    bottom->addWidget(new TxSummaryInline(container));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addLayout(bottom);
    // The final true makes the listener run at once, which gives the label its first text. Passing
    // this as owner ties the listener to the header whose label it writes.
    container.listen<std::shared_ptr<ValueNotifier<TxFilter>>>(
        txFilterProvider, this,
        [this](const auto &notifier) { m_period->setText(notifier->state().periodLabel); }, true);
}

QString TransactionsMobileHeader::periodText() const
{
    return m_period->text();
}

// The choices take effect through the callbacks from m_fields.add, which do not close the drawer,
// so several fields can be changed in one visit.
TransactionsFilterDrawer::TransactionsFilterDrawer(ProviderContainer &container,
                                                   std::function<void()> pickRange, QWidget *parent)
    : QWidget(parent)
    , m_fields(container, customKey, QStringLiteral("Semua metode"), std::move(pickRange))
{
    setObjectName(QStringLiteral("transactionsFilterDrawer"));
    auto *title = new QLabel(QStringLiteral("Filter & Urutkan"));
    AppTheme::setTextRole(title, AppTextRole::TitleMedium);
    auto *close = new BdIconButton(BdIcons::icon(BdIcon::Close));
    close->setObjectName(QStringLiteral("txDrawerClose"));
    close->setToolTip(QStringLiteral("Tutup"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (AppShell *shell = AppShell::of(this))
            shell->closeEndDrawer();
    });
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 8, 4);
    header->addWidget(title, 1);
    header->addWidget(close);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 16);
    // Screen order, which here happens to match TxFilterField. The lookup in section does not
    // depend on that, since groups are stored by enum value.
    const struct
    {
        TxFilterField field;
        const char *title;
    } sections[] = {
        {TxFilterField::Period, "Periode"},       {TxFilterField::Status, "Status"},
        {TxFilterField::OrderType, "Tipe order"}, {TxFilterField::Payment, "Metode pembayaran"},
        {TxFilterField::Sort, "Urutkan"},
    };
    // One slot per TxFilterField; the size has to grow with the enum because the loop below
    // assigns by index.
    m_sections.resize(5);
    bool first = true;
    for (const auto &s : sections) {
        // Lines go between sections only: five sections get four dividers, with none above the
        // first.
        if (!first)
            column->addWidget(txDivider());
        first = false;
        auto *label = new QLabel(QString::fromUtf8(s.title));
        AppTheme::setTextRole(label, AppTextRole::TitleSmall);
        column->addWidget(label);
        auto *group = new BdRadioGroup;
        group->setObjectName(QStringLiteral("txDrawerSection%1").arg(int(s.field)));
        // add keeps the two setters for rendering and returns the function that applies a tapped
        // row. The group is captured as a bare pointer and lives as long as this drawer's widget
        // tree.
        group->setOnChanged(m_fields.add(
            s.field, {.setOptions =
                          [group](const QList<TxFilterOption> &options) {
                              QList<BdRadioOption> rows;
                              for (const TxFilterOption &option : options)
                                  rows.append({option.value, option.label, QString()});
                              group->setOptions(rows);
                          },
                      .setValue = [group](const QVariant &value) { group->setValue(value); }}));
        m_sections[int(s.field)] = group;
        column->addWidget(group);
    }
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // content already has its layout, as QScrollArea requires, and is owned by the scroll area
    // from here on.
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The header sits outside the scroll area, so the title and close button stay visible while
    // the sections scroll.
    layout->addLayout(header);
    layout->addWidget(scroll, 1);

    // Called once all groups are registered; its first render gives them their rows and selection.
    m_fields.follow(this);
}

BdRadioGroup *TransactionsFilterDrawer::section(TxFilterField field) const
{
    // Gives a null pointer for a field without a slot.
    return m_sections.value(int(field));
}
