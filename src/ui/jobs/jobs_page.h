#pragma once

#include "foundation/models/job_models.h"
#include "data/local/tables/dining_job_tables.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class BdAsyncView;
class JobCard;
class ProviderContainer;
class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;
struct RoutePageContext;

// The active branch's jobs: a board with a column per stage on tablets, a list filtered by stage
// chips on phones. Finished jobs show only on request; leaving the page forgets both choices.
class JobsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobsPage)

public:
    static constexpr const char *route = "/jobsPage";
    static constexpr int columnWidth = 280;

    explicit JobsPage(ProviderContainer &container, QWidget *parent = nullptr);
    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] QList<JobCard *> cards() const { return m_cards; }
    // Board columns (tablet): each column's header text ("name  count").
    [[nodiscard]] QStringList columnTitles() const { return m_columnTitles; }
    // Phone chips, "Semua (n)" first.
    [[nodiscard]] QList<QAbstractButton *> chips() const { return m_chips; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void reload();
    void render();
    [[nodiscard]] QWidget *board();
    [[nodiscard]] QWidget *phoneList();
    void openJob(const JobRow &job);
    [[nodiscard]] bool tabletWindow() const;

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_content = nullptr;
    // The list now shown, whose scroll place a rebuild keeps.
    QPointer<QWidget> m_list;
    QWidget *m_phoneSkeleton = nullptr;
    QList<JobStatus> m_stages;
    QList<JobRow> m_jobs;
    QList<JobCard *> m_cards;
    QStringList m_columnTitles;
    QList<QAbstractButton *> m_chips;
    std::optional<bool> m_tablet;
    int m_jobsListener = 0;
    int m_showFinishedListener = 0;
    int m_filterListener = 0;
};
