/*
 * Sets up what a catalogue page test needs: a database, provider overrides and a window to hold
 * the page. Tests seed rows with sql(), put a page up with show(), then drive it through type()
 * and read back snackbars and dialogs. The widgets belong to the window and work on the
 * container's providers, so the window has to go before the container and the database.
 */
#pragma once

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/provider_container.h"
#include "application/core/sync/sync_service_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/app_database.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>
#include <QThreadPool>

#include <memory>

// A container over a private in-memory database for the catalogue and supplier pages, offline
// in lite, with the role the test gives.
struct CataloguePageFixture
{
    explicit CataloguePageFixture(StaffRole role = StaffRole::Owner)
    {
        AppTheme::light().apply();
        container.overrideWithValue(appDatabaseProvider, db);
        container.overrideWithValue(appModeProvider, AppMode::Lite);
        container.overrideWithValue(effectiveRoleProvider, role);
        container.overrideWithValue(isOnlineProvider, false);
        // The type is spelled out because a bare nullptr names none; null here leaves the pages
        // without a cloud reader, as the next line leaves them without a recorder.
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, nullptr);
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, nullptr);
    }

    ~CataloguePageFixture()
    {
        // Widgets go first, while the container still lives; then pool tasks finish, and the
        // events they posted are delivered before the members are destroyed.
        host.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // Statements run off the GUI thread, as everywhere in the application.
    void sql(const QString &statement, const SqlArgs &args = {})
    {
        // The lambda holds its own copies, and waiting here means the rows are in place when the
        // next line of the test runs.
        runAsync([db = db, statement, args] {
            db->connection().execute(statement, args);
        }).waitForFinished();
    }

    // A window of the given size holding the widget.
    template<typename W>
    W *show(W *widget, QSize size)
    {
        // A second call deletes the earlier window with its widget, so pointers from the first
        // call dangle.
        host = std::make_unique<QWidget>();
        host->resize(size);
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
        host->show();
        return widget;
    }

    // Replaces the field's text as a user does, so its change handler runs.
    static void type(BdTextField *field, const QString &text)
    {
        auto *editor = qobject_cast<QLineEdit *>(field->editor());
        if (!editor)
            return;
        editor->selectAll();
        // Typing an empty string sends no keys, so clearing needs Backspace on the selection.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, text);
        QCoreApplication::processEvents();
    }

    // The widget holding the keyboard focus of the field's window.
    [[nodiscard]] static bool hasFocus(BdTextField *field)
    {
        // Asks the window, not the field, so it also works when the window is not active.
        return field->window()->focusWidget() == field->editor();
    }

    [[nodiscard]] static QString snackbar(QWidget *context)
    {
        BdSnackbar *bar = BdSnackbar::shownOn(context);
        return bar ? bar->message() : QString();
    }

    [[nodiscard]] static BdConfirmDialog *confirmDialog()
    {
        // Stays null if no such dialog turns up in time; callers must check.
        BdConfirmDialog *dialog = nullptr;
        (void)waitUntil([&] {
            dialog = qobject_cast<BdConfirmDialog *>(QApplication::activeModalWidget());
            return dialog != nullptr;
        });
        return dialog;
    }

    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    ProviderContainer container;
    std::unique_ptr<QWidget> host;
};

inline const QSize kPhone{390, 844};
inline const QSize kDesktop{1280, 800};
