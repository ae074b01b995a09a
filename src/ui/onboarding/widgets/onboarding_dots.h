#pragma once

#include <QWidget>

class QVariantAnimation;

// One dot per page; the current one is wider and in the accent colour, and width and colour
// change with an ease-out over 240 ms.
class OnboardingDots final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingDots)

public:
    static constexpr int dotWidth = 8;
    static constexpr int currentWidth = 22;
    static constexpr int spacing = 8;
    static constexpr int animationMs = 240;

    explicit OnboardingDots(int count, QWidget *parent = nullptr);

    void setCurrent(int index);
    [[nodiscard]] int current() const { return m_current; }
    // The drawn width of a dot at this moment of the animation.
    [[nodiscard]] double widthOf(int dot) const;
    [[nodiscard]] QVariantAnimation *animation() const { return m_animation; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] double progress() const;

    int m_count;
    int m_current = 0;
    int m_previous = 0;
    QVariantAnimation *m_animation = nullptr;
};
