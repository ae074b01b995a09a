#pragma once

#include <QWidget>

class ActiveBranchSelector;
class ProviderContainer;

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
