// Starts the application the way its main program does (device preferences, database file and
// key store in a fresh home folder) and walks a new user's first run at phone and desktop size:
// language page, carousel, sign-in page and, given an account, the first signed-in pages.
// Usage: brindo_first_run_gallery <output folder>   (run under xvfb-run; the cloud address comes
// from BRINDO_CLOUD_URL as for the application, the account to sign in with from
// BRINDO_GALLERY_EMAIL and BRINDO_GALLERY_PASSWORD; with BRINDO_GALLERY_WALK set it visits every
// page the account may open and prints each text it finds cut, in lines starting "CUT")

#include "ui/app/brindo_app.h"
#include "ui/app/brindo_bootstrap.h"
#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_routes.h"
#include "foundation/utils/app_info.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/auth/login_page.h"
#include "ui/onboarding/intro_language_page.h"
#include "ui/onboarding/onboarding_carousel_page.h"
#include "support/cut_texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

bool save(QWidget *widget, const QString &path)
{
    const bool ok = widget->grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

void reportCutTexts(const QWidget *root, const QString &size, const QString &route);

template<typename T>
T *waitFor(QWidget *root, int ms = 15000)
{
    T *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            found = root->findChild<T *>();
            return found && found->isVisible();
        },
        ms);
    return found;
}

bool walk(const QString &folder, const QString &size, QSize window, const QString &email,
          const QString &password)
{
    // A fresh home: no preferences, no database, no keys.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath(QStringLiteral("cache")).toUtf8());
    const QString shot = folder + QStringLiteral("/first_run_%1_%2.png").arg(size);

    bool ok = true;
    {
        BrindoBootstrap root;
        root.resize(window);
        root.show();
        auto *language = waitFor<IntroLanguagePage>(&root);
        if (!language)
            return save(&root, shot.arg(QStringLiteral("stuck_language"))) && false;
        QTest::qWait(400);
        ok &= save(&root, shot.arg(QStringLiteral("1_language")));
        language->continueButton()->click();

        auto *carousel = waitFor<OnboardingCarouselPage>(&root);
        if (!carousel)
            return save(&root, shot.arg(QStringLiteral("stuck_carousel"))) && false;
        for (int page = 0; page < OnboardingCarouselPage::pageCount; ++page) {
            QTest::qWait(500);
            if (page == 0 || page == OnboardingCarouselPage::pageCount - 1)
                ok &= save(&root, shot.arg(QStringLiteral("2_carousel_%1").arg(page + 1)));
            if (page < OnboardingCarouselPage::pageCount - 1)
                carousel->nextButton()->click();
        }
        carousel->signInButton()->click();

        auto *login = waitFor<LoginPage>(&root);
        if (!login)
            return save(&root, shot.arg(QStringLiteral("stuck_login"))) && false;
        QTest::qWait(400);
        ok &= save(&root, shot.arg(QStringLiteral("3_login")));

        if (!email.isEmpty()) {
            login->emailField()->setText(email);
            login->passwordField()->setText(password);
            login->signInButton()->click();
            ProviderContainer *container = root.container();
            const bool home = QTest::qWaitFor(
                [container] {
                    return container->read(routerProvider)->location()
                           == QLatin1String("/homePage");
                },
                30000);
            QTest::qWait(2500);
            ok &= save(&root,
                       shot.arg(home ? QStringLiteral("4_home") : QStringLiteral("stuck_sign_in")));
            ok &= home;
            if (home) {
                // A lite shop is offered its backups after the sign-in: shown, then put away.
                QDialog *offer = nullptr;
                (void)QTest::qWaitFor(
                    [&offer] {
                        for (QWidget *top : QApplication::topLevelWidgets()) {
                            if (auto *dialog = qobject_cast<QDialog *>(top);
                                dialog && dialog->isVisible())
                                offer = dialog;
                        }
                        return offer != nullptr;
                    },
                    5000);
                if (offer) {
                    QTest::qWait(400);
                    const QPixmap screen =
                        root.screen()->grabWindow(0, 0, 0, window.width(), window.height());
                    ok &= screen.save(shot.arg(QStringLiteral("4_offer")));
                    reportCutTexts(offer, size, QStringLiteral("offer"));
                    offer->reject();
                    QTest::qWait(400);
                }
                // A phone's first visit starts the tour of the bottom bar: shown, then skipped,
                // so that it covers none of the pages after.
                QAbstractButton *skip = nullptr;
                (void)QTest::qWaitFor(
                    [&] {
                        for (QAbstractButton *button : root.findChildren<QAbstractButton *>()) {
                            if (button->isVisible() && button->text() == QStringLiteral("Lewati"))
                                skip = button;
                        }
                        return skip != nullptr;
                    },
                    3000);
                if (skip) {
                    ok &= save(&root, shot.arg(QStringLiteral("4_tour")));
                    skip->click();
                    QTest::qWait(400);
                }
                reportCutTexts(&root, size, QStringLiteral("/homePage"));
                QStringList routes{QStringLiteral("/pOSPage"), QStringLiteral("/productPage"),
                                   QStringLiteral("/settingsPage")};
                // With BRINDO_GALLERY_WALK set: every page of the shell this user may open.
                if (qEnvironmentVariableIsSet("BRINDO_GALLERY_WALK")) {
                    routes.clear();
                    for (const AppRoute &route : AppRoutes::all()) {
                        if (route.inShell && route.path != QLatin1String(AppRoutes::Home))
                            routes << route.path;
                    }
                }
                AppRouter &router = *container->read(routerProvider);
                for (const QString &route : std::as_const(routes)) {
                    router.go(route);
                    QTest::qWait(1500);
                    // A route this user may not open leads elsewhere: nothing to show of it.
                    if (router.location() != route)
                        continue;
                    ok &= save(&root, shot.arg(QStringLiteral("5") + route.mid(1)));
                    reportCutTexts(&root, size, route);
                }
            }
        }
        root.hide();
    }
    QThreadPool::globalInstance()->waitForDone();
    return ok;
}

// Says which texts of the shown page are cut (see CutTexts::find).
void reportCutTexts(const QWidget *root, const QString &size, const QString &route)
{
    for (const QString &line : CutTexts::find(root))
        qInfo("CUT %s %s %s", qPrintable(size), qPrintable(route), qPrintable(line));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(AppInfo::name());
    QApplication::setApplicationName(AppInfo::name());
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QString email = qEnvironmentVariable("BRINDO_GALLERY_EMAIL");
    const QString password = qEnvironmentVariable("BRINDO_GALLERY_PASSWORD");
    QDir().mkpath(folder);
    bool ok = walk(folder, QStringLiteral("phone"), QSize(390, 844), email, password);
    ok &= walk(folder, QStringLiteral("desktop"), QSize(1280, 800), email, password);
    return ok ? 0 : 1;
}
