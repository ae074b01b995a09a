#pragma once

#include "ui/core/navigation/branch_selector_model.h"

#include <QList>
#include <QWidget>

class ProviderContainer;
class QVBoxLayout;

// The body of the branch picker: title, explanation, then the branch rows (or the no-access
// text). Its marks follow the active branch while it shows; choosing a row stores it and emits
// chosen(); a choice that cannot be stored changes nothing.
class BranchPickerSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BranchPickerSheet)

public:
    BranchPickerSheet(ProviderContainer &container, StaffRole role, bool requireConcrete,
                      QList<Branch> branches, QWidget *parent = nullptr);

    [[nodiscard]] const QList<BranchOption> &options() const { return m_options; }
    // Stores the value of the option at that index.
    void choose(int index);

Q_SIGNALS:
    void chosen();

private:
    void renderRows();

    ProviderContainer &m_container;
    StaffRole m_role;
    bool m_requireConcrete;
    QList<Branch> m_branches;
    QList<BranchOption> m_options;
    QVBoxLayout *m_rows = nullptr;
};
