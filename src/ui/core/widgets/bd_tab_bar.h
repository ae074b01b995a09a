#pragma once

#include <QTabBar>

// The kit's tab bar: frameless tabs on the surface colour, labels in the label-large style,
// muted, the chosen one in the primary colour over a primary line. Labels are never cut: Fill
// shares the width among the tabs, Start lines them up from the start edge and scrolls when
// they do not fit.
class BdTabBar final : public QTabBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTabBar)

public:
    enum class Fit { Fill, Start };

    static constexpr int barHeight = 48;
    static constexpr int indicatorHeight = 3;
    static constexpr int labelPadding = 16;

    explicit BdTabBar(Fit fit = Fit::Fill, QWidget *parent = nullptr);

    [[nodiscard]] Fit fit() const { return m_fit; }
    [[nodiscard]] QFont labelFont(bool chosen) const;

protected:
    [[nodiscard]] QSize tabSizeHint(int index) const override;
    [[nodiscard]] QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    Fit m_fit;
};
