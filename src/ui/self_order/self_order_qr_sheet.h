#pragma once

#include "data/local/tables/dining_job_tables.h"
#include "application/self_order/data/self_order_qr_status.h"

#include <QFuture>
#include <QImage>
#include <QWidget>

#include <optional>

class BdAsyncView;
class BdButton;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// One table's QR: its state from the cloud and the issue, rotate and disable actions. A URL
// just issued shows once, as a QR and as text, and is gone with the sheet.
class SelfOrderQrSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelfOrderQrSheet)

public:
    SelfOrderQrSheet(ProviderContainer &container, const DiningTable &table,
                     QWidget *parent = nullptr);

    [[nodiscard]] BdButton *primaryButton() const { return m_primary; }
    [[nodiscard]] BdButton *disableButton() const { return m_disable; }
    [[nodiscard]] BdButton *doneButton() const { return m_done; }
    [[nodiscard]] const std::optional<IssuedSelfOrderQr> &issued() const { return m_issued; }
    // Shown in place of the QR while the shop's data waits for the cloud migration.
    [[nodiscard]] QWidget *migrationNotice() const { return m_migration; }
    static const QString awaitingMigrationText;

    void issue(bool rotate);
    void disable();
    void copyUrl();

private:
    void render();
    void setBusy(bool busy);
    [[nodiscard]] QWidget *statusCard(const SelfOrderTableQrStatus &status) const;
    [[nodiscard]] QWidget *issuedCard(const IssuedSelfOrderQr &issued);

    ProviderContainer &m_container;
    DiningTable m_table;
    QStackedWidget *m_area = nullptr;
    QWidget *m_offline = nullptr;
    QWidget *m_migration = nullptr;
    BdAsyncView *m_status = nullptr;
    QVBoxLayout *m_statusColumn = nullptr;
    QWidget *m_issuedHost = nullptr;
    QVBoxLayout *m_issuedColumn = nullptr;
    BdButton *m_primary = nullptr;
    BdButton *m_disable = nullptr;
    BdButton *m_done = nullptr;
    std::optional<IssuedSelfOrderQr> m_issued;
    std::optional<SelfOrderTableQrStatus> m_loaded;
    bool m_online = true;
    bool m_awaitingMigration = false;
    bool m_busy = false;
};

// The QR code of a text as black squares on white, `side` pixels wide with `margin` of white
// around; null when the text cannot be encoded.
[[nodiscard]] QImage selfOrderQrImage(const QString &text, int side = 220, int margin = 10);

// Opens the QR sheet of a table; finishes when it closes.
QFuture<void> showSelfOrderQrSheet(QWidget *context, ProviderContainer &container,
                                   const DiningTable &table);
