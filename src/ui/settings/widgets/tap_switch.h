#pragma once

#include "ui/core/widgets/bd_tappable.h"

#include <QWidget>

#include <functional>

// A switch inside a tappable row: a tap on it flips it and goes no further, so the row's own
// tap action does not run.
class TapSwitch final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapSwitch)

public:
    TapSwitch(bool on, std::function<void()> flip, QWidget *parent = nullptr);

    [[nodiscard]] bool isOn() const { return m_on; }
    // As a tap does.
    void flip();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_on;
    std::function<void()> m_flip;
};

// A row that reacts to taps as a whole, around whatever it holds.
class TapRow final : public BdTappable
{
public:
    explicit TapRow(QWidget *parent = nullptr)
        : BdTappable(parent)
    {}
};
