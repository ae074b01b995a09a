#pragma once

#include "ui/core/navigation/tablet_workspace.h"

#include <QWidget>

class ProviderContainer;
class QVBoxLayout;

// A workspace's context sidebar: its sections as tiles (label, badge, chevron), the tile of the
// current location selected; a tap goes to the tile's page.
class TabletSidebar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabletSidebar)

public:
    TabletSidebar(ProviderContainer &container, TabletWorkspace workspace, QString location,
                  QWidget *parent = nullptr);

    [[nodiscard]] const QList<SidebarSection> &sections() const { return m_sections; }
    // The route of the selected tile, or empty.
    [[nodiscard]] QString selectedRoute() const;
    void open(const QString &route);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    TabletWorkspace m_workspace;
    QString m_location;
    QList<SidebarSection> m_sections;
    QVBoxLayout *m_column = nullptr;
};

// The page body beside its workspace's sidebar, which is as wide as tabletContextSidebarWidth
// and divided from the body by a 1-pixel line.
class TabletWorkspaceFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabletWorkspaceFrame)

public:
    TabletWorkspaceFrame(ProviderContainer &container, TabletWorkspace workspace,
                         const QString &location, QWidget *body, QWidget *parent = nullptr);

    [[nodiscard]] TabletSidebar *sidebar() const { return m_sidebar; }
    // Gives the body back (reparented to the new parent) before the frame goes.
    QWidget *takeBody(QWidget *newParent);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TabletSidebar *m_sidebar = nullptr;
    QWidget *m_body = nullptr;
};
