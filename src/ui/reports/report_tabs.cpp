/*
 * Turns the sales, finance, stock and purchase reports into the widgets of four tabs. Each tab's
 * constructor puts a ReportTabFrame with its own placeholder into the layout, then calls follow,
 * which listens to one provider and passes the arriving report to the tab's static builder. A
 * builder keeps no state between reports: it returns a fresh list of widgets, which the frame
 * takes over and later replaces whole, so no widget is updated in place. The helpers in the
 * unnamed namespace build pieces that the builders share.
 */
#include "ui/reports/report_tabs.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_table.h"
#include "application/reports/report_providers.h"
#include "domain/reports/report_labels.h"
#include "ui/reports/report_tab_frame.h"
#include "ui/reports/widgets/report_kpi.h"
#include "ui/reports/widgets/report_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace {

// The typographic minus sign, U+2212, not the ASCII hyphen. It joins the terms in the gross profit
// note and marks the operating cost as a deduction.
const QChar minus(0x2212);

// Takes no subtitle, so a section that has one loses it while its list is empty.
QWidget *emptySection(const QString &title)
{
    return new ReportSection(
        title, std::nullopt,
        new ReportEmptyHint(ReportIcons::inbox,
                            QStringLiteral("Belum ada data pada periode ini.")));
}

// The first line sets the scale: each line's measure goes to fractionOf together with the first
// line's, so lines of 200 and 50 pass (200, 200) and (50, 200). A list whose largest measure is
// not first would pass a measure above its reference. Line needs a name member, and callers spell
// the type out because a lambda cannot be matched to a std::function parameter by template
// deduction.
template<typename Line>
QWidget *
barSection(const QString &title, const std::optional<QString> &subtitle, const QList<Line> &lines,
           QRgb color, std::function<qint64(const Line &)> measure,
           std::function<QString(const Line &)> value, std::function<QString(const Line &)> caption)
{
    // Must come before first(), which needs a non-empty list.
    if (lines.isEmpty())
        return emptySection(title);
    QList<ReportBarItem> items;
    const qint64 first = measure(lines.first());
    for (const Line &line : lines)
        items << ReportBarItem{line.name, value(line),
                               ReportLabels::fractionOf(measure(line), first), caption(line)};
    return new ReportSection(title, subtitle, new ReportBarList(items, color));
}

// The label has no parent until a layout takes it, and it does not wrap unless the caller turns
// that on, as the finance note does.
QLabel *mutedSmall(const QString &text)
{
    auto *label = new QLabel(text);
    AppTheme::setTextRole(label, AppTextRole::BodySmall);
    AppTheme::setTextTone(label, AppTextTone::Muted);
    return label;
}

QWidget *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // The colour is read from the theme once, when the line is built, and name() gives it as
    // #rrggbb for the style sheet.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(toColor(AppTheme::current().colors.outline).name()));
    return line;
}

} // namespace

ProductsTab::ProductsTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    // The three List placeholders stand for the three sections that sections() returns.
    m_frame = new ReportTabFrame(new ReportLoadingSkeleton(
        0, 4, false,
        {ReportSkeletonSection::List, ReportSkeletonSection::List, ReportSkeletonSection::List}));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // follow shows the provider's current state at once, so the sections may be built before this
    // constructor returns; later changes come through its listener.
    m_frame->follow<Reports::SalesReport>(container, reportSalesProvider, &ProductsTab::sections);
}

