/*
 * Shows a row of slides that ends in a start page, where the user signs in or tries a demo
 * account. The back and next buttons only ask the pager to move; pageSettled() then takes over the
 * new index and calls render(), which derives dots, buttons and handlers from m_index and m_busy.
 * Session changes arrive through sessionChanged(), which sets m_busy and reports errors. Both ways
 * out call markSeen() first and leave the page only if it succeeded.
 */
#include "ui/onboarding/onboarding_carousel_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "application/core/session/auth_controller.h"
#include "application/core/session/demo_start_exception.h"
#include "application/core/session/session_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/l10n/app_text.h"
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_logo.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/auth/demo_package_dialog.h"
#include "application/onboarding/onboarding_controller.h"
#include "ui/onboarding/widgets/onboarding_art.h"
#include "ui/onboarding/widgets/onboarding_dots.h"
#include "ui/onboarding/widgets/onboarding_pager.h"
#include "ui/onboarding/widgets/onboarding_slide_view.h"
#include "application/common/locale_controller.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString demoFailureFallback =
    QStringLiteral("Gagal memulai mode demo. Periksa koneksi lalu coba lagi.");

// Wrapping is on by default, so that long texts grow downwards in a narrow column and do not force
// it wider.
QLabel *text(const QString &value, AppTextRole role, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role);
    return label;
}

} // namespace

OnboardingCarouselPage::OnboardingCarouselPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    // Read once, so the dialog and the error notices use the language that was set when the page
    // was built, or "id" if none was.
    m_language = container.read(localeControllerProvider)->state().value_or(QStringLiteral("id"));

    m_column = new QWidget(this);
    m_column->setMaximumWidth(columnMaxWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 8, 8);
    bar->setSpacing(8);
    bar->addWidget(new BdLogo(28, m_column));
    auto *name = text(QStringLiteral("Brindo"), AppTextRole::TitleMedium, m_column);
    name->setWordWrap(false);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    bar->addWidget(name);
    bar->addStretch(1);
    m_skip = new BdButton(QStringLiteral("Lewati"), BdButtonVariant::Text, m_column);
    m_skip->setExpand(false);
    // The button is faded and not hidden, so it keeps its room in the bar. A transparent widget
    // still takes clicks, which is why render() also removes its handler on the start page.
    m_skipOpacity = new QGraphicsOpacityEffect(m_skip);
    m_skipOpacity->setOpacity(1.0);
    m_skip->setGraphicsEffect(m_skipOpacity);
    m_skipFade = new QPropertyAnimation(m_skipOpacity, "opacity", this);
    m_skipFade->setDuration(skipFadeMs);
    bar->addWidget(m_skip);

    m_pager = new OnboardingPager(m_column);
    // The start page comes after all the slides. startPage and pageCount have to agree with this
    // order, because render() and the dots go by them.
    for (const OnboardingSlide &slide : onboardingSlides())
        m_pager->addPage(new OnboardingSlideView(slide));
    m_pager->addPage(buildStartPage());
    connect(m_pager, &OnboardingPager::pageSettled, this,
            [this](int index) { pageSettled(index); });

    m_dots = new OnboardingDots(pageCount, m_column);

    m_back = new BdButton(QStringLiteral("Kembali"), BdButtonVariant::Secondary);
    // m_index is read at the press and changes only when a page settles. Two quick presses on
    // "Lanjut" from page 0 therefore both ask for page 1.
    m_back->setOnPressed([this] { m_pager->animateTo(m_index - 1); });
    m_next = new BdButton(QStringLiteral("Lanjut"), BdButtonVariant::Primary);
    m_next->setOnPressed([this] { m_pager->animateTo(m_index + 1); });
    auto *slideControls = new QWidget;
    auto *row = new QHBoxLayout(slideControls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_back, 1);
    row->addWidget(m_next, 1);

    m_signIn = new BdButton(QStringLiteral("Masuk / Daftar"), BdButtonVariant::Primary);
    m_demo = new BdButton(QStringLiteral("Explore Akun Demo"), BdButtonVariant::Secondary);
    m_demo->setIcon(BdGlyphs::icon(BdGlyphs::flask));
    auto *startControls = new QWidget;
    auto *stack = new QVBoxLayout(startControls);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(m_signIn);
    stack->addWidget(m_demo);

    // render() picks by position: 0 is the pair for the slides, 1 the pair for the start page. The
    // stack takes the size of its largest child, so the pager above does not change height when
    // the pair changes.
    m_controls = new QStackedWidget(m_column);
    m_controls->addWidget(slideControls);
    m_controls->addWidget(startControls);

    auto *controls = new QVBoxLayout;
    controls->setContentsMargins(24, 0, 24, 24);
    controls->addWidget(m_controls);

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(bar);
    column->addWidget(m_pager, 1);
    column->addSpacing(16);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addLayout(controls);

    auto *centred = new QHBoxLayout(this);
    centred->setContentsMargins(0, 0, 0, 0);
    // The column takes all the width up to its maximum; the stretches share what is left.
    centred->addStretch(0);
    centred->addWidget(m_column, 1);
    centred->addStretch(0);

    // Registered after all the widgets exist, because sessionChanged() calls render(), which uses
    // them.
    m_container.listen<std::shared_ptr<AuthSessionNotifier>>(
        authControllerProvider, this,
        [this](const std::shared_ptr<AuthSessionNotifier> &session) {
            sessionChanged(session->state());
        },
        true);
    // The skip, sign-in and demo buttons get their handlers only in render(), so it must run once
    // before the page is used.
    render();
}

