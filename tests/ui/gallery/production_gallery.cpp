// Renders the production history with stock, on-sale and void rows, the batch form with a
// shortage, a product's production page and the recipe editor at phone and desktop sizes to PNG
// files for review by eye.
// Usage: brindo_production_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/database/database_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/app_database.h"
#include "application/production/production_form_notifier.h"
#include "ui/production/product_production_page.h"
#include "ui/production/production_form_page.h"
#include "ui/production/production_page.h"
#include "ui/production/recipe_editor_page.h"
#include "support/production_bakery.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

// All four start from the history page; the other three open a further page on top of it.
enum class Shot { History, Form, Product, Editor };

// Builds a new database and session for each picture, so a batch form filled in for one shot
// leaves nothing behind for the next. It returns false if an expected page does not appear or the
// file cannot be saved.
bool render(Shot shot, const char *name, QSize size, const QString &folder)
{
    SignedInContainer session;
    session.setUp();
    auto db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // The override has to come before the view is built, so that its pages read the seeded
    // database.
    session.container.overrideWithValue(appDatabaseProvider, db);
    session.enableAll();
    // Runs each statement through runAsync and waits for it, so statements take effect in the
    // order they are given and the data is complete before the view opens. The shared pointer is
    // captured by value and keeps the database alive for the task.
    const BakerySql sql = [db](const QString &statement, const SqlArgs &args) {
        runAsync([db, statement, args] {
            db->connection().execute(statement, args);
        }).waitForFinished();
    };
    // The bakery is seeded before the history, which records production of its products.
    seedProductionBakery(sql);
    seedProductionHistory(sql);
    AppRouterView view(session.container);
    view.resize(size);
    view.show();
    session.container.read(routerProvider)->go(QString::fromLatin1(ProductionPage::route));
    QTest::qWait(700);
    auto *page = view.findChild<ProductionPage *>();
    if (!page)
        return false;
    switch (shot) {
    case Shot::History:
        break;
    case Shot::Form: {
        page->openForm();
        QTest::qWait(500);
        // The search starts at the window and not at the history page, because the opened form
        // need not be a child of the page that opened it. A form without its candidate select has
        // not finished loading and counts as a failure.
        auto *form = view.window()->findChild<ProductionFormPage *>();
        if (!form || !form->candidateSelect())
            return false;
        form->noteField()->setText(QStringLiteral("Batch pagi"));
        // Makes the choice on the notifier directly, without opening the select. The candidate
        // list passed along has to contain an entry for the chosen id, here the one whose itemId
        // is "roti".
        form->notifier()->choose(
            QStringLiteral("roti"),
            {ProductionCandidate{.recipeId = QStringLiteral("r-roti"),
                                 .itemId = QStringLiteral("roti"),
                                 .productName = QStringLiteral("Roti Tawar")}});
        // The quantity is given twice: to the field, so that it is visible, and to the notifier,
        // which holds the form's state. This way the shot does not rely on a text set by code
        // being passed on like typed text.
        form->quantityField()->setText(QStringLiteral("2"));
        form->notifier()->setQuantityText(QStringLiteral("2"));
        break;
    }
    case Shot::Product:
        PushedPage::push(page,
                         new ProductProductionPage(session.container, QStringLiteral("p-kopi")));
        break;
    case Shot::Editor:
        PushedPage::push(page, new RecipeEditorPage(session.container, QStringLiteral("roti"),
                                                    QStringLiteral("Roti Tawar")));
        break;
    }
    // Covers the opening of a pushed page as well as the form's answer to the new quantity, so
    // both are in the picture.
    QTest::qWait(700);
    // The size is named by a width limit of 600: 390 gives "phone" and 1280 gives "desktop", so
    // the form is saved as production_phone_form.png and production_desktop_form.png.
    const QString kind = size.width() >= 600 ? "desktop" : "phone";
    return view.grab().save(QStringLiteral("%1/production_%2_%3.png").arg(folder, kind, name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const std::pair<Shot, const char *> shots[] = {{Shot::History, "history"},
                                                   {Shot::Form, "form"},
                                                   {Shot::Product, "product"},
                                                   {Shot::Editor, "editor"}};
    // The exit code is the number of failed pictures, from 0 to 8 for four shots at two sizes. A
    // failure does not stop the loop, so the remaining pictures are still made.
    int failed = 0;
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        for (const auto &[shot, name] : shots) {
            if (!render(shot, name, size, folder))
                ++failed;
        }
    }
    return failed;
}
