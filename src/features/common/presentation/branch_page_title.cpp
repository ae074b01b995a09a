/*
 * Stacks a one-line title, shortened when it doesn't fit, over a branch selector. The selector
 * does the branch work itself; requireConcrete is only passed through to it.
 */
#include "features/common/presentation/branch_page_title.h"

#include "core/widgets/bd_elided_label.h"
#include "features/common/presentation/active_branch_selector.h"

#include <QVBoxLayout>

BranchPageTitle::BranchPageTitle(ProviderContainer &container, const QString &title,
                                 bool requireConcrete, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *name = new BdElidedLabel(AppTextRole::TitleLarge, 1, this);
    name->setText(title);
    column->addWidget(name);
    m_selector = new ActiveBranchSelector(container, {true, false, 240, requireConcrete}, this);
    // Left alignment keeps the selector at its own width instead of stretching it across the
    // column.
    column->addWidget(m_selector, 0, Qt::AlignLeft);
}
