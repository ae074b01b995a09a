#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

// An action of a page's top bar: a 1-px divider, then the icon and a one-line label (at most
// 160 px, cut with an ellipsis). A count above 0 shows as a badge on the icon; while busy a
// spinner replaces the icon and badge and the action is disabled, as it is without a handler.
class BdTopBarAction final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTopBarAction)

public:
    using Handler = std::function<void()>;

    static constexpr int maxLabelWidth = 160;

    BdTopBarAction(const QIcon &icon, const QString &label, QWidget *parent = nullptr);

    void setOnPressed(Handler onPressed);
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }
    // Icon and label; the theme's on-surface colour when unset.
    void setColor(const QColor &color);
    void setBadgeCount(int count);
    [[nodiscard]] bool showsBadge() const { return showsBadge(m_badgeCount, m_busy); }
    [[nodiscard]] static bool showsBadge(int count, bool busy);
    [[nodiscard]] QString shownLabel() const;

    [[nodiscard]] QSize sizeHint() const override;
    // The icon alone: a short bar cuts the label before the page title.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateEnabled();
    [[nodiscard]] QFont labelFont() const;

    QIcon m_icon;
    QString m_label;
    Handler m_onPressed;
    std::optional<QColor> m_color;
    QVariantAnimation *m_spin = nullptr;
    int m_badgeCount = 0;
    bool m_busy = false;
    bool m_pressed = false;
    bool m_hovered = false;
};