// Returns a scroll area without a parent; the constructor hands it to the pager. The scrolling
// keeps art and hint reachable on low windows.
QWidget *OnboardingCarouselPage::buildStartPage()
{
    auto *content = new QWidget;
    auto *art = new OnboardingArt(QStringLiteral(":/assets/images/onboarding/onboarding_mulai.png"),
                                  BdGlyphs::premiumBadge, 72, false, 0, content);
    art->setFixedHeight(120);

    auto *hint = new QFrame(content);
    hint->setObjectName(QStringLiteral("onboarding_hint"));
    const AppColorScheme &colors = AppTheme::current().colors;
    // The rule names the frame's id because QLabel is itself a QFrame: a plain QFrame rule would
    // draw a box around each label inside too. HexArgb keeps the alpha in the colour text, which
    // the default name() would drop.
    hint->setStyleSheet(QStringLiteral("QFrame#onboarding_hint { background: %1; border: 1px "
                                       "solid %2; border-radius: 12px; }")
                            .arg(withOpacity(colors.primary, 0.08).name(QColor::HexArgb),
                                 withOpacity(colors.primary, 0.25).name(QColor::HexArgb)));
    auto *flask = new BdIconLabel(hint);
    flask->setIcon(BdGlyphs::icon(BdGlyphs::flask));
    flask->setTone(AppTextTone::Primary);
    flask->setIconSize(24);
    auto *heading = text(QStringLiteral("Masih ragu?"), AppTextRole::TitleSmall, hint);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *body = text(QStringLiteral("Explore dulu dengan Akun Demo — memakai data contoh lewat "
                                     "akun demo bersama, jadi kamu bisa mencoba semua fitur tanpa "
                                     "mendaftar atau membayar."),
                      AppTextRole::BodySmall, hint);
    AppTheme::setTextTone(body, AppTextTone::Muted);
    auto *words = new QVBoxLayout;
    words->setSpacing(4);
    words->addWidget(heading);
    words->addWidget(body);
    auto *hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(16, 14, 16, 14);
    hintRow->setSpacing(12);
    hintRow->addWidget(flask, 0, Qt::AlignTop);
    hintRow->addLayout(words, 1);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 8);
    column->setSpacing(24);
    // Together with the stretch below, this centres art and hint while there is height to spare.
    column->addStretch(1);
    column->addWidget(art);
    column->addWidget(hint);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("onboarding_start_page"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

double OnboardingCarouselPage::skipOpacity() const
{
    return m_skipOpacity->opacity();
}

void OnboardingCarouselPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Wider windows get air above and below the column.
    const int margin = BreakpointX::isTablet(size()) ? 24 : 0;
    layout()->setContentsMargins(0, margin, 0, margin);
}

void OnboardingCarouselPage::pageSettled(int index)
{
    // The old index is needed before it is overwritten: the skip button fades only when the move
    // enters or leaves the start page, not between slides.
    const bool wasStart = m_index == startPage;
    m_index = index;
    if (wasStart != (index == startPage)) {
        m_skipFade->stop();
        // Starts from the opacity reached so far. If the user turns back when the fade-out is at
        // 0.4, it runs from 0.4 to 1.0 without a jump.
        m_skipFade->setStartValue(m_skipOpacity->opacity());
        m_skipFade->setEndValue(index == startPage ? 0.0 : 1.0);
        m_skipFade->start();
    }
    render();
}

