#pragma once

#include <QMargins>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// A surface with a 1-px outline and corners of 4 around one child. With an onTap handler the
// whole card reacts to taps (hover and press shade clipped to its shape) and calls it.
class BdCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdCard)

public:
    using Handler = std::function<void()>;

    static constexpr int defaultPadding = 16;

    explicit BdCard(QWidget *parent = nullptr);

    // The card takes ownership; a previous child is deleted.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return m_child; }
    void setPadding(const QMargins &padding);
    void setPadding(int all) { setPadding(QMargins(all, all, all, all)); }
    void setOnTap(Handler onTap);
    [[nodiscard]] bool isTappable() const { return bool(m_onTap); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_child = nullptr;
    Handler m_onTap;
    bool m_pressed = false;
    bool m_hovered = false;
};
