#pragma once

#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class HubEntry;
class HubFigure;
class QGridLayout;
class QScrollArea;
class QVBoxLayout;
struct RoutePageContext;

// Where the phone manage hub was scrolled to: kept for the run of the application, for every
// user, so that coming back to the hub shows the same place.
extern const NotifierProvider<ValueNotifier<double>> manageScrollOffsetProvider;

// Up to two initials of a display name, upper-cased; "P" when it has none.
[[nodiscard]] QString manageInitials(const QString &displayName);

// The manage hub: the door to the business data with four key figures of the catalogue and
// stock. A cashier gets three entries; on tablets the entries live in the workspace sidebar, so
// the page holds the figures and quick shortcuts.
class ManagePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManagePage)

public:
    static constexpr const char *route = "/managePage";
    static constexpr qint64 lowStockThreshold = 5;

    explicit ManagePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ManagePage() override;
    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] bool isTabletFace() const { return m_layout && m_layout->tablet; }
    [[nodiscard]] QList<HubEntry *> entries() const { return m_entries; }
    [[nodiscard]] QList<HubFigure *> figures() const { return m_figures; }
    [[nodiscard]] QStringList sectionTitles() const { return m_sectionTitles; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QWidget *userCard() const { return m_userCard; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Layout
    {
        bool tablet = false;
        bool kasir = false;
        bool pro = false;
        bool production = false;
        bool expanded = false;

        bool operator==(const Layout &) const = default;
    };

    [[nodiscard]] Layout currentLayout() const;
    void render();
    void renderCashier(QVBoxLayout *column);
    void renderPhone(QVBoxLayout *column);
    void renderTablet(QVBoxLayout *column);
    [[nodiscard]] QWidget *figureStrip();
    [[nodiscard]] QList<HubFigure *> makeFigures();
    void updateFigures();
    void fitTabletGrids();
    void rememberScroll();
    void restoreScroll();
    [[nodiscard]] QString text(const QString &indonesian) const;

    ProviderContainer &m_container;
    QScrollArea *m_scroll = nullptr;
    QList<HubEntry *> m_entries;
    QList<HubFigure *> m_figures;
    QList<QWidget *> m_shortcuts;
    QStringList m_sectionTitles;
    QWidget *m_userCard = nullptr;
    std::optional<Layout> m_layout;
    bool m_scrollRestored = false;
};
