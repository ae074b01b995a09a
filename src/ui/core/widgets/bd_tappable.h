#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

// A surface that reacts to taps once it has an onTap handler: a tap calls the handler, and
// hover and press shade the surface (tapShade). Without a handler it stays inert.
class BdTappable : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTappable)

public:
    using Handler = std::function<void()>;

    void setOnTap(Handler onTap);
    [[nodiscard]] bool isTappable() const { return bool(m_onTap); }

protected:
    explicit BdTappable(QWidget *parent = nullptr);

    // What to paint over the surface for its state; none when idle or without a handler.
    [[nodiscard]] std::optional<QColor> tapShade() const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Handler m_onTap;
    bool m_pressed = false;
    bool m_hovered = false;
};
