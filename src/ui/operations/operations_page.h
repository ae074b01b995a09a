#pragma once

#include "application/operations/operations_hub_provider.h"

#include <QList>
#include <QWidget>

#include <optional>

class HubEntry;
class HubFigure;
class ProviderContainer;
class QScrollArea;
class QVBoxLayout;
struct RoutePageContext;

// The operations hub: the running work of the active branch. Phones get the urgent card and a
// list of module tiles; tablets the key figures, the previews of incoming orders and of the
// jobs board, and module cards while neither preview shows.
class OperationsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OperationsPage)

public:
    static constexpr const char *route = "/operationsPage";
    // Two preview columns from this width on.
    static constexpr int twoColumnWidth = 720;

    explicit OperationsPage(ProviderContainer &container, QWidget *parent = nullptr);
    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] bool isTabletFace() const { return m_tablet.value_or(false); }
    // The module tiles (phone) or cards (tablet) shown.
    [[nodiscard]] QList<HubEntry *> entries() const { return m_entries; }
    [[nodiscard]] QList<HubFigure *> figures() const { return m_figures; }
    [[nodiscard]] QWidget *urgentCard() const { return m_urgent; }
    [[nodiscard]] int previewColumns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderPhone(QVBoxLayout *column);
    void renderTablet(QVBoxLayout *column);
    [[nodiscard]] QWidget *incomingPreview();
    [[nodiscard]] QWidget *jobsPreview();
    void open(const OperationModule &module);
    void go(const QString &route);
    [[nodiscard]] bool tabletWindow() const;
    [[nodiscard]] int columnsFor(int width) const;
    // The width the hub's content lays out in.
    [[nodiscard]] int availableWidth() const;

    ProviderContainer &m_container;
    OperationsHubState m_state;
    QScrollArea *m_scroll = nullptr;
    QList<HubEntry *> m_entries;
    QList<HubFigure *> m_figures;
    QWidget *m_urgent = nullptr;
    std::optional<bool> m_tablet;
    int m_columns = 1;
};
