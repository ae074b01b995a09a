#pragma once

#include "foundation/models/job_models.h"
#include "data/local/tables/dining_job_tables.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class BdButton;
class BdSwitchTile;
class BdTextField;
class ProviderContainer;
class QAbstractButton;
class QVBoxLayout;
struct RoutePageContext;

// The stage form: name, one of the palette's colours, final and notice flags.
class JobStatusForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobStatusForm)

public:
    // existing: the stage edited, none for a new one, which gets sortHint as its sort.
    JobStatusForm(const std::optional<JobStatus> &existing, qint64 sortHint,
                  QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] QList<QAbstractButton *> swatches() const { return m_swatches; }
    [[nodiscard]] QString colour() const { return m_colour; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void submitted(const JobStatus &stage);

private:
    void choose(const QString &colour);
    void save();

    std::optional<JobStatus> m_existing;
    qint64 m_sortHint;
    QString m_colour;
    BdTextField *m_name = nullptr;
    QList<QAbstractButton *> m_swatches;
    BdSwitchTile *m_final = nullptr;
    BdSwitchTile *m_notify = nullptr;
    BdButton *m_save = nullptr;
};

// The job module's settings: its switch and the stages (add, edit, move, delete, defaults).
class JobStatusPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobStatusPage)

public:
    static constexpr const char *route = "/settingsJobsPage";

    explicit JobStatusPage(ProviderContainer &container, QWidget *parent = nullptr);
    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdSwitchTile *moduleSwitch() const { return m_switch; }
    [[nodiscard]] QWidget *addButton() const { return m_add; }
    // One per stage tile: its up, down and delete buttons.
    struct TileButtons
    {
        QWidget *tile = nullptr;
        QAbstractButton *up = nullptr;
        QAbstractButton *down = nullptr;
        QAbstractButton *remove = nullptr;
    };
    [[nodiscard]] const QList<TileButtons> &tiles() const { return m_tiles; }
    [[nodiscard]] const QList<JobStatus> &stages() const { return m_stages; }
    // The open stage form, if any.
    [[nodiscard]] JobStatusForm *form() const;

    void edit(const std::optional<JobStatus> &existing, qint64 sortHint = 0);
    void move(int from, int to);
    void remove(const JobStatus &stage);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void setModule(bool on);
    void afterWrite(QFuture<void> write);
    void confirmRemove(const JobStatus &stage);

    ProviderContainer &m_container;
    QVBoxLayout *m_list = nullptr;
    BdSwitchTile *m_switch = nullptr;
    QWidget *m_add = nullptr;
    QWidget *m_seed = nullptr;
    QWidget *m_foot = nullptr;
    QList<JobStatus> m_stages;
    QList<TileButtons> m_tiles;
    bool m_on = false;
};
