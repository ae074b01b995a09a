/*
 * Lists the branches a user can reach and lets them pick the active one. Three providers, the
 * branch list, the active branch and the staff role, feed a single render(), which reads all of
 * them afresh and rebuilds the rows, so no row state is kept between updates. A tap goes through
 * choose(), which writes the active branch, and the check mark moves when that provider reports
 * the change. Adding a branch runs from the dialog through createBranch(), and its row likewise
 * appears only when the branch list provider reports it.
 */
#include "ui/branches/pro_branch_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/session/session_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/app_constants.h"
#include "application/branches/branch_actions.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

using BranchList = QList<Branch>;
using BranchListNotifier = std::shared_ptr<FutureNotifier<BranchList>>;

// Rethrowing is how the text inside an exception_ptr is reached. Something thrown that is not a
// std::exception has no message to add, so just the prefix is shown.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QStringLiteral("Gagal memuat cabang: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Gagal memuat cabang: ");
    }
}

// The reserved id that stands for the view across branches. It is stored through setBranch like a
// real branch id, so code that reads the active branch has to expect it.
QString allBranches()
{
    return QString(StorageKey::AllBranches);
}

} // namespace

AddBranchDialog::AddBranchDialog(QWidget *context, Answer onName)
    : BdDialog(context, QStringLiteral("Tambah Cabang"))
    , m_onName(std::move(onName))
{
    setObjectName(QStringLiteral("addBranchDialog"));
    m_name = new BdTextField(this);
    m_name->setObjectName(QStringLiteral("branchName"));
    m_name->setHint(QStringLiteral("Nama cabang"));
    m_name->setTextCapitalization(BdTextCapitalization::Sentences);
    m_name->setAutofocus(true);
    m_name->setOnSubmitted([this](const QString &) { submit(); });
    body()->addWidget(m_name);
    addAction(QStringLiteral("Batal"), BdButtonVariant::Text)->setOnPressed([this] { reject(); });
    addAction(QStringLiteral("Simpan"), BdButtonVariant::Primary)->setOnPressed([this] {
        submit();
    });
}

// Both the submit action of the text field and "Simpan" end here. Name and callback are copied
// before accept(), so nothing of the dialog is touched after it has closed. A blank field still
// answers, with an empty string, and the receiver has to filter it.
void AddBranchDialog::submit()
{
    const QString name = m_name->text().trimmed();
    const Answer answer = m_onName;
    accept();
    if (answer)
        answer(name);
}

ProBranchPage::ProBranchPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("proBranchPage"));
    // The two actions are created without a parent because they belong in the top bar: shellPage
    // hands them to the shell, while the page keeps the pointers to show and hide them.
    m_prices = new BdTopBarAction(BdIcons::icon(BdIcon::Sell), QStringLiteral("Harga"));
    m_prices->setObjectName(QStringLiteral("branchPricesAction"));
    m_prices->setOnPressed(
        [this] { m_container.read(routerProvider)->push(QStringLiteral("/branchPricesPage")); });
    m_add = new BdTopBarAction(BdIcons::icon(BdIcon::Add), QStringLiteral("Tambah"));
    m_add->setObjectName(QStringLiteral("addBranchAction"));
    m_add->setToolTip(QStringLiteral("Tambah cabang"));
    m_add->setOnPressed([this] { openAddDialog(); });

    // Face 0 is the scrolling list and face 1 the empty text. render() picks the list by its
    // index, so the order of the addWidget calls counts.
    auto *faces = new QStackedWidget;
    auto *list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setSpacing(0);
    auto *listColumn = new QWidget;
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(list);
    // The stretch sits in the outer column, not in m_rows, so render() can empty m_rows completely
    // and a short list still stays at the top.
    listLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(listColumn);
    faces->addWidget(scroll);
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("branchesEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(24, 24, 24, 24);
    AppTheme::setTextRole(m_empty, AppTextRole::BodyMedium);
    faces->addWidget(m_empty);

    m_async = new BdAsyncView(faces);
    m_async->setErrorText(failureText);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_async);

    // Generic because the three providers carry different types. The value passed in is ignored,
    // as render() reads each provider itself.
    const auto redraw = [this](const auto &) { render(); };
    m_container.listen<BranchListNotifier>(accessibleBranchesProvider, this, redraw);
    m_container.listen<std::shared_ptr<ActiveBranchNotifier>>(activeBranchProvider, this, redraw);
    m_container.listen<StaffRole>(currentStaffRoleProvider, this, redraw);
    // Draws the first state; later ones come through the listeners above.
    render();
}

QWidget *ProBranchPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    // Built before the options, which need its two actions. The given parent goes to the shell,
    // not to the page.
    auto *page = new ProBranchPage(context.container);
    AppShellOptions options;
    options.title = QStringLiteral("Cabang");
    options.body = page;
    options.actions = {page->pricesAction(), page->addAction()};
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

QList<QWidget *> ProBranchPage::rows() const
{
    QList<QWidget *> shown;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget *row = m_rows->itemAt(i)->widget();
        // The layout also holds dividers, which are skipped. An owner with two branches has five
        // items there, three tiles and two dividers, and gets three rows back.
        if (qobject_cast<BdListTile *>(row))
            shown.append(row);
    }
    return shown;
}

