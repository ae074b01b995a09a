#pragma once

#include <QList>
#include <QWidget>

class ActiveBranchSelector;
class ProviderContainer;
struct RoutePageContext;

// A phone page title with the branch selector under it (a chip at most 240 wide).
class BranchPageTitle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BranchPageTitle)

public:
    BranchPageTitle(ProviderContainer &container, const QString &title, bool requireConcrete,
                    QWidget *parent = nullptr);

    [[nodiscard]] ActiveBranchSelector *selector() const { return m_selector; }

private:
    ActiveBranchSelector *m_selector = nullptr;
};

// A page of the shell under a plain title on tablets and that title with the branch selector in
// a 68-high top bar on phones; the shell takes the body and the actions over.
[[nodiscard]] QWidget *branchTitledShellPage(const RoutePageContext &context, const QString &title,
                                             QWidget *body, QList<QWidget *> actions,
                                             QWidget *parent);
