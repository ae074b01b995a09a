#pragma once

#include "ui/core/widgets/bd_tappable.h"

#include <QColor>
#include <QMargins>

#include <optional>

class QVBoxLayout;

// A surface with a 1-px outline and corners of 4 around one child. With an onTap handler the
// whole card reacts to taps (hover and press shade clipped to its shape) and calls it.
class BdCard final : public BdTappable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdCard)

public:
    static constexpr int defaultPadding = 16;

    explicit BdCard(QWidget *parent = nullptr);

    // The card takes ownership; a previous child is deleted.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return m_child; }
    void setPadding(const QMargins &padding);
    void setPadding(int all) { setPadding(QMargins(all, all, all, all)); }

    // The card's surface, outline and tap shade over the whole of `widget`, for surfaces that
    // lay out their own content.
    static void paintSurface(QWidget *widget, const std::optional<QColor> &shade);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_child = nullptr;
};