void ProBranchPage::render()
{
    const StaffRole role = m_container.read(currentStaffRoleProvider);
    const bool owner = role == StaffRole::Owner;
    const std::optional<QString> active = m_container.read(activeBranchProvider)->state();
    // Needs both a role other than Kasir and an active branch that is neither unset nor empty.
    m_prices->setVisible(role != StaffRole::Kasir && active && !active->isEmpty());
    m_add->setVisible(owner);

    // Measured on the window, not on the page, and remembered so that resizeEvent can tell when
    // the layout class changes.
    const bool tablet = BreakpointX::isTablet(window()->size());
    m_lastTablet = tablet;
    const AsyncValue<BranchList> &branches = m_container.read(accessibleBranchesProvider)->state();
    // The callback holds references to local variables such as owner and tablet, so it must not be
    // kept or called after render() has returned.
    m_async->setValue(branches, [&](const BranchList &all) {
        // takeAt() hands over the layout item but not the widget, so each is released separately.
        // The widget is deleted later because a tap may lead here through choose(): its handler,
        // which owns the branch name still needed for the snackbar, must outlive the rebuild. It
        // is hidden at once so that old rows do not show among the new ones.
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        // The cast relies on the constructor having given a QStackedWidget to the async view.
        auto *faces = static_cast<QStackedWidget *>(m_async->content());
        // An owner can add a branch, while others have to ask for access, hence two texts. The old
        // rows are already gone and the "Semua Cabang" row is left out too, so rows() is empty
        // here.
        if (all.isEmpty()) {
            m_empty->setText(owner ? QStringLiteral("Belum ada cabang.")
                                   : QStringLiteral("Belum ada akses cabang. Hubungi Owner untuk "
                                                    "menentukan cabang Anda."));
            faces->setCurrentWidget(m_empty);
            return;
        }
        faces->setCurrentIndex(0);
        const int margin = tablet ? 16 : 0;
        m_rows->setContentsMargins(margin, margin, margin, margin);
        const auto addRow = [this](BdListTile *row) {
            if (m_rows->count() > 0)
                m_rows->addWidget(bdListDivider());
            m_rows->addWidget(row);
        };
        if (owner) {
            const bool chosen = active == allBranches();
            auto *row = new BdListTile(BdIcons::icon(chosen ? BdIcon::CheckCircle : BdIcon::Domain),
                                       QStringLiteral("Semua Cabang"));
            row->setObjectName(QStringLiteral("allBranchesRow"));
            row->setSubtitle(
                QStringLiteral("Ringkasan lintas cabang; POS tetap memerlukan satu cabang"));
            row->subtitleLabel()->setWordWrap(true);
            if (chosen)
                row->setLeadingTone(AppTextTone::Primary);
            row->setOnTap([this] { choose(allBranches(), QStringLiteral("Semua Cabang")); });
            addRow(row);
        }
        for (const Branch &branch : all) {
            // An unset active branch equals no id, so no row is marked then.
            const bool chosen = active == branch.id;
            auto *row = new BdListTile(BdIcons::icon(chosen ? BdIcon::CheckCircle : BdIcon::Store),
                                       branch.name);
            row->setObjectName(QStringLiteral("branchRow"));
            row->setProperty("branchId", branch.id);
            const QString address = branch.address.value_or(QString()).trimmed();
            row->setSubtitle(address);
            row->subtitleLabel()->setWordWrap(true);
            if (chosen)
                row->setLeadingTone(AppTextTone::Primary);
            // Copies the id and name, because the tap comes long after the list that branch refers
            // to was handed in.
            row->setOnTap([this, id = branch.id, name = branch.name] { choose(id, name); });
            addRow(row);
        }
    });
}

void ProBranchPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rows are rebuilt only when the window crosses the tablet limit, not at each step of a
    // resize.
    if (BreakpointX::isTablet(window()->size()) != m_lastTablet)
        render();
}

void ProBranchPage::choose(const QString &branchId, const QString &name)
{
    try {
        // Written before the message is shown, so a failed write never announces a branch that is
        // not active.
        m_container.read(activeBranchProvider)->setBranch(branchId);
    } catch (const std::exception &) {
        // The stored choice stays; the check mark shows it.
        return;
    }
    // For the view across branches the text is fixed and the name argument is not used.
    BdSnackbar::info(this, branchId == allBranches()
                               ? QStringLiteral("Tampilan aktif: Semua Cabang")
                               : QStringLiteral("Cabang aktif: ") + name);
}

void ProBranchPage::openAddDialog()
{
    if (m_dialog)
        return;
    // The dialog's callback holds a guarded pointer, so an answer that comes after the page has
    // been destroyed is dropped.
    const QPointer<ProBranchPage> self(this);
    m_dialog = new AddBranchDialog(this, [self](const QString &name) {
        // "  Toko B " arrives here as "Toko B" and is created. A field with only spaces arrives
        // empty: the dialog closes and nothing is created.
        if (self && !name.isEmpty())
            self->createBranch(name);
    });
    m_dialog->open();
}

void ProBranchPage::createBranch(const QString &name)
{
    // Success only shows a message. The list is not touched here, since the row has to come from
    // the branch list provider.
    bdRunUseCase(this, BranchActions::createBranch(m_container, name),
                 BdOutcome<void>{.done =
                                     [this, name] {
                                         BdSnackbar::info(
                                             this,
                                             QStringLiteral("Cabang \"%1\" dibuat").arg(name));
                                     },
                                 .describe = bdSays(QStringLiteral("Gagal membuat cabang. Silakan "
                                                                   "coba lagi."))});
}
