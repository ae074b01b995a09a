/*
 * Shows the suppliers as a table on tablet-sized windows and as a two-line list on smaller ones,
 * with search, edit and delete. The list provider drives the display: each notification leads to
 * render(), which copies the rows into m_rows and fills both views, and place() then picks the
 * visible one. Edits and removals don't touch the rows here; they start a form or an action, and
 * the page redraws when the provider notifies it. The shell function at the end wraps the page
 * with its title and the add button.
 */
#include "ui/suppliers/suppliers_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_extra_icons.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_table.h"
#include "ui/core/widgets/bd_table_header.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/suppliers/supplier_actions.h"
#include "application/suppliers/supplier_providers.h"
#include "ui/suppliers/supplier_form_sheet.h"
#include "ui/suppliers/supplier_picker.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The values are used as indexes into m_stack, so their order must match the order in which the
// constructor adds the widgets: the empty state is 0, the table 1 and the phone list 2.
enum StackPage { Empty, Table, PhoneList };

using SuppliersNotifier = std::shared_ptr<FutureNotifier<QList<Supplier>>>;

// Plain text keeps QLabel from detecting markup in what users typed: a supplier named "<b>A</b>"
// shows exactly those characters.
QLabel *cellText(const QString &text, AppTextRole role)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    return label;
}

// The labels come in without a parent; adding them to the layout makes box their owner.
QWidget *columnOf(QLabel *top, QLabel *bottom)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(top);
    layout->addWidget(bottom);
    return box;
}

} // namespace

const QString SuppliersPage::title = QStringLiteral("Supplier");

