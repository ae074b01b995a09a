/*
 * Lists the measurement units and lets the user add, edit or delete one in a bottom sheet. The
 * page listens to unitsProvider and rebuilds its rows from that state, so the form never touches
 * the list itself. A form writes through UnitActions and emits closed only after success; showForm
 * then dismisses the sheet and shows a snackbar once it is gone. While a write runs, the form's
 * busy flag blocks a second save or delete. unitsShellPage wraps the page in the app shell and
 * adds a button that opens an empty form.
 */
#include "ui/units/units_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_extra_icons.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/units/unit_actions.h"
#include "application/units/unit_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString fallbackUnitId = QStringLiteral("unit-pcs");

} // namespace

// An engaged unit means editing and an empty one means adding. That single choice decides the
// title, the prefilled texts, whether a delete button exists, and later whether save() updates or
// creates.
UnitForm::UnitForm(ProviderContainer &container, std::optional<MeasurementUnit> unit,
                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_unit(std::move(unit))
{
    setObjectName(QStringLiteral("unitForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(12);

    auto *heading = new QHBoxLayout;
    auto *title =
        new QLabel(m_unit ? QStringLiteral("Edit Satuan") : QStringLiteral("Tambah Satuan"), this);
    AppTheme::setTextRole(title, AppTextRole::TitleMedium);
    heading->addWidget(title, 1);
    // For a new unit m_delete stays null, so code that uses it has to check first, as setBusy()
    // does.
    if (m_unit) {
        m_delete = new BdIconButton(BdIcons::icon(BdExtraIcons::deleteOutline), this);
        m_delete->setObjectName(QStringLiteral("deleteUnitButton"));
        m_delete->setTone(AppTextTone::Error);
        m_delete->setToolTip(QStringLiteral("Hapus satuan"));
        connect(m_delete, &QAbstractButton::clicked, this, [this] { remove(); });
        heading->addWidget(m_delete);
    }
    layout->addLayout(heading);

    m_name = new BdTextField(this);
    m_name->setObjectName(QStringLiteral("unitName"));
    m_name->setLabel(QStringLiteral("Nama satuan"));
    m_name->setHint(QStringLiteral("Contoh: Dus"));
    m_name->setTextCapitalization(BdTextCapitalization::Sentences);
    m_name->setText(m_unit ? m_unit->name : QString());
    // Trimming makes a name of blanks count as empty, so "   " is refused just like "".
    m_name->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Nama satuan wajib diisi");
        return std::nullopt;
    });
    layout->addWidget(m_name);

    m_symbol = new BdTextField(this);
    m_symbol->setObjectName(QStringLiteral("unitSymbol"));
    m_symbol->setLabel(QStringLiteral("Singkatan (opsional)"));
    m_symbol->setHint(QStringLiteral("Contoh: dus"));
    m_symbol->setText(m_unit ? m_unit->symbol.value_or(QString()) : QString());
    // Submitting the symbol field takes the same path as the button, including the busy and name
    // checks in save().
    m_symbol->setOnSubmitted([this](const QString &) { save(); });
    layout->addWidget(m_symbol);

    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary, this);
    m_save->setObjectName(QStringLiteral("saveUnitButton"));
    m_save->setOnPressed([this] { save(); });
    layout->addWidget(m_save);
}

void UnitForm::setBusy(bool busy)
{
    // save() and remove() test this flag themselves, so the guard does not depend on how the
    // buttons look or on who calls them.
    m_busy = busy;
    m_save->setLoading(busy);
    if (m_delete)
        m_delete->setEnabled(!busy);
}

void UnitForm::save()
{
    // The busy test comes first, so a second press during a write neither validates again nor
    // starts another write.
    if (m_busy || !m_name->validate())
        return;
    setBusy(true);
    const QString name = m_name->text();
    const QString symbol = m_symbol->text();
    // The id decides between the two writes: a unit being edited keeps its id, and a new one is
    // created from name and symbol alone.
    const std::optional<QString> id = m_unit ? std::optional(m_unit->id) : std::nullopt;
    QFuture<void> saving = id ? UnitActions::update(m_container, *id, name, symbol)
                              : UnitActions::create(m_container, name, symbol);
    bdRunUseCase(
        this, saving,
        BdOutcome<void>{.done = [this] { Q_EMIT closed(UnitFormResult::Saved); },
                        .failed = [this] { setBusy(false); },
                        .failure = QStringLiteral("Nama satuan sudah ada atau gagal disimpan")});
}

void UnitForm::remove()
{
    if (!m_unit || m_busy)
        return;
    const QString message = QStringLiteral("Satuan \"%1\" akan dihapus.").arg(m_unit->name);
    // The answer arrives later through a callback, and the form may have been destroyed by then.
    // The QPointer turns null in that case and the callback returns without touching it.
    const QPointer<UnitForm> self(this);
    bdConfirm(this, message, QStringLiteral("Hapus satuan?"), [self](bool confirmed) {
        if (!confirmed || !self)
            return;
        // Busy starts only after the user confirms, so a cancelled question leaves the form usable
        // as before.
        self->setBusy(true);
        const QString id = self->m_unit->id;
        UnitForm *form = self.data();
        bdRunUseCase(
            form, UnitActions::remove(self->m_container, id),
            BdOutcome<void>{.done = [form] { Q_EMIT form->closed(UnitFormResult::Deleted); },
                            .failed = [form] { form->setBusy(false); },
                            .failure = QStringLiteral("Gagal menghapus satuan")});
    });
}

const QString UnitsPage::title = QStringLiteral("Satuan");

