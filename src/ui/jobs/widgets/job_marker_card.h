#pragma once

#include "foundation/models/job_models.h"
#include "data/local/tables/dining_job_tables.h"
#include "application/checkout/data/order_detail.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class BdButton;
class BdIconButton;
class ProviderContainer;
class QVBoxLayout;

// The job section of an order's detail: makes the order a job, opens its job page or takes it
// off the job list. Shows nothing while the order loads, when it is missing and when it is void.
class JobMarkerCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobMarkerCard)

public:
    JobMarkerCard(ProviderContainer &container, const QString &orderId, QWidget *parent = nullptr);

    // Asks for the promised day (dismissing it still makes a job, without a day) and marks.
    void mark();
    // Asks, then takes the order off the job list.
    void unmark();

    [[nodiscard]] BdButton *markButton() const { return m_markButton; }
    [[nodiscard]] BdButton *openButton() const { return m_openButton; }
    [[nodiscard]] BdIconButton *unmarkButton() const { return m_unmarkButton; }

private:
    void rebuild();

    ProviderContainer &m_container;
    QString m_orderId;
    std::optional<OrderRow> m_order;
    bool m_loaded = false;
    QList<JobStatus> m_statuses;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_built = nullptr;
    BdButton *m_markButton = nullptr;
    BdButton *m_openButton = nullptr;
    BdIconButton *m_unmarkButton = nullptr;
};