// Both product lists use the same two figures with their roles swapped: the first scales its bars
// by revenue and captions the quantity, the second scales by quantity and captions the revenue. A
// product with a qty of 3 reads "3 terjual" as the caption in the first and a plain "3" as the
// value in the second. Nothing is sorted here, so the lists must arrive in the order they are to
// be shown.
QList<QWidget *> ProductsTab::sections(const Reports::SalesReport &report)
{
    using Reports::CategoryLine;
    using Reports::ProductLine;
    return {
        barSection<ProductLine>(
            QStringLiteral("Produk Penyumbang Omzet"), std::nullopt, report.topProductsByRevenue,
            0xFF1DC0B6, [](const ProductLine &l) { return l.revenue; },
            [](const ProductLine &l) { return Money::format(l.revenue); },
            [](const ProductLine &l) {
                return QString::number(l.qty) + QStringLiteral(" terjual");
            }),
        barSection<ProductLine>(
            QStringLiteral("Produk Terlaris"), QStringLiteral("Berdasarkan jumlah unit terjual"),
            report.topProducts, 0xFF2F80ED, [](const ProductLine &l) { return l.qty; },
            [](const ProductLine &l) { return QString::number(l.qty); },
            [](const ProductLine &l) { return Money::format(l.revenue); }),
        barSection<CategoryLine>(
            QStringLiteral("Penjualan per Kategori"), std::nullopt, report.categories, 0xFF16B070,
            [](const CategoryLine &l) { return l.revenue; },
            [](const CategoryLine &l) { return Money::format(l.revenue); },
            [](const CategoryLine &l) { return QString::number(l.qty) + QStringLiteral(" item"); }),
    };
}

// One row of the profit and loss block: the label with an optional note under it, and the value
// beside them. emphasised raises the text role of label and value together, while the note stays
// small and muted.
FinanceLine::FinanceLine(const QString &label, const QString &value,
                         const std::optional<QString> &note, std::optional<QRgb> valueColor,
                         bool emphasised, QWidget *parent)
    : QWidget(parent)
    , m_color(valueColor)
{
    const AppTextRole role = emphasised ? AppTextRole::TitleMedium : AppTextRole::BodyLarge;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_label = new QLabel(label, this);
    AppTheme::setTextRole(m_label, role);
    texts->addWidget(m_label);
    if (note)
        texts->addWidget(mutedSmall(*note));
    m_value = new QLabel(value, this);
    AppTheme::setTextRole(m_value, role);
    // The colour is appended only when one is given. name() leaves out the alpha, so 0xFF1DC0B6 is
    // written as #1dc0b6.
    QString css = QStringLiteral("font-weight: 700;");
    if (valueColor)
        css += QStringLiteral(" color: %1;").arg(toColor(*valueColor).name());
    m_value->setStyleSheet(css);
    // The texts get all the spare width, which pushes the value to the far edge of the row.
    row->addLayout(texts, 1);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
}

QString FinanceLine::label() const
{
    return m_label->text();
}

QString FinanceLine::value() const
{
    return m_value->text();
}

FinanceTab::FinanceTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    m_frame = new ReportTabFrame(new ReportLoadingSkeleton(
        4, 4, false, {ReportSkeletonSection::List, ReportSkeletonSection::Text}));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->follow<Reports::FinanceReport>(container, reportFinanceProvider, &FinanceTab::items);
}

