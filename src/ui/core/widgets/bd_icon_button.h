#pragma once

#include "ui/core/theme/app_theme.h"

#include <QAbstractButton>

// A small square button holding one icon: a field's eye, a bar's chat logo. A monochrome icon is
// drawn in a colour of the current theme (on-surface unless a tone is set), so it shows in the
// dark form too; a coloured logo keeps its own colours. Hover and press shade it, and keyboard
// focus rings it.
class BdIconButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdIconButton)

public:
    explicit BdIconButton(const QIcon &icon, QWidget *parent = nullptr);

    void setTone(AppTextTone tone);
    // False for an icon that keeps its own colours.
    void setTinted(bool tinted);
    // Side of the icon; the kit's icon size (20) unless set.
    void setIconSide(int side);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    AppTextTone m_tone = AppTextTone::Default;
    bool m_tinted = true;
};
