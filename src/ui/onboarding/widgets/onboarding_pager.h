#pragma once

#include <QList>
#include <QWidget>

class QVariantAnimation;

// Full-width pages side by side, one in view. The pages move by animation or by dragging with
// the mouse; when either settles on a page, pageSettled reports it.
class OnboardingPager final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingPager)

public:
    static constexpr int animationMs = 280;
    // A drag further than this share of the width, or a quick flick, turns the page.
    static constexpr double turnShare = 0.2;

    explicit OnboardingPager(QWidget *parent = nullptr);

    // The pager takes the pages.
    void addPage(QWidget *page);
    [[nodiscard]] QWidget *page(int index) const { return m_pages.value(index); }
    // Slides to the page (clamped to the pages there are).
    void animateTo(int index);
    [[nodiscard]] QVariantAnimation *animation() const { return m_animation; }

Q_SIGNALS:
    void pageSettled(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setOffset(double offset);
    void layoutPages();
    void settleOn(int index);

    QList<QWidget *> m_pages;
    QVariantAnimation *m_animation = nullptr;
    double m_offset = 0;
    int m_index = 0;
    int m_target = 0;
    bool m_dragging = false;
    double m_dragStartX = 0;
    double m_dragStartOffset = 0;
    qint64 m_dragStartMs = 0;
};
