/*
 * Puts a page title above a branch selector and builds a shell page around that pair. The title
 * goes in twice: as titleView for the phone bar and as plain text for the tablet frame.
 */
#include "ui/core/navigation/branch_page_title.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/navigation/active_branch_selector.h"

#include <QVBoxLayout>

#include <utility>

BranchPageTitle::BranchPageTitle(ProviderContainer &container, const QString &title,
                                 bool requireConcrete, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *name = new BdElidedLabel(AppTextRole::TitleLarge, 1, this);
    // The label gets no object name, so the shell's title fitting does not pick it up.
    name->setText(title);
    column->addWidget(name);
    m_selector = new ActiveBranchSelector(container, {true, false, 240, requireConcrete}, this);
    column->addWidget(m_selector, 0, Qt::AlignLeft);
}

QWidget *branchTitledShellPage(const RoutePageContext &context, const QString &title, QWidget *body,
                               QList<QWidget *> actions, QWidget *parent)
{
    AppShellOptions options;
    options.title = title;
    // Made without a parent; the AppShell constructor reparents it and so takes ownership.
    options.titleView = new BranchPageTitle(context.container, title, false);
    // Phones only: the scaffold shows it there.
    options.titleView->hide();
    // Taller than the usual phone bar of 56, to hold two rows; tablets ignore this value.
    options.toolbarHeight = 68;
    options.body = body;
    options.actions = std::move(actions);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
