#pragma once

#include "ui/core/navigation/nav_menu.h"
#include "ui/core/navigation/shell_services.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ProviderContainer;
class QPropertyAnimation;
class QScrollArea;

// Cell width of the phone bar: a 4.5th of the bar, kept between 72 and 88.
[[nodiscard]] double mobileNavigationItemWidth(double barWidth);
// The scroll offset that centres cell i, kept between 0 and the largest offset.
[[nodiscard]] double mobileNavigationCenteredOffset(int index, double cellWidth, double maxOffset,
                                                    double visibleWidth);
// Extra space below the bar in reverse portrait (rotation code 4): the top inset less the
// bottom padding, at least 0. The desktop reports neither, so it is 0 here.
[[nodiscard]] double reversePortraitNavigationInset(int rotation, double topInset,
                                                    double bottomPadding);

// The phone bar of the phone destinations: a row of cells that scrolls sideways, the selected
// one kept centred, a fade at the right edge while more cells lie beyond, "Operasional" badged
// with the waiting self-orders. It hosts the navigation tour.
class MobilePrimaryNavigation final : public QWidget, public NavigationTourTargets
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MobilePrimaryNavigation)

public:
    static constexpr int barHeight = 68;
    static constexpr int fadeWidth = 32;
    static constexpr int scrollMs = 240;

    MobilePrimaryNavigation(ProviderContainer &container, const QString &location,
                            std::function<bool()> routeIsCurrent, QWidget *parent = nullptr);
    ~MobilePrimaryNavigation() override;

    [[nodiscard]] const QList<PrimaryNavItem> &items() const { return m_items; }
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    [[nodiscard]] double cellWidth() const;
    [[nodiscard]] int badgeCount() const { return m_badge; }
    [[nodiscard]] bool fadeShown() const { return m_fadeShown; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    // Taps the cell: centres it and opens its destination.
    void tap(int index);
    [[nodiscard]] QObject *tour() const { return m_tour; }

    QWidget *tourBar() const override { return const_cast<MobilePrimaryNavigation *>(this); }
    QWidget *tourCell(const QString &path) const override;
    QStringList tourPaths() const override;
    bool tourOnPrimaryLocation() const override;
    bool tourRouteIsCurrent() const override;
    void tourScrollToCell(const QString &path, std::function<void()> done) override;
    void tourEnded() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void layoutCells();
    void updateFade();
    void ensureSelectedCentered();
    void scrollTo(double offset, std::function<void()> done = {});
    // The offset that puts cell `index` in the middle of the bar, within the row.
    [[nodiscard]] double centredOffset(int index) const;
    void refreshTour();

    ProviderContainer &m_container;
    QString m_location;
    std::function<bool()> m_routeIsCurrent;
    QList<PrimaryNavItem> m_items;
    QHash<QString, QPointer<QWidget>> m_cells;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QWidget *m_fade = nullptr;
    QPointer<QPropertyAnimation> m_scrollAnimation;
    QPointer<QObject> m_tour;
    std::optional<QString> m_lastCentredPath;
    int m_selected = 0;
    int m_badge = 0;
    bool m_fadeShown = false;
};
