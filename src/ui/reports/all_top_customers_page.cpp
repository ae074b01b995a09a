/*
 * Ranks the customers of the reports' period by what they spent. The constructor builds the fixed
 * widgets once and listens to two providers, the customer list and the period; a change in either
 * runs render(), which hands the list's current state to the async view. For a loaded list that
 * view calls back into show(), which chooses between the empty state and the list and builds the
 * rows anew each time.
 */
#include "ui/reports/all_top_customers_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "application/reports/report_period_provider.h"
#include "application/reports/report_providers.h"
#include "domain/reports/report_labels.h"
#include "ui/reports/widgets/report_widgets.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel *muted(const QString &text)
{
    auto *label = new QLabel(text);
    AppTheme::setTextRole(label, AppTextRole::BodySmall);
    AppTheme::setTextTone(label, AppTextTone::Muted);
    return label;
}

// Seven placeholder rows on the same grid as rankRow(): rank, name and total in the first line,
// the bar under the last two columns. A change to that grid should be repeated here, or the page
// jumps when the data arrives.
QWidget *loadingSkeleton()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(AllTopCustomersPage::skeletonKey));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::lg);
    column->addWidget(new BdSkeleton(180, 13));
    for (int i = 0; i < 7; ++i) {
        auto *rowWidget = new QWidget;
        auto *grid = new QGridLayout(rowWidget);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(AppSpacing::sm);
        grid->setVerticalSpacing(AppSpacing::sm);
        grid->addWidget(new BdSkeleton(22, 14), 0, 0);
        grid->addWidget(new BdSkeleton(BdSkeleton::unbounded, 14), 0, 1);
        grid->addWidget(new BdSkeleton(104, 14), 0, 2);
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(0, 0, 0, 0);
        // The stretch factors 76 and 24 add up to 100, so the bar takes about 76% of the width and
        // the rest stays blank.
        bar->addWidget(new BdSkeleton(BdSkeleton::unbounded, 6), 76);
        bar->addStretch(24);
        grid->addLayout(bar, 1, 1, 1, 2);
        column->addWidget(rowWidget);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// One ranked customer: rank, name and total, and under them the bar and the count.
QWidget *rankRow(int rank, const Reports::CustomerLine &line, double fraction)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("customerRankRow"));
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(AppSpacing::xs);
    // Each row has a grid of its own, so columns do not line up between rows by themselves. The
    // fixed minimum of 28 pixels lets the names start at the same place while the rank fits in it.
    grid->setColumnMinimumWidth(0, 28);
    auto *rankLabel = muted(QString::number(rank));
    rankLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // A long name ends in an ellipsis; the total beside it stays whole.
    auto *name = new BdElidedLabel(AppTextRole::BodyMedium, 1);
    name->setText(line.name);
    auto *total = new QLabel(Money::format(line.total));
    total->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto *barRow = new QHBoxLayout;
    barRow->setSpacing(AppSpacing::sm);
    barRow->addWidget(new ReportBar(fraction, 0xFF2F80ED), 1);
    barRow->addWidget(muted(QString::number(line.count) + QStringLiteral(" transaksi")));
    grid->addWidget(rankLabel, 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(total, 0, 2, Qt::AlignRight);
    // Spans the name and total columns, which leaves the space under the rank empty.
    grid->addLayout(barRow, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    return row;
}

} // namespace

AllTopCustomersPage::AllTopCustomersPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setAutoFillBackground(true);
    m_states = new QStackedWidget;
    m_empty =
        new BdEmptyState(BdIcons::icon(ReportIcons::people), QStringLiteral("Belum ada transaksi"));
    m_empty->setMessage(QStringLiteral("Tidak ada pelanggan dengan transaksi pada periode ini."));
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_header = muted(QString());
    m_header->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(toColor(AppTheme::current().colors.outline).name()));
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    listColumn->addWidget(m_header);
    listColumn->addWidget(line);
    listColumn->addWidget(m_scroll, 1);
    // The order counts: show() selects the list by index 1, so it has to be added second.
    m_states->addWidget(m_empty);
    m_states->addWidget(list);
    // The async view wraps both pages and handles loading and failure itself; m_states just tells
    // an empty list from a filled one.
    m_async = new BdAsyncView(m_states);
    m_async->setLoadingView(loadingSkeleton());
    m_async->setOnRetry(retryOf(m_container, reportAllCustomersProvider));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PushedPageBar(QStringLiteral("Pelanggan Belanja Terbanyak"), this));
    layout->addWidget(m_async, 1);

    // Both are needed: the rows come from the customer list, but the header's label comes from the
    // period.
    container.listen<std::shared_ptr<FutureNotifier<QList<Reports::CustomerLine>>>>(
        reportAllCustomersProvider, this, [this](const auto &) { render(); });
    container.listen<std::shared_ptr<ReportPeriodNotifier>>(reportPeriodProvider, this,
                                                            [this](const auto &) { render(); });
    render();
}

// The mode has to be checked too: m_empty is the first page added, so the stack already has it as
// current while the first load is still running.
BdEmptyState *AllTopCustomersPage::emptyState() const
{
    return m_async->mode() == BdAsyncView::Mode::Data && m_states->currentWidget() == m_empty
               ? m_empty
               : nullptr;
}

QString AllTopCustomersPage::header() const
{
    return m_header->text();
}

void AllTopCustomersPage::render()
{
    const auto notifier = m_container.read(reportAllCustomersProvider);
    m_async->setValue(notifier->state(),
                      [this](const QList<Reports::CustomerLine> &customers) { show(customers); });
}

void AllTopCustomersPage::show(const QList<Reports::CustomerLine> &customers)
{
    // Cleared before the early return, so that rows() gives an empty list for a period without
    // customers instead of the rows of the period before.
    m_rows.clear();
    if (customers.isEmpty()) {
        m_states->setCurrentWidget(m_empty);
        return;
    }
    const ReportPeriod period = m_container.read(reportPeriodProvider)->state();
    // A period labelled "Bulan ini" with 12 customers reads "Bulan ini · 12 pelanggan".
    m_header->setText(period.label + QStringLiteral(" · ") + QString::number(customers.size())
                      + QStringLiteral(" pelanggan"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::lg);
    // The early return above guarantees a first entry. Its total is the measure for every bar,
    // which counts on the list arriving with the highest total first: with totals of 200000 and
    // 50000 the second row gets fractionOf(50000, 200000).
    const qint64 first = customers.first().total;
    for (int i = 0; i < customers.size(); ++i) {
        QWidget *row =
            rankRow(i + 1, customers[i], ReportLabels::fractionOf(customers[i].total, first));
        m_rows << row;
        column->addWidget(row);
    }
    column->addStretch(1);
    // The scroll area deletes its previous content here, and the old rows with it, so pointers
    // taken from rows() before this call must not be used afterwards.
    m_scroll->setWidget(content);
    m_states->setCurrentIndex(1);
}
