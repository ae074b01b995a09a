// Starts the application the way its main program does (device preferences, database file and
// key store in a fresh home folder) and walks a new user's first run at phone and desktop size:
// language page, carousel, sign-in page and, given an account, the first signed-in pages.
// Usage: brindo_first_run_gallery <output folder>   (run under xvfb-run; the cloud address comes
// from BRINDO_CLOUD_URL as for the application, the account to sign in with from
// BRINDO_GALLERY_EMAIL and BRINDO_GALLERY_PASSWORD)

#include "ui/app/brindo_app.h"
#include "ui/app/brindo_bootstrap.h"
#include "ui/core/navigation/router/app_router.h"
#include "foundation/utils/app_info.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/auth/login_page.h"
#include "ui/onboarding/intro_language_page.h"
#include "ui/onboarding/onboarding_carousel_page.h"

#include <QApplication>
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
                for (const char *route : {"/pOSPage", "/productPage", "/settingsPage"}) {
                    container->read(routerProvider)->go(QString::fromLatin1(route));
                    QTest::qWait(1500);
                    ok &= save(&root,
                               shot.arg(QStringLiteral("5") + QString::fromLatin1(route).mid(1)));
                }
            }
        }
        root.hide();
    }
    QThreadPool::globalInstance()->waitForDone();
    return ok;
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
