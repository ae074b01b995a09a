#pragma once

#include <QWidget>

class QVariantAnimation;

// Whether the platform asks for reduced motion. Qt 6.4 reads no such setting, so the
// application sets it (false until then); pulsing placeholders then stand still.
namespace BdMotion {

[[nodiscard]] bool isReduced();
void setReduced(bool reduced);

} // namespace BdMotion

// A pulsing placeholder box standing in for content that is loading.
class BdSkeleton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdSkeleton)

public:
    static constexpr int unbounded = -1;
    static constexpr double dimOpacity = 0.42;
    static constexpr double brightOpacity = 0.9;
    static constexpr double stillOpacity = 0.72;
    static constexpr int halfPeriodMs = 900;

    // A width of `unbounded` takes the width offered.
    BdSkeleton(int width, int height, QWidget *parent = nullptr);

    [[nodiscard]] double opacity() const;
    [[nodiscard]] bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_pulse = nullptr;
};
