#pragma once

#include "ui/core/widgets/bd_glyphs.h"

#include <QList>
#include <QString>
#include <QWidget>

class OnboardingArt;

// One feature slide of the carousel.
struct OnboardingSlide
{
    QString asset;
    BdGlyphs::Glyph fallbackIcon = nullptr;
    QString title;
    QString text;
    // Empty: no badge.
    QString badge;
};

// The five slides, in order.
[[nodiscard]] const QList<OnboardingSlide> &onboardingSlides();

// A slide: its art in the room left, then title, text and badge, centred.
class OnboardingSlideView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingSlideView)

public:
    static constexpr int fallbackIconSize = 88;

    explicit OnboardingSlideView(const OnboardingSlide &slide, QWidget *parent = nullptr);

    [[nodiscard]] OnboardingArt *art() const { return m_art; }

private:
    OnboardingArt *m_art = nullptr;
};
