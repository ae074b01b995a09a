#pragma once

#include "application/sync/sync_status.h"
#include "ui/core/widgets/bd_icons.h"

#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>

class ProviderContainer;

// How the top bar shows the sync summary.
struct SyncIndicatorLook
{
    QRgb color = 0;
    BdIcon icon = BdIcon::CloudSync;
    QString label;
    int count = 0;
    QString tooltip;

    // The label, then a blank and the count when it is above 0.
    [[nodiscard]] QString text() const;
    // The count alone (above 0), for a bar short of room; empty otherwise.
    [[nodiscard]] QString shortText() const;

    bool operator==(const SyncIndicatorLook &) const = default;
};

inline constexpr QRgb syncRed = 0xFFD1436D;
inline constexpr QRgb syncAmber = 0xFFCC8E30;

// None when there is nothing to show.
[[nodiscard]] std::optional<SyncIndicatorLook>
syncIndicatorLook(const std::optional<SyncSummary> &summary);

// The sync chip at the start of the top bar: takes no space without a summary; a tap opens the
// sync status page over the current page.
class SyncStatusIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncStatusIndicator)

public:
    explicit SyncStatusIndicator(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<SyncIndicatorLook> &look() const { return m_look; }
    void activate();
    // Shows the count without its word: the top bar gives this way first when short of room.
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }
    // The text as drawn.
    [[nodiscard]] QString shownText() const;
    // The chip's width with its word.
    [[nodiscard]] int fullWidth() const;

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // What the chip shows changed, and with it the room it needs.
    void lookChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void render();

    [[nodiscard]] int widthFor(const QString &text) const;
    [[nodiscard]] int padding() const;

    ProviderContainer &m_container;
    std::optional<SyncIndicatorLook> m_look;
    bool m_compact = false;
};
