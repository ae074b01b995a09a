#pragma once

#include "ui/core/widgets/bd_glyphs.h"

#include <QRgb>
#include <QWidget>

#include <optional>

class QLabel;

// One line of the sync status card: an 18-px icon, the label taking the free width and the
// value in semi-bold, icon and value in the given colour (muted when none is given).
class SyncStatusRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncStatusRow)

public:
    static constexpr int iconSide = 18;

    SyncStatusRow(const QString &label, QWidget *parent = nullptr);

    void set(BdGlyphs::Glyph icon, const QString &value, std::optional<QRgb> color);

    [[nodiscard]] QString label() const;
    [[nodiscard]] QString value() const;
    [[nodiscard]] std::optional<QRgb> color() const { return m_color; }
    [[nodiscard]] BdGlyphs::Glyph icon() const { return m_icon; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintIcon();

    QLabel *m_iconLabel = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
    BdGlyphs::Glyph m_icon = nullptr;
    std::optional<QRgb> m_color;
};
