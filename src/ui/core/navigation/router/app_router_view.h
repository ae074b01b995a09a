#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
enum class RouteChange;
class ProviderContainer;
class RouteStack;
class RoutePageRegistry;

// Shows the router's location: an entry route (or an unknown location) fills the root stack; a
// shell route shows in the shell's own page stack, the shell being built when the first shell
// route shows and kept while shell routes follow one another. This view is the root navigator.
class AppRouterView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRouterView)

public:
    AppRouterView(ProviderContainer &container, QWidget *parent = nullptr);

    // The page showing now (not the shell around it).
    [[nodiscard]] QWidget *currentPage() const { return m_page; }

private:
    void showChange(RouteChange change);
    void showLocation(const QString &location);
    [[nodiscard]] QWidget *buildPage(const QString &location, bool inShell, bool pushed,
                                     QWidget *parent) const;

    ProviderContainer &m_container;
    std::shared_ptr<AppRouter> m_router;
    std::shared_ptr<RoutePageRegistry> m_pages;
    RouteStack *m_root = nullptr;
    QPointer<RouteStack> m_shellPages;
    QPointer<QWidget> m_page;
};