// Two results are worked out here and not read from the report. Net cash flow is cashIn minus
// cashOut, so 500 in and 700 out give -200 in red. Net profit is grossProfit minus manualExpense,
// so 300 and 100 give 200 in green. Zero counts as green in both. manualExpense has to arrive as a
// positive amount, because it is subtracted here and also shown behind a minus sign.
QList<QWidget *> FinanceTab::items(const Reports::FinanceReport &report)
{
    const qint64 netFlow = report.cashIn - report.cashOut;
    QList<ReportKpi *> tiles{
        new ReportKpi(QStringLiteral("Kas Masuk"), Money::format(report.cashIn),
                      ReportIcons::southWest, green),
        new ReportKpi(QStringLiteral("Kas Keluar"), Money::format(report.cashOut),
                      ReportIcons::northEast, red),
        new ReportKpi(QStringLiteral("Arus Kas Bersih"), Money::format(netFlow),
                      ReportIcons::swapVert, netFlow < 0 ? red : green),
        new ReportKpi(QStringLiteral("Saldo Kas & Bank"), Money::format(report.totalCashBank),
                      ReportIcons::wallet, 0xFF1DC0B6),
    };

    auto *pnl = new QWidget;
    auto *column = new QVBoxLayout(pnl);
    column->setContentsMargins(0, 0, 0, 0);
    // Spacing is zero because the gaps are added by hand between the rows, with the same gap above
    // and below the divider.
    column->setSpacing(0);
    column->addWidget(new FinanceLine(
        QStringLiteral("Laba Kotor"), Money::format(report.grossProfit),
        QStringLiteral("Penjualan ") + minus + QStringLiteral(" HPP"), std::nullopt, false));
    column->addSpacing(AppSpacing::sm);
    column->addWidget(
        new FinanceLine(QStringLiteral("Biaya Operasional"),
                        minus + QStringLiteral(" ") + Money::format(report.manualExpense),
                        QStringLiteral("Pengeluaran manual"), red, false));
    column->addSpacing(AppSpacing::sm);
    column->addWidget(divider());
    column->addSpacing(AppSpacing::sm);
    const qint64 net = report.grossProfit - report.manualExpense;
    column->addWidget(new FinanceLine(QStringLiteral("Laba Bersih"), Money::format(net),
                                      std::nullopt, net < 0 ? red : green, true));

    auto *note = mutedSmall(QStringLiteral(
        "Biaya operasional dihitung dari mutasi pengeluaran manual pada periode ini. Saldo kas & "
        "bank bersifat kumulatif (seluruh waktu), bukan hanya periode terpilih."));
    // Without wrapping, the label would ask for the width of its whole text, and the frame's
    // scroll area shows no horizontal scroll bar to reach the rest.
    note->setWordWrap(true);
    return {new ReportKpiGrid(tiles, 4),
            new ReportSection(QStringLiteral("Laba Rugi"), QStringLiteral("Periode terpilih"), pnl),
            new ReportSection(QStringLiteral("Catatan"), std::nullopt, note)};
}

StockTab::StockTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    m_frame =
        new ReportTabFrame(new ReportLoadingSkeleton(3, 3, false, {ReportSkeletonSection::Table}));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // The role is read inside the callback, so it is taken anew each time a report is shown. The
    // container is captured by reference and must outlive the tab.
    m_frame->follow<Reports::StockReport>(
        container, reportStockProvider, [&container](const Reports::StockReport &report) {
            return items(report, container.read(effectiveRoleProvider) != StaffRole::Kasir);
        });
}

// When showValue is false the stock value tile is left out, so a Kasir gets two tiles and other
// roles get three. The dead stock block is the same for both.
QList<QWidget *> StockTab::items(const Reports::StockReport &report, bool showValue)
{
    QList<ReportKpi *> tiles;
    if (showValue)
        tiles << new ReportKpi(QStringLiteral("Nilai Stok (HPP)"), Money::format(report.stockValue),
                               ReportIcons::warehouse, 0xFF1DC0B6);
    tiles << new ReportKpi(QStringLiteral("Jenis Item"), QString::number(report.itemCount),
                           ReportIcons::category, 0xFF2F80ED);
    // The limit of 5 is only wording here: lowStock arrives already counted, so a change of limit
    // has to reach this label as well.
    tiles << new ReportKpi(QStringLiteral("Stok Menipis (≤5)"), QString::number(report.lowStock),
                           ReportIcons::warningAmber, 0xFFCC8E30);

    auto *dead = new QWidget;
    auto *column = new QVBoxLayout(dead);
    // The frame's list already leaves md between its items, so adding lg minus md makes the gap
    // above this heading lg in total.
    column->setContentsMargins(0, AppSpacing::lg - AppSpacing::md, 0, 0);
    column->setSpacing(AppSpacing::xs);
    auto *heading = new QLabel(QStringLiteral("Stok Mati"));
    AppTheme::setTextRole(heading, AppTextRole::TitleMedium);
    column->addWidget(heading);
    column->addWidget(
        mutedSmall(QStringLiteral("Item bersisa namun tanpa penjualan pada periode ini.")));
    column->addSpacing(AppSpacing::sm);
    auto *table = new BdTable({BdColumn{QStringLiteral("Produk"), 3, std::nullopt, Qt::AlignLeft},
                               BdColumn{QStringLiteral("Varian"), 2, std::nullopt, Qt::AlignLeft},
                               BdColumn{QStringLiteral("Sisa"), 1, 56.0, Qt::AlignRight}});
    table->setObjectName(QStringLiteral("report-dead-stock"));
    table->setShrinkWrap(true);
    table->setRowMinHeight(40);
    // This wrapper only adds margins around the hint, and it is built whether or not the report
    // has dead stock.
    auto *none = new QWidget;
    auto *noneLayout = new QVBoxLayout(none);
    noneLayout->setContentsMargins(24, 24, 24, 24);
    noneLayout->addWidget(new ReportEmptyHint(
        ReportIcons::checkCircle, QStringLiteral("Tidak ada stok mati pada periode ini.")));
    table->setEmpty(none);
    // The row callback may run after the report reference is gone, so it captures its own list.
    // QList shares its data between copies, which keeps this cheap.
    const QList<Reports::DeadStockLine> lines = report.deadStock;
    // The widgets returned for a row must follow the order of the columns above: product, variant,
    // remaining stock.
    table->setRows(int(lines.size()), [lines](int row) -> QList<QWidget *> {
        const Reports::DeadStockLine &line = lines.at(row);
        // Long names end in an ellipsis inside their columns.
        auto *product = new BdElidedLabel(AppTextRole::BodyMedium, 1);
        product->setText(line.productName);
        auto *item = new BdElidedLabel(AppTextRole::BodySmall, 1);
        item->setTone(AppTextTone::Muted);
        item->setText(line.itemName);
        auto *balance = new QLabel(QString::number(line.balance));
        balance->setStyleSheet(QStringLiteral("font-weight: 700;"));
        balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return {product, item, balance};
    });
    column->addWidget(table);
    return {new ReportKpiGrid(tiles, 3), dead};
}