UnitsPage::UnitsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("unitsPage"));
    // The order of the two addWidget calls matters: render() selects index 0 for the empty state
    // and index 1 for the scrolling list.
    auto *content = new QStackedWidget;
    m_empty = new BdEmptyState(BdIcons::icon(BdExtraIcons::straighten),
                               QStringLiteral("Belum ada satuan"));
    m_empty->setMessage(QStringLiteral("Tambahkan satuan untuk dipakai pada data produk."));
    m_empty->setAction(QStringLiteral("Tambah Satuan"), [this] { showForm(std::nullopt); });
    content->addWidget(m_empty);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listPage = new QWidget;
    m_list = new QVBoxLayout(m_listPage);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    // The stretch pushes the rows to the top and has to remain the last item, because render()
    // inserts before it and clears everything except it.
    m_list->addStretch(1);
    scroll->setWidget(m_listPage);
    content->addWidget(scroll);

    m_async = new BdAsyncView(content, this);
    m_async->setOnRetry(retryOf(m_container, unitsProvider));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);

    container.listen<std::shared_ptr<FutureNotifier<QList<MeasurementUnit>>>>(
        unitsProvider, this,
        [this](const std::shared_ptr<FutureNotifier<QList<MeasurementUnit>>> &) { render(); });
    // Shows the provider's present state straight away instead of waiting for the next change.
    render();
}

// A symbol " pcs " on a default unit gives "pcs · Bawaan"; a blank symbol on a unit that is not
// default gives an empty string.
QString UnitsPage::subtitleOf(const MeasurementUnit &unit)
{
    QStringList parts;
    const QString symbol = unit.symbol.value_or(QString()).trimmed();
    if (!symbol.isEmpty())
        parts << symbol;
    if (unit.isDefault)
        parts << QStringLiteral("Bawaan");
    return parts.join(QStringLiteral(" · "));
}

void UnitsPage::render()
{
    const auto units = m_container.read(unitsProvider);
    m_async->setValue(units->state(), [this](const QList<MeasurementUnit> &list) {
        // The cast holds because the constructor gave m_async this very QStackedWidget as its
        // content.
        auto *stack = static_cast<QStackedWidget *>(m_async->content());
        stack->setCurrentIndex(list.isEmpty() ? 0 : 1);
        // An unchanged list keeps its row widgets instead of recreating them. The page index is
        // set before this check, so the right page is chosen even when the rows stay.
        if (list == m_shown && !m_rows.isEmpty())
            return;
        m_shown = list;
        // Stops at one item to spare the stretch. takeAt() hands over the layout item, and
        // deleting that does not delete its widget, so both are deleted here.
        while (m_list->count() > 1) {
            QLayoutItem *item = m_list->takeAt(0);
            delete item->widget();
            delete item;
        }
        m_rows.clear();
        // Counts layout positions, dividers included: three units take rows at 0, 2 and 4 with
        // dividers at 1 and 3, and the stretch moves to 5.
        int at = 0;
        for (const MeasurementUnit &unit : list) {
            if (at > 0)
                m_list->insertWidget(at++, bdListDivider());
            auto *row = new BdListTile(BdIcons::icon(BdExtraIcons::straighten), unit.name);
            row->setSubtitle(subtitleOf(unit));
            auto *chevron = new BdIconLabel;
            chevron->setIcon(BdIcons::icon(BdIcon::ChevronRight));
            chevron->setTone(AppTextTone::Muted);
            row->setTrailing(chevron);
            // The unit is captured by value, since the list reference is only good during this
            // callback while a tap comes later.
            row->setOnTap([this, unit] { showForm(unit); });
            m_list->insertWidget(at++, row);
            m_rows << row;
        }
    });
}

UnitForm *UnitsPage::openForm() const
{
    // m_form is a QPointer, so this gives null once the form has been destroyed.
    return qobject_cast<UnitForm *>(m_form);
}

void UnitsPage::showForm(const std::optional<MeasurementUnit> &unit)
{
    auto *form = new UnitForm(m_container, unit);
    m_form = form;
    QPointer<BdBottomSheet> sheet = BdBottomSheet::open(this, form, 0.9);
    // Shared by both handlers below, which run after showForm() has returned. It stays empty when
    // the sheet is dismissed without a save or delete, and then no message is shown.
    auto result = std::make_shared<std::optional<UnitFormResult>>();
    const QPointer<UnitsPage> self(this);
    connect(form, &UnitForm::closed, sheet.data(), [sheet, result](UnitFormResult outcome) {
        *result = outcome;
        if (sheet)
            sheet->dismiss();
    });
    connect(sheet.data(), &BdBottomSheet::dismissed, this, [self, result] {
        if (!self || !*result)
            return;
        // Waiting for dismissed, not closed, makes the message appear on the page after the sheet
        // has gone.
        BdSnackbar::success(self, **result == UnitFormResult::Deleted
                                      ? QStringLiteral("Satuan dihapus")
                                      : QStringLiteral("Satuan disimpan"));
    });
}

QWidget *unitsShellPage(const RoutePageContext &context, QWidget *parent)
{
    // Page and button are created without a parent and handed to the shell through the options;
    // the button's callback needs the page to exist whenever it is pressed.
    auto *page = new UnitsPage(context.container);
    auto *add = new BdButton(QStringLiteral("+ Tambah"), BdButtonVariant::Text);
    add->setObjectName(QStringLiteral("addUnitButton"));
    add->setExpand(false);
    add->setOnPressed([page] { page->showForm(std::nullopt); });
    AppShellOptions options;
    options.title = UnitsPage::title;
    options.body = page;
    options.actions = {add};
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
