#pragma once

#include "domain/reports/report_models.h"

#include <QList>
#include <QWidget>

class BdAsyncView;
class BdEmptyState;
class ProviderContainer;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// Every customer of the chosen period ranked by what they spent, pushed over the reports from
// the sales tab; it follows the reports' period.
class AllTopCustomersPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AllTopCustomersPage)

public:
    static constexpr const char *skeletonKey = "report-customers-loading-skeleton";

    explicit AllTopCustomersPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    // Shown when the period has no customers, null otherwise.
    [[nodiscard]] BdEmptyState *emptyState() const;
    [[nodiscard]] QString header() const;
    // One rank row per customer, in list order.
    [[nodiscard]] QList<QWidget *> rows() const { return m_rows; }

private:
    void render();
    void show(const QList<Reports::CustomerLine> &customers);

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_states = nullptr;
    BdEmptyState *m_empty = nullptr;
    QLabel *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<QWidget *> m_rows;
};