PurchaseTab::PurchaseTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    m_frame =
        new ReportTabFrame(new ReportLoadingSkeleton(3, 3, false, {ReportSkeletonSection::List}));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->follow<Reports::PurchaseReport>(container, reportPurchaseProvider,
                                             &PurchaseTab::items);
}

QList<QWidget *> PurchaseTab::items(const Reports::PurchaseReport &report)
{
    // The tiles are built before the supplier list is checked, so a period without purchases still
    // shows them.
    QList<ReportKpi *> tiles{
        new ReportKpi(QStringLiteral("Total Pembelian"), Money::format(report.total),
                      ReportIcons::localShipping, 0xFF1DC0B6),
        new ReportKpi(QStringLiteral("Jumlah Pembelian"), QString::number(report.count),
                      ReportIcons::receiptLong, 0xFF2F80ED),
        new ReportKpi(QStringLiteral("Rata-rata/Pembelian"),
                      Money::format(ReportLabels::average(report.total, report.count)),
                      ReportIcons::shoppingCart, 0xFFF1C015),
    };
    // Both branches below assign this, so the null never reaches the returned list.
    QWidget *suppliers = nullptr;
    const QString title = QStringLiteral("Pembelian per Supplier");
    // Keeps first() away from an empty list, and shows a hint about purchases where emptySection
    // has only its general text.
    if (report.bySupplier.isEmpty()) {
        suppliers = new ReportSection(
            title, std::nullopt,
            new ReportEmptyHint(ReportIcons::store,
                                QStringLiteral("Belum ada pembelian pada periode ini.")));
    } else {
        QList<ReportBarItem> bars;
        // The first supplier is the scale, as in barSection: totals of 800 and 200 pass (800, 800)
        // and (200, 800). A count of 3 is captioned "3x".
        const qint64 first = report.bySupplier.first().total;
        for (const Reports::SupplierLine &line : report.bySupplier)
            bars << ReportBarItem{line.name, Money::format(line.total),
                                  ReportLabels::fractionOf(line.total, first),
                                  QString::number(line.count) + QLatin1Char('x')};
        suppliers = new ReportSection(title, std::nullopt, new ReportBarList(bars, 0xFF1DC0B6));
    }
    return {new ReportKpiGrid(tiles, 3), suppliers};
}
