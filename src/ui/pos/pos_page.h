#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class AppShell;
class BdTextField;
class PosAddFlow;
class PosBottomBar;
class PosProductGrid;
class ProviderContainer;
class RetailPosView;

// The cashier page at "/pOSPage" with its catalogue faces: the catalogue beside the cart column
// when the screen allows the split layout, else the catalogue over the phone's bottom bar.
class PosPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosPage)

public:
    static constexpr const char *route = "/pOSPage";

    PosPage(ProviderContainer &container, const QString &location, bool pushed,
            QWidget *parent = nullptr);
    ~PosPage() override;

    [[nodiscard]] bool usesSplitLayout() const;
    // Pro without a concrete operational branch: the branch must be chosen first.
    [[nodiscard]] bool needsBranch() const;
    [[nodiscard]] bool showsBranchRequired() const { return m_builtBranchRequired; }
    [[nodiscard]] PosProductGrid *grid() const { return m_grid; }
    [[nodiscard]] PosAddFlow *addFlow() const { return m_flow; }
    [[nodiscard]] PosBottomBar *bottomBar() const { return m_bottomBar; }
    // The retail face's view, or null while the catalogue shows.
    [[nodiscard]] RetailPosView *retailView() const { return m_retail; }
    void clearSearch();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *catalogueColumn(bool split);
    QWidget *cartColumn();

    ProviderContainer &m_container;
    QString m_location;
    bool m_pushed;
    PosAddFlow *m_flow = nullptr;
    AppShell *m_shell = nullptr;
    // Faces replaced by build(), parentless until their deferred delete: they use the container,
    // so the page deletes any still waiting when it goes.
    QList<QPointer<AppShell>> m_retiredShells;
    PosProductGrid *m_grid = nullptr;
    BdTextField *m_search = nullptr;
    PosBottomBar *m_bottomBar = nullptr;
    RetailPosView *m_retail = nullptr;
    std::optional<bool> m_builtSplit;
    bool m_builtBranchRequired = false;
    std::optional<bool> m_builtRetail;
    QList<int> m_listeners;
};
