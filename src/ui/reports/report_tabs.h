#pragma once

#include "domain/reports/report_models.h"

#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>

class ProviderContainer;
class QLabel;
class ReportKpiGrid;
class ReportTabFrame;

// The best-selling products and the sales per category of the chosen period.
class ProductsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductsTab)

public:
    explicit ProductsTab(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QList<QWidget *> sections(const Reports::SalesReport &report);
    [[nodiscard]] ReportTabFrame *frame() const { return m_frame; }

private:
    ReportTabFrame *m_frame = nullptr;
};

// One line of the profit-and-loss block: label with an optional note, value on the right.
class FinanceLine final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinanceLine)

public:
    FinanceLine(const QString &label, const QString &value, const std::optional<QString> &note,
                std::optional<QRgb> valueColor, bool emphasised, QWidget *parent = nullptr);

    [[nodiscard]] QString label() const;
    [[nodiscard]] QString value() const;
    [[nodiscard]] std::optional<QRgb> valueColor() const { return m_color; }

private:
    QLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
    std::optional<QRgb> m_color;
};

// Cash flow and profit of the chosen period.
class FinanceTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinanceTab)

public:
    static constexpr QRgb red = 0xFFD1436D;
    static constexpr QRgb green = 0xFF16B070;

    explicit FinanceTab(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QList<QWidget *> items(const Reports::FinanceReport &report);

private:
    ReportTabFrame *m_frame = nullptr;
};

// The stock value, low stock and the dead stock of the chosen period.
class StockTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockTab)

public:
    explicit StockTab(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QList<QWidget *> items(const Reports::StockReport &report, bool showValue);
    [[nodiscard]] ReportTabFrame *frame() const { return m_frame; }

private:
    ReportTabFrame *m_frame = nullptr;
};

// The purchases of the chosen period per supplier.
class PurchaseTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseTab)

public:
    explicit PurchaseTab(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QList<QWidget *> items(const Reports::PurchaseReport &report);

private:
    ReportTabFrame *m_frame = nullptr;
};
