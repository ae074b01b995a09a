#pragma once

#include "application/core/app_mode/app_mode.h"
#include "ui/core/widgets/bd_dialog.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;

// The offer after a sign-in of a lite tenant: how many backups were found, and the way to the
// backup page. Accepted means "open the page".
class LiteBackupLoginDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiteBackupLoginDialog)

public:
    LiteBackupLoginDialog(QWidget *context, const std::optional<QString> &businessName,
                          int cloudCount, int localCount, bool cloudCheckFailed);

    [[nodiscard]] static QString titleFor(int cloudCount, int localCount, bool cloudCheckFailed);
    [[nodiscard]] static QString bodyFor(const std::optional<QString> &businessName, int cloudCount,
                                         int localCount, bool cloudCheckFailed);

    [[nodiscard]] QString bodyText() const;
    [[nodiscard]] BdButton *openButton() const { return m_open; }

private:
    QLabel *m_body = nullptr;
    BdButton *m_later = nullptr;
    BdButton *m_open = nullptr;
};

// Counts the tenant's backups in the cloud and on the device after each interactive sign-in of a
// lite tenant outside demo mode, and offers the backup page. A check whose user changed on the
// way shows nothing.
class LiteBackupLoginCoordinator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiteBackupLoginCoordinator)

public:
    // `root` is the window the offer and the page show over.
    LiteBackupLoginCoordinator(ProviderContainer &container, QWidget *root);

    // The offer on screen, or null.
    [[nodiscard]] LiteBackupLoginDialog *shownOffer() const { return m_offer; }

Q_SIGNALS:
    // A check ended without an offer (tests wait on it).
    void checkSkipped();

private:
    // Waits for the tenant record while it is being fetched, however long, then checks with it;
    // the user signing out or changing ends the wait.
    void check(const QString &userId, const QString &tenantId);
    void checkWith(const std::optional<SubscriptionInfo> &record, const QString &userId,
                   const QString &tenantId);
    // A wait of a check that ends once: end() answers true to the first caller only, and stops
    // the listeners in the list. The user signing out or changing ends it with checkSkipped.
    struct CheckWait
    {
        std::function<bool()> end;
        std::shared_ptr<QList<int>> listeners;
    };
    [[nodiscard]] CheckWait waitWhileSignedIn(const QString &userId);
    [[nodiscard]] bool stillSignedIn(const QString &userId) const;
    void offer(const QString &userId, const std::optional<QString> &name, int cloud, int local,
               bool cloudFailed);

    ProviderContainer &m_container;
    QPointer<QWidget> m_root;
    QPointer<LiteBackupLoginDialog> m_offer;
    int m_lastSignal = 0;
};
