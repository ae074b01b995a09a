#pragma once

#include "tour/core/enums.h"
#include "tour/core/tour_step.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QVariantAnimation;

// The text of a text style: "Step 3 of 8" or "3 / 8"; empty for the dots and for none.
[[nodiscard]] QString tourProgressText(ProgressIndicatorStyle style, int index, int total);

// Where the tour is: a row of dots (the current one wider, those reached in the active colour)
// or a text; size and colour changes of the dots animate.
class TourProgressIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TourProgressIndicator)

public:
    static constexpr int dotSize = 8;
    static constexpr int spacing = 4;
    static constexpr int animationMs = 200;

    TourProgressIndicator(int currentIndex, int total, ProgressIndicatorStyle style,
                          QColor activeColor, QColor inactiveColor, TourTextStyle textStyle,
                          QWidget *parent = nullptr);

    void setCurrentIndex(int index);
    [[nodiscard]] int currentIndex() const { return m_index; }
    [[nodiscard]] QString text() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] double dotWidth(int dot, int current) const;
    [[nodiscard]] QColor dotColor(int dot, int current) const;

    int m_index;
    int m_previous;
    int m_total;
    ProgressIndicatorStyle m_style;
    QColor m_active;
    QColor m_inactive;
    TourTextStyle m_textStyle;
    QVariantAnimation *m_animation = nullptr;
};