// Sets every control from m_index and m_busy alone, so it can be called again after any change of
// either.
void OnboardingCarouselPage::render()
{
    const bool onStart = m_index == startPage;
    m_dots->setCurrent(m_index);
    m_controls->setCurrentIndex(onStart ? 1 : 0);
    // The first slide has nothing before it; with the back button hidden, "Lanjut" takes the whole
    // row.
    m_back->setVisible(m_index > 0 && !onStart);
    m_skip->setOnPressed(onStart ? BdButton::Handler()
                                 : BdButton::Handler([this] { finishToSignIn(); }));
    // Sign-in and demo both lose their handlers while the session is loading, so the user cannot
    // leave for LoginPage in the middle of a demo start.
    m_signIn->setOnPressed(m_busy ? BdButton::Handler()
                                  : BdButton::Handler([this] { finishToSignIn(); }));
    m_demo->setOnPressed(m_busy ? BdButton::Handler()
                                : BdButton::Handler([this] { exploreDemo(); }));
    m_demo->setLoading(m_busy);
}

// Returns false after showing the notice, and callers must then stay on the page. Only
// AppException is handled; others pass through.
bool OnboardingCarouselPage::markSeen()
{
    try {
        m_container.read(onboardingControllerProvider)->markSeen();
        return true;
    } catch (const AppException &error) {
        BdSnackbar::error(this, error.userText());
        return false;
    }
}

// Serves both the skip button on the slides and the sign-in button on the start page.
void OnboardingCarouselPage::finishToSignIn()
{
    if (!markSeen())
        return;
    m_container.read(routerProvider)->goNamed(QStringLiteral("LoginPage"));
}

void OnboardingCarouselPage::exploreDemo()
{
    // Guards against a call while a session is already loading, besides the handler that render()
    // removes.
    if (m_busy)
        return;
    auto *dialog = new DemoPackageDialog(this, m_language);
    QPointer<OnboardingCarouselPage> self(this);
    // open() returns at once, so the choice arrives here. The signal also comes when the dialog is
    // dismissed, hence the test of the result; an accepted dialog without a choice starts nothing
    // either.
    connect(dialog, &QDialog::finished, this, [self, dialog](int result) {
        if (!self || result != QDialog::Accepted || !dialog->chosen())
            return;
        const std::shared_ptr<AuthController> controller = authController(self->m_container);
        if (!controller)
            return;
        // The demo's start never fails: a failed start is the session's error state.
        OnboardingCarouselPage *page = self.data();
        bdRunUseCase(page, controller->loginDemo(*dialog->chosen()),
                     BdOutcome<void>{.done = [page] { page->demoFinished(); }});
    });
    dialog->open();
}

// The user in the session state tells whether the start worked, since the end of the use case
// alone does not.
void OnboardingCarouselPage::demoFinished()
{
    // A failed start leaves the user here with the notice; the flag stays unset.
    if (!m_container.read(authControllerProvider)->state().user)
        return;
    // If the flag cannot be saved, the user stays here with the notice although the demo session
    // has begun.
    if (!markSeen())
        return;
    m_container.read(routerProvider)->goNamed(QStringLiteral("HomePage"));
}

void OnboardingCarouselPage::sessionChanged(const AuthSessionState &state)
{
    // Comes before the error handling, so that the buttons work again after a failed start even
    // when its notice is not repeated.
    m_busy = state.loading;
    render();
    // A state without an error clears m_shownError, so that a later failure is reported afresh. A
    // state that is loading but still carries an error keeps it, and waits for the outcome.
    if (!state.error || state.loading) {
        if (!state.error)
            m_shownError = nullptr;
        return;
    }
    // The session may send its state again with the same error, which must not bring up a second
    // notice.
    if (state.error == m_shownError)
        return;
    m_shownError = state.error;
    const std::optional<QString> message = demoFailureMessage(state.error);
    // A known failure text is translated with appText(); when there is none, the general sentence
    // is shown as it stands.
    BdSnackbar::error(this, message ? appText(m_language, *message) : demoFailureFallback);
}
