#pragma once

#include "foundation/utils/json_fwd.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class BdAsyncView;
class BdButton;
class BdEmptyState;
class ProviderContainer;
class QVBoxLayout;
struct RoutePageContext;

// The owner's backup and restore screen: makes a backup, restores one from the cloud file store
// or from a ZIP file on the device. With inShell it is the body of the shell's page; otherwise it
// carries its own top bar as a pushed page. After a restore nothing on the page is refreshed.
class BackupPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackupPage)

public:
    static const QString title;

    BackupPage(ProviderContainer &container, bool inShell, QWidget *parent = nullptr);

    // The page as its shell route shows it.
    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);
    // Opens the page as a screen of its own over `from`'s window.
    static void push(ProviderContainer &container, QWidget *from);

    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] QWidget *proCard() const { return m_proCard; }
    [[nodiscard]] QWidget *mainCard() const { return m_mainCard; }
    [[nodiscard]] QWidget *actionBar() const { return m_actionBar; }
    [[nodiscard]] BdEmptyState *offlineBlock() const { return m_offline; }
    [[nodiscard]] BdAsyncView *cloudList() const { return m_async; }
    [[nodiscard]] BdButton *backupButton() const { return m_backup; }
    [[nodiscard]] BdButton *fileRestoreButton() const { return m_fileRestore; }
    // The title of each cloud row, in the order shown.
    [[nodiscard]] QStringList rowTitles() const { return m_rowTitles; }
    [[nodiscard]] QList<BdButton *> rowRestoreButtons() const { return m_rowButtons; }

    void startBackup();
    void restoreFromCloud(const QString &fileId, const QString &title);
    void restoreFromFile();

    // The title of a cloud record: "title", else "filename_download", else "id".
    [[nodiscard]] static QString recordTitle(const Json &record);

private:
    void setBusy(bool busy);
    void renderMode();
    void renderList(const QList<Json> &records);

    ProviderContainer &m_container;
    bool m_busy = false;
    QWidget *m_proCard = nullptr;
    QWidget *m_mainScroll = nullptr;
    QWidget *m_mainCard = nullptr;
    QWidget *m_actionBar = nullptr;
    BdEmptyState *m_offline = nullptr;
    BdAsyncView *m_async = nullptr;
    BdEmptyState *m_emptyList = nullptr;
    QVBoxLayout *m_rows = nullptr;
    BdButton *m_backup = nullptr;
    BdButton *m_fileRestore = nullptr;
    QStringList m_rowTitles;
    QList<BdButton *> m_rowButtons;
};
