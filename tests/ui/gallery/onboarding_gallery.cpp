// Renders the first-run screens as the application shows them (language page, the six carousel
// pages) at phone and desktop size, and the navigation tour over the stand-in phone bar, to PNG
// files for review by eye.
// Usage: brindo_onboarding_gallery [output folder]   (run under xvfb-run)

#include "ui/app/brindo_app.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/onboarding/onboarding_carousel_page.h"
#include "application/settings/feature_flags.h"
#include "ui/onboarding/stand_in_bar.h"
#include "tour/tour_controller.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QLabel>

namespace {

using Gallery::settle;

// Returns the first descendant of type T that Qt's recursive search meets, or null when there is
// none, so callers test the result before using it.
template<typename T>
T *find(QWidget *root)
{
    return root->findChild<T *>();
}

// A fresh installation: the application opens on the language page and goes on to the carousel.
bool firstRun(const QString &folder, const QString &size, QSize window)
{
    // The preferences, the secure storage and the feature flags start empty and live in memory, so
    // nothing from an earlier run can move the application past its first page. The overrides come
    // before BrindoApp is built on the container.
    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<Preferences>>(
        sharedPrefsProvider, std::make_shared<MemoryPreferences>());
    container.overrideWithValue<std::shared_ptr<SecureStorage>>(
        secureStorageProvider, std::make_shared<MemorySecureStorage>());
    container.overrideWithValue(featureFlagStoreProvider, FeatureFlagStore());
    BrindoApp app(container);
    app.resize(window);
    app.show();
    settle(600);
    bool ok = Gallery::save(app, folder + QStringLiteral("/%1_language.png").arg(size));
    // The button is found by its visible label, so a change of that text makes the run return
    // false here. The loop does not stop at a match: if several buttons carry the label, the last
    // one in the list is clicked.
    BdButton *next = nullptr;
    for (BdButton *button : app.findChildren<BdButton *>())
        next = button->label() == QStringLiteral("Lanjut") ? button : next;
    if (!next)
        return false;
    next->click();
    settle(600);
    auto *carousel = find<OnboardingCarouselPage>(&app);
    if (!carousel)
        return false;
    // Each page is saved before the click that leaves it, and file names count from one: index 0
    // becomes carousel_1. The button is also clicked after the last picture; the loop then ends
    // and the carousel is not used again.
    for (int page = 0; page < OnboardingCarouselPage::pageCount; ++page) {
        ok &= Gallery::save(app,
                            folder + QStringLiteral("/%1_carousel_%2.png").arg(size).arg(page + 1));
        carousel->nextButton()->click();
        settle(500);
    }
    return ok;
}

// A signed-in user's first phone page with the stand-in bar: the tour's introduction and its
// third step.
bool tour(const QString &folder)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    DirectusUser user;
    user.id = QStringLiteral("u1");
    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
    // The session state is put in ready made, with a user that has only an id, so no sign-in runs
    // before the tour.
    container.overrideWithValue(authControllerProvider, std::make_shared<AuthSessionNotifier>(
                                                            AuthSessionState{user, true}));
    container.overrideWithValue(appModeProvider, AppMode::Lite);
    // Declared after the container, so it is destroyed first: the bar and the other child widgets
    // go while the container handed to the tour still exists.
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(390, 844);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(QStringLiteral("Beranda"), &window);
    heading->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(heading);
    // The stretch takes up the free height and keeps the bar at the lower edge, as on a phone.
    layout->addStretch(1);
    auto *bar = new StandInBar(standInDestinations(), &window);
    bar->animateScroll = true;
    layout->addWidget(bar);
    auto *runner = new MainNavigationTour(container, *bar, bar);
    window.show();
    // Nothing here starts the tour by a call: it has to be running by the end of this wait,
    // counted from the showing of the window. If runningTour() is still null then, the function
    // fails without saving a picture.
    settle(1500);
    TourController *kit = runner->runningTour();
    if (!kit)
        return false;
    bool ok = Gallery::save(window, folder + QStringLiteral("/phone_tour_1.png"));
    // Two calls go from the first step to the third, each followed by a wait so that the movement
    // has settled before the picture or the next call.
    kit->next();
    settle(900);
    kit->next();
    settle(900);
    ok &= Gallery::save(window, folder + QStringLiteral("/phone_tour_3.png"));
    // Five more calls ask for the eighth step when counted from the third, and that is saved as
    // the last one. The call after it should leave the bar without the tour. A change in the
    // number of steps needs a change of this count.
    for (int i = 0; i < 5; ++i) {
        kit->next();
        settle(700);
    }
    ok &= Gallery::save(window, folder + QStringLiteral("/phone_tour_last.png"));
    kit->next();
    settle(400);
    ok &= Gallery::save(window, folder + QStringLiteral("/phone_tour_done.png"));
    return ok;
}

} // namespace

// All three runs take place even if an earlier one fails, because &= does not skip its right side.
// Within firstRun, though, a page or button that is not found ends that size at once.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    bool ok = firstRun(folder, QStringLiteral("phone"), QSize(390, 844));
    ok &= firstRun(folder, QStringLiteral("desktop"), QSize(1280, 800));
    ok &= tour(folder);
    return ok ? 0 : 1;
}
