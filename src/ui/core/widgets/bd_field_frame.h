#pragma once

#include <QPointer>
#include <QRgb>
#include <QWidget>

struct BdFieldBorder
{
    QRgb color = 0;
    double width = 1.0;

    bool operator==(const BdFieldBorder &) const = default;
};

// The rounded box of a field: outline border, 1.6 px primary while its editor has focus, error
// border while in error. Drawn here rather than by the style sheet, which knows whole pixels only.
class BdFieldFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdFieldFrame)

public:
    explicit BdFieldFrame(QWidget *parent = nullptr);

    // Filled with the theme's input fill (the default) or left transparent.
    void setFilled(bool filled);
    void setError(bool error);
    [[nodiscard]] bool hasError() const { return m_error; }
    // The widget whose keyboard focus the frame shows.
    void setFocusWatch(QWidget *widget);
    [[nodiscard]] BdFieldBorder border() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_focusWatch;
    bool m_filled = true;
    bool m_error = false;
    bool m_focused = false;
};
