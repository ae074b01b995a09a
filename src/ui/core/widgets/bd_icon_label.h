#pragma once

#include "ui/core/theme/app_theme.h"

#include <QIcon>
#include <QWidget>

// A monochrome icon drawn in a colour of the current theme, so it follows light and dark.
class BdIconLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdIconLabel)

public:
    explicit BdIconLabel(QWidget *parent = nullptr);

    void setIcon(const QIcon &icon);
    [[nodiscard]] QIcon icon() const { return m_icon; }
    void setTone(AppTextTone tone);
    // Side of the square icon; the kit's icon size (20) unless set.
    void setIconSize(int side);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    AppTextTone m_tone = AppTextTone::Muted;
    int m_side = AppTheme::iconSize;
};
