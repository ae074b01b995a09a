#pragma once

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_tappable.h"

#include <QIcon>

class BdElidedLabel;
class BdIconLabel;
class QHBoxLayout;
class QLabel;

// One row of a plain list: an optional leading icon, a one-line title (ending in "…" when longer
// than its room), an optional subtitle under it and an optional trailing widget. Tappable once it
// has an onTap handler.
class BdListTile final : public BdTappable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdListTile)

public:
    BdListTile(const QIcon &leading, const QString &title, QWidget *parent = nullptr);

    // Hidden while empty.
    void setSubtitle(const QString &subtitle);
    // Takes the widget over; it sits at the end of the row, as wide as it asks.
    void setTrailing(QWidget *trailing);
    // 40 px rows instead of 56.
    void setDense(bool dense);
    // The leading icon's colour; muted by default.
    void setLeadingTone(AppTextTone tone);

    [[nodiscard]] BdElidedLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }
    [[nodiscard]] QString subtitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row = nullptr;
    BdIconLabel *m_icon = nullptr;
    BdElidedLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

// A one-pixel line between list rows.
[[nodiscard]] QWidget *bdListDivider(QWidget *parent = nullptr);
