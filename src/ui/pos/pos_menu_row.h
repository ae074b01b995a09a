#pragma once

#include "ui/core/widgets/bd_icons.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QMenu;

// What one row of the till's menus shows.
struct PosMenuRowLook
{
    BdIcon icon;
    QString text;
    bool enabled = true;
    // Icon and text; the theme's on-surface colour when unset.
    std::optional<QColor> color{};
    // A switch at the row's end (the stock filter's), which takes no touches of its own.
    std::optional<bool> switchOn{};
};

// One 48-high row of the till's menus: a 20-px icon, a 12-px gap, the text and, when asked,
// its switch.
class PosMenuRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosMenuRow)

public:
    static constexpr int rowHeight = 48;

    PosMenuRow(PosMenuRowLook look, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PosMenuRowLook m_look;
    std::function<void()> m_onTap;
    bool m_hovered = false;
};

// Adds a row to `menu`; a tap on it closes the menu, then runs `onTap`.
QAction *addPosMenuRow(QMenu *menu, const PosMenuRowLook &look, std::function<void()> onTap);
