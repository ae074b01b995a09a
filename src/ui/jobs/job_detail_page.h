#pragma once

#include "foundation/models/job_models.h"
#include "data/local/tables/dining_job_tables.h"
#include "data/local/tables/order_tables.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class BdButton;
class BdTextField;
class JobChoiceChip;
class PushedPageBar;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// What the stage-change sheet gives back.
struct JobChangeResult
{
    QString statusId;
    QString note;
    QStringList photos;

    bool operator==(const JobChangeResult &) const = default;
};

// The stage change: a chip per other stage (the next one chosen at first), a note, photos taken
// one by one, and "Simpan Perubahan" while a stage is chosen.
class JobChangeStatusSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobChangeStatusSheet)

public:
    JobChangeStatusSheet(ProviderContainer &container, const QList<JobStatus> &stages,
                         const QString &currentStage, QWidget *parent = nullptr);

    [[nodiscard]] std::optional<QString> chosen() const { return m_chosen; }
    [[nodiscard]] QList<JobChoiceChip *> chips() const { return m_chips; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] BdButton *photoButton() const { return m_photo; }
    [[nodiscard]] BdTextField *noteField() const { return m_note; }
    [[nodiscard]] const QStringList &photos() const { return m_photos; }

Q_SIGNALS:
    void submitted(const JobChangeResult &result);

private:
    void choose(const QString &statusId);
    void takePhoto();

    ProviderContainer &m_container;
    std::optional<QString> m_chosen;
    QList<JobChoiceChip *> m_chips;
    BdTextField *m_note = nullptr;
    BdButton *m_photo = nullptr;
    QLabel *m_photoCount = nullptr;
    BdButton *m_save = nullptr;
    QStringList m_photos;
};

// One job, opened over the jobs page or the transaction detail: its stage, promised date and
// customer, the history of its stage changes, the stage change and the customer notice.
class JobDetailPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobDetailPage)

public:
    JobDetailPage(ProviderContainer &container, const QString &orderId, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    // Null while absent.
    [[nodiscard]] BdButton *changeButton() const { return m_change; }
    [[nodiscard]] BdButton *notifyButton() const { return m_notify; }
    // The order, the stages and the history are read.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] bool isOverdue() const { return m_overdue; }
    // The open stage-change sheet, if any.
    [[nodiscard]] JobChangeStatusSheet *sheet() const;

    void changeStatus();
    void notifyWhatsApp();

private:
    void render();
    [[nodiscard]] QWidget *header(const OrderRow &order, const std::optional<QString> &customer,
                                  const std::optional<JobStatus> &stage);
    [[nodiscard]] QWidget *logTile(const JobStatusLog &log);
    void apply(const JobChangeResult &result);

    ProviderContainer &m_container;
    QString m_orderId;
    PushedPageBar *m_bar = nullptr;
    QStackedWidget *m_faces = nullptr;
    QVBoxLayout *m_content = nullptr;
    BdButton *m_change = nullptr;
    BdButton *m_notify = nullptr;
    QList<JobStatus> m_stages;
    std::optional<OrderRow> m_order;
    bool m_loaded = false;
    bool m_overdue = false;
    bool m_busy = false;
};
