#pragma once

#include <QWidget>

#include <functional>

class BdMark;
class QLabel;

// A row with a title, an optional muted subtitle and a switch showing value(). A tap anywhere on
// the row reports the negation of value(); without a handler the row ignores taps and the switch
// shows disabled.
class BdSwitchTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdSwitchTile)

public:
    using Handler = std::function<void(bool)>;

    explicit BdSwitchTile(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setValue(bool value);
    [[nodiscard]] bool value() const { return m_value; }
    void setOnChanged(Handler onChanged);
    [[nodiscard]] BdMark *switchMark() const { return m_switch; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tap();

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    BdMark *m_switch = nullptr;
    Handler m_onChanged;
    bool m_value = false;
    bool m_pressed = false;
};
