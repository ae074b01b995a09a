#pragma once

#include "ui/core/navigation/nav_menu.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class ProviderContainer;
class QScrollArea;
class QVBoxLayout;

// The navigation rail of tablets and desktops: the logo, the primary destinations (the
// operations cell badged with the sum of the operations counters) in a scrolling column and the
// account cell pinned below it. A tap replaces the location.
class AppRail final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRail)

public:
    static constexpr int railWidth = 76;
    static constexpr QRgb accountAccent = 0xFFF1C015;
    static constexpr QRgb accountSelected = 0xFFFFFCF0;

    explicit AppRail(ProviderContainer &container, QWidget *parent = nullptr);

    // The destinations shown, in order, the pinned account cell last.
    [[nodiscard]] QStringList cellPaths() const;
    [[nodiscard]] QString selectedPath() const;
    [[nodiscard]] bool accountPinned() const { return m_accountPinned; }
    [[nodiscard]] int badgeOf(const QString &path) const;
    [[nodiscard]] QWidget *cell(const QString &path) const { return m_cells.value(path); }
    void tap(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    QList<PrimaryNavItem> m_items;
    QHash<QString, QPointer<QWidget>> m_cells;
    QHash<QString, int> m_badges;
    QString m_location;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QVBoxLayout *m_pinned = nullptr;
    bool m_accountPinned = false;
};
