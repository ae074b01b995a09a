#pragma once

#include <QWidget>

class QVariantAnimation;

// The kit's loading mark: four brand-coloured squares in a 2 x 2 grid whose brightest square
// travels clockwise, one turn every 1100 ms.
class BdLoading final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdLoading)

public:
    static constexpr int defaultSize = 14;
    static constexpr int defaultGap = 6;
    static constexpr int periodMs = 1100;

    explicit BdLoading(QWidget *parent = nullptr);
    BdLoading(int size, int gap, QWidget *parent = nullptr);

    [[nodiscard]] int gap() const { return m_gap; }
    [[nodiscard]] bool isAnimating() const;

    // Opacity of square 0 (top left), 1 (top right), 2 (bottom left) or 3 (bottom right) at
    // animation value t (0..1): from 0.25 up to 1.
    [[nodiscard]] static double squareOpacity(int square, double t);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    int m_gap;
    QVariantAnimation *m_animation = nullptr;
};
