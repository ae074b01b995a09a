#pragma once

#include "ui/core/navigation/branch_selector_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class ProviderContainer;
class QVBoxLayout;

// The branch picker: its header (title, explanation) and, as its body, the branch rows (or the
// no-access text). The rows are laid out for a window of windowWidth (narrow windows limit their
// lines). Its marks follow the active branch while it shows; choosing a row stores it and emits
// chosen(); a choice that cannot be stored changes nothing.
class BranchPickerSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BranchPickerSheet)

public:
    BranchPickerSheet(ProviderContainer &container, StaffRole role, bool requireConcrete,
                      QList<Branch> branches, int windowWidth, QWidget *parent = nullptr);

    // The title and explanation, kept above the rows while they scroll; the sheet takes it over.
    [[nodiscard]] QWidget *header() const { return m_header; }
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
    bool m_wide = false;
    QPointer<QWidget> m_header;
    QVBoxLayout *m_rows = nullptr;
};
