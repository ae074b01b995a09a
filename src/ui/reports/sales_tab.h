#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "domain/reports/report_models.h"

#include <QColor>
#include <QList>
#include <QWidget>

class ProviderContainer;
class ReportKpiGrid;
class ReportTabFrame;
struct BdBar;

// The sales of the chosen period: key figures against the previous period, the trend, payment
// methods, order types, top customers, and sales per hour and per weekday.
class SalesTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesTab)

public:
    static constexpr QRgb paymentColors[] = {0xFF1DC0B6, 0xFF2F80ED, 0xFFB8860B, 0xFFD1436D,
                                             0xFF16B070, 0xFFCC8E30, 0xFF8E7CFF, 0xFF00A3A3};

    // Shows the report of the period the report screens chose.
    explicit SalesTab(ProviderContainer &container, QWidget *parent = nullptr);
    // Shows the report source holds (the home shows today's, whatever the reports chose).
    SalesTab(ProviderContainer &container,
             const NotifierProvider<FutureNotifier<Reports::SalesReport>> &source,
             QWidget *parent = nullptr);

    // The key figures; costs ("Laba Kotor", "Margin Laba") only when they may be shown.
    [[nodiscard]] static ReportKpiGrid *kpis(const Reports::SalesReport &report, bool showCosts);
    // The sections under the key figures, in order.
    [[nodiscard]] static QList<QWidget *> sections(ProviderContainer &container,
                                                   const Reports::SalesReport &report);

    [[nodiscard]] static QList<BdBar> trendBars(const Reports::SalesReport &report);
    [[nodiscard]] static QList<BdBar> hourBars(const Reports::SalesReport &report);
    [[nodiscard]] static QList<BdBar> weekdayBars(const Reports::SalesReport &report);
    // The trend's bars and their last bar in the current theme.
    [[nodiscard]] static QColor trendColor();
    [[nodiscard]] static QColor trendLastColor();

    [[nodiscard]] ReportTabFrame *frame() const { return m_frame; }

private:
    ReportTabFrame *m_frame = nullptr;
};
