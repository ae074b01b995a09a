#pragma once

#include "ui/core/widgets/bd_dialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BdAsyncView;
class BdTextField;
class BdTopBarAction;
class ProviderContainer;
class QLabel;
class QVBoxLayout;
struct RoutePageContext;

// Asks for the name of a new branch. "Simpan" answers with the trimmed text, "Batal" and any
// other dismissal with nothing.
class AddBranchDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddBranchDialog)

public:
    using Answer = std::function<void(const QString &name)>;

    AddBranchDialog(QWidget *context, Answer onName);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    void submit();

private:
    BdTextField *m_name = nullptr;
    Answer m_onName;
};

// The branches the user may work in: choosing the active branch (or, for the owner, the view
// of every branch), adding a branch (owner) and the way to the branch prices.
class ProBranchPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProBranchPage)

public:
    explicit ProBranchPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    // The top bar's actions; the page shows and hides them with the role and active branch.
    [[nodiscard]] BdTopBarAction *pricesAction() const { return m_prices; }
    [[nodiscard]] BdTopBarAction *addAction() const { return m_add; }

    // Chooses a branch id or the all-branches view.
    void choose(const QString &branchId, const QString &name);
    // Opens the name dialog; the page creates the branch from its answer.
    void openAddDialog();
    void createBranch(const QString &name);

    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    // The rows shown, "Semua Cabang" first for the owner.
    [[nodiscard]] QList<QWidget *> rows() const;
    [[nodiscard]] AddBranchDialog *addDialog() const { return m_dialog; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
    BdTopBarAction *m_prices = nullptr;
    BdTopBarAction *m_add = nullptr;
    QPointer<AddBranchDialog> m_dialog;
    bool m_lastTablet = false;
};