// Builds both views up front, whatever the window size, so that a resize only has to switch
// between them. The provider is connected last, once each widget render() uses exists.
SuppliersPage::SuppliersPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("suppliersPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_search = new BdTextField;
    m_search->setObjectName(QStringLiteral("supplierPageSearch"));
    m_search->setHint(QStringLiteral("Cari nama atau telepon"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    // Writes to the same search provider as the supplier picker, so the two share one search text.
    m_search->setOnChanged(
        [this](const QString &text) { m_container.read(supplierSearchProvider)->set(text); });
    auto *searchRow = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 12, 16, 12);
    searchLayout->addWidget(m_search);
    layout->addWidget(searchRow);
    auto *line = new QFrame;
    line->setProperty("bdDivider", true);
    layout->addWidget(line);

    m_stack = new QStackedWidget;
    m_empty = new BdEmptyState(BdIcons::icon(BdIcon::LocalShipping),
                               QStringLiteral("Belum ada supplier"));
    m_empty->setMessage(QStringLiteral("Tambah supplier untuk mendata pemasok pembelian."));
    m_stack->addWidget(m_empty);

    BdColumn supplier{QStringLiteral("Supplier"), 3, std::nullopt, Qt::AlignLeft};
    BdColumn phone{QStringLiteral("Telepon"), 2, std::nullopt, Qt::AlignLeft};
    BdColumn email{QStringLiteral("Email"), 3, std::nullopt, Qt::AlignLeft};
    BdColumn actions{QStringLiteral("Aksi"), 1, 64.0, Qt::AlignCenter};
    // The four columns correspond by position to the four widgets that the table's row builder in
    // render() returns; a change to one needs the same change in the other.
    m_table = new BdTable({supplier, phone, email, actions});
    m_table->setObjectName(QStringLiteral("suppliersTable"));
    m_table->setMargin(QMargins(16, 16, 16, 16));
    m_table->setRowMinHeight(40);
    // The index is checked against the current m_rows before the lookup, and a tap opens the
    // supplier for editing.
    m_table->setOnRowTap([this](int row) {
        if (row >= 0 && row < m_rows.size())
            showForm(m_rows.at(row));
    });
    m_stack->addWidget(m_table);

    BdColumn main{QString(), 1, std::nullopt, Qt::AlignLeft};
    BdColumn trailing{QString(), 1, 48.0, Qt::AlignCenter};
    // Two columns for the two widgets of a phone row: the name over the phone number, and the
    // delete button. Their titles are empty because place() hides the header.
    m_phoneList = new BdTable({main, trailing});
    m_phoneList->setObjectName(QStringLiteral("suppliersList"));
    m_phoneList->setRowMinHeight(56);
    m_phoneList->setOnRowTap([this](int row) {
        if (row >= 0 && row < m_rows.size())
            showForm(m_rows.at(row));
    });
    m_stack->addWidget(m_phoneList);

    // Wraps the stack, so the async view handles the provider's state around it while the stack
    // only deals with loaded rows, including an empty list.
    m_async = new BdAsyncView(m_stack, this);
    m_async->setOnRetry(retryOf(m_container, suppliersListProvider));
    layout->addWidget(m_async, 1);

    container.listen<SuppliersNotifier>(suppliersListProvider, this,
                                        [this](const SuppliersNotifier &) { render(); });
    // Shows the provider's present state at once; the listener above covers later changes.
    render();
}

// Judges the window and not the page, which can be narrower than the window when the shell places
// other things beside it.
bool SuppliersPage::showsTable() const
{
    return BreakpointX::isTablet(window()->size());
}

// The right view can change with the size alone, without new data, so the choice is made again on
// each resize.
void SuppliersPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// An empty list wins over the window size. Called after each resize and after each fill, since
// either can change the answer.
void SuppliersPage::place()
{
    if (m_rows.isEmpty())
        m_stack->setCurrentIndex(Empty);
    else
        m_stack->setCurrentIndex(showsTable() ? Table : PhoneList);
    // The null check covers a list without a header widget.
    if (m_phoneList->header())
        m_phoneList->header()->hide();
}

// Reads the provider's state and hands it to the async view with a callback that takes the loaded
// rows.
void SuppliersPage::render()
{
    const auto list = m_container.read(suppliersListProvider);
    m_async->setValue(list->state(), [this](const QList<Supplier> &rows) {
        // Stored before the tables are filled, because the row builders and the tap handlers find
        // suppliers by their index in m_rows.
        m_rows = rows;
        // Used by both row builders, which hold copies of it, as this local is gone once the
        // callback returns.
        const auto deleteButton = [this](const Supplier &supplier) {
            auto *bin = new BdIconButton(BdIcons::icon(BdExtraIcons::deleteOutline));
            bin->setTone(AppTextTone::Error);
            bin->setToolTip(QStringLiteral("Hapus"));
            // The supplier is captured by value, so the button keeps deleting the one it was made
            // for even after m_rows has been replaced. A captured row index could point at another
            // supplier by then.
            connect(bin, &QAbstractButton::clicked, this,
                    [this, supplier] { confirmDelete(supplier); });
            return bin;
        };
        m_table->setRows(int(rows.size()), [this, deleteButton](int row) {
            const Supplier &s = m_rows.at(row);
            auto *name = cellText(s.name, AppTextRole::BodyMedium);
            // Starts from the font the label has after its role was set and changes only the
            // weight.
            QFont font = name->font();
            font.setWeight(QFont::Medium);
            name->setFont(font);
            return QList<QWidget *>{
                name, cellText(supplierContactText(s.phone), AppTextRole::BodySmall),
                cellText(supplierContactText(s.email), AppTextRole::BodySmall), deleteButton(s)};
        });
        m_phoneList->setRows(int(rows.size()), [this, deleteButton](int row) {
            const Supplier &s = m_rows.at(row);
            auto *subtitle = cellText(supplierContactText(s.phone), AppTextRole::BodySmall);
            AppTheme::setTextTone(subtitle, AppTextTone::Muted);
            return QList<QWidget *>{columnOf(cellText(s.name, AppTextRole::BodyLarge), subtitle),
                                    deleteButton(s)};
        });
        // Comes after m_rows is updated, so that going from no suppliers to one, or back, also
        // switches the page.
        place();
    });
}

// None opens an empty form to add a supplier, a value opens that supplier for editing. The close
// callback is empty because new data arrives through the provider.
void SuppliersPage::showForm(const std::optional<Supplier> &supplier)
{
    showSupplierForm(this, m_container, supplier, [] {});
}

// Asks first and removes only on a yes. The answer comes in a callback, possibly after the page is
// gone, hence the guarded pointer and the copied id in place of the reference.
void SuppliersPage::confirmDelete(const Supplier &supplier)
{
    const QPointer<SuppliersPage> self(this);
    const QString id = supplier.id;
    bdConfirm(this, QStringLiteral("\"%1\" akan dihapus.").arg(supplier.name),
              QStringLiteral("Hapus supplier?"), [self, id](bool confirmed) {
                  if (!confirmed || !self)
                      return;
                  // A refused removal keeps the supplier listed and says why.
                  bdRunUseCase(
                      self.data(), SupplierActions::remove(self->m_container, id),
                      BdOutcome<void>{.success = QStringLiteral("Supplier dihapus"),
                                      .failure = QStringLiteral("Gagal menghapus supplier")});
              });
}

// The page and the button are created without parents and handed to the shell through its options;
// only the shell gets the given parent.
QWidget *suppliersShellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new SuppliersPage(context.container);
    auto *add = new BdTopBarAction(BdIcons::icon(BdIcon::PersonAdd), QStringLiteral("Tambah"));
    add->setObjectName(QStringLiteral("addSupplierAction"));
    // Holds a bare pointer to the page, so the page must live as long as the button can be
    // pressed. Both go to the same shell.
    add->setOnPressed([page] { page->showForm(std::nullopt); });
    AppShellOptions options;
    options.title = SuppliersPage::title;
    options.body = page;
    options.actions = {add};
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
