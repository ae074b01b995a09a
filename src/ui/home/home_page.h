#pragma once

#include "application/home/data/dashboard_data.h"
#include "domain/reports/report_period.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppShell;
class BdAsyncView;
class BdSegmented;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
struct NavItem;
struct RoutePageContext;

// "Mode Demo Pro" while a demo runs, until it is swiped away; nothing otherwise.
class DemoBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemoBanner)

public:
    explicit DemoBanner(ProviderContainer &container, QWidget *parent = nullptr);

    void dismiss();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    QLabel *m_title = nullptr;
    int m_pressX = 0;
    bool m_dismissed = false;
};

// The owner's and a ready admin's home: today's figures, the last 7 or 30 days, low stock,
// counts and shortcuts. The previous figures stay while new ones load.
class HomeDashboard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeDashboard)

public:
    static constexpr int lowStockShown = 5;

    HomeDashboard(ProviderContainer &container, std::optional<QString> branch,
                  QWidget *parent = nullptr);

    // A share of the payments as a whole percentage, halves away from zero.
    [[nodiscard]] static QString shareText(qint64 total, qint64 sum);
    // "Habis" below 1, else "3 sisa".
    [[nodiscard]] static QString stockBadgeText(qint64 balance);
    // The trend's point labels: weekdays for a short series, else day/month.
    [[nodiscard]] static QStringList trendLabels(const QList<Home::DailyPoint> &trend);
    // The quick-access entries: the visible menu without the home page itself.
    [[nodiscard]] static QList<NavItem> quickEntries(ProviderContainer &container);

    // The dashboard's items in order, empty before the first data.
    [[nodiscard]] QList<QWidget *> items() const;
    // Reloads the figures; the current ones stay until the new ones arrive.
    void refresh();

private:
    void render();
    QList<QWidget *> build(const Home::DashboardData &data);

    ProviderContainer &m_container;
    std::optional<QString> m_branch;
    BdAsyncView *m_async = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
};

// The page at "/homePage": a `kasir` gets today's sales, staff without a branch wait, the
// owner and a ready admin get the dashboard.
class HomePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomePage)

public:
    enum class Body { Sales, AwaitingMigration, Loading, NoBranch, Dashboard };

    // The first of the stored and the tenant's business name that is not blank, else "Brindo".
    [[nodiscard]] static QString resolveHomeBusinessName(const std::optional<QString> &stored,
                                                         const std::optional<QString> &tenant);

    explicit HomePage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] Body body() const { return m_body; }
    [[nodiscard]] QWidget *current() const { return m_current; }
    [[nodiscard]] HomeDashboard *dashboard() const;
    [[nodiscard]] QString title() const;
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_current = nullptr;
    Body m_body = Body::Loading;
    std::optional<QString> m_branch;
};
