#pragma once

#include <QString>
#include <QWidget>

#include <exception>

class BdButton;
class OnboardingDots;
class OnboardingPager;
class ProviderContainer;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QStackedWidget;
struct AuthSessionState;

// The first-time user's carousel: five feature slides and a start page that leads to sign-in or
// to a demo account. Finishing it in either way marks it seen.
class OnboardingCarouselPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingCarouselPage)

public:
    static constexpr int columnMaxWidth = 560;
    static constexpr int pageCount = 6;
    static constexpr int startPage = 5;
    static constexpr int skipFadeMs = 200;

    explicit OnboardingCarouselPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] int currentIndex() const { return m_index; }
    [[nodiscard]] OnboardingPager *pager() const { return m_pager; }
    [[nodiscard]] OnboardingDots *dots() const { return m_dots; }
    [[nodiscard]] BdButton *skipButton() const { return m_skip; }
    [[nodiscard]] BdButton *backButton() const { return m_back; }
    [[nodiscard]] BdButton *nextButton() const { return m_next; }
    [[nodiscard]] BdButton *signInButton() const { return m_signIn; }
    [[nodiscard]] BdButton *demoButton() const { return m_demo; }
    // The skip button's opacity now (it fades out on the start page).
    [[nodiscard]] double skipOpacity() const;
    [[nodiscard]] QPropertyAnimation *skipFade() const { return m_skipFade; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QWidget *buildStartPage();
    void pageSettled(int index);
    void render();
    // Marks the carousel seen; false (with the reason shown) when that could not be stored.
    [[nodiscard]] bool markSeen();
    void finishToSignIn();
    void exploreDemo();
    void demoFinished();
    void sessionChanged(const AuthSessionState &state);

    ProviderContainer &m_container;
    QString m_language;
    QWidget *m_column = nullptr;
    OnboardingPager *m_pager = nullptr;
    OnboardingDots *m_dots = nullptr;
    QStackedWidget *m_controls = nullptr;
    BdButton *m_skip = nullptr;
    BdButton *m_back = nullptr;
    BdButton *m_next = nullptr;
    BdButton *m_signIn = nullptr;
    BdButton *m_demo = nullptr;
    QGraphicsOpacityEffect *m_skipOpacity = nullptr;
    QPropertyAnimation *m_skipFade = nullptr;
    std::exception_ptr m_shownError;
    int m_index = 0;
    bool m_busy = false;
};
