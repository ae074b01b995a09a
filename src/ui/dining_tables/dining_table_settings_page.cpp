/*
 * Lets the user switch the table feature on or off and maintain the tables of the active branch.
 * The page listens to the feature flags, the active branch, the branch list and the table list,
 * and redraws the affected part when one of them changes. Tapping a card or the add button opens
 * the form sheet, which checks the input against the loaded tables before handing it to
 * DiningTableActions. Removal asks for confirmation first. The widgets must exist before the
 * listeners are registered, because the callbacks use them.
 */
#include "ui/dining_tables/dining_table_settings_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/feature_views.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_extra_icons.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_stack.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/dining_tables/dining_table_actions.h"
#include "application/dining_tables/dining_table_form.h"
#include "application/dining_tables/dining_table_providers.h"
#include "ui/finance/finance_forms.h"
#include "application/settings/feature_flags.h"
#include "ui/common/settings_detail_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

using TablesNotifier = std::shared_ptr<FutureNotifier<QList<DiningTable>>>;
using BranchesNotifier = std::shared_ptr<FutureNotifier<QList<Branch>>>;

// Plain text format keeps a table or branch name with markup characters as typed, where QLabel's
// automatic detection could render it as rich text. Long values wrap.
QLabel *text(const QString &value, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

// As an input-method hint, ImhDigitsOnly shapes the on-screen keyboard. The check of the value
// itself happens in save(), through checkDiningTableForm.
BdTextField *field(const QString &label, const QString &hint, bool number)
{
    auto *edit = new BdTextField;
    edit->setLabel(label);
    edit->setHint(hint);
    edit->setTextCapitalization(BdTextCapitalization::Sentences);
    if (number)
        edit->setKeyboardType(Qt::ImhDigitsOnly);
    return edit;
}

// "Indoor · 4 kursi · Urutan 1".
QString tableLine(const DiningTable &table)
{
    // An area of spaces counts as missing. With a blank area, no capacity and sort 0 the line
    // reads "Tanpa area · Urutan 0".
    const QString area = table.area.value_or(QString()).trimmed();
    QStringList parts{area.isEmpty() ? QStringLiteral("Tanpa area") : area};
    // This tests whether a capacity is set, not its value: a missing one drops the part, while a
    // stored 0 would read "0 kursi".
    if (table.capacity)
        parts << QString::number(*table.capacity) + QStringLiteral(" kursi");
    parts << QStringLiteral("Urutan ") + QString::number(table.sort);
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// Whether m_table is set decides between editing and adding. The body reads m_table and not the
// table parameter, which has already been moved from. The branch id is kept from the moment of
// opening, so a later change of the active branch does not redirect the save.
DiningTableFormSheet::DiningTableFormSheet(ProviderContainer &container, QString branchId,
                                           const QString &branchName,
                                           std::optional<DiningTable> table, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_branchId(std::move(branchId))
    , m_table(std::move(table))
{
    setObjectName(QStringLiteral("diningTableForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(12);
    column->addWidget(text(m_table ? QStringLiteral("Edit Meja") : QStringLiteral("Tambah Meja"),
                           AppTextRole::TitleMedium));
    column->addWidget(text(QStringLiteral("Meja akan disimpan untuk cabang aktif: ") + branchName
                               + QLatin1Char('.'),
                           AppTextRole::BodySmall, AppTextTone::Muted));
    m_name = field(QStringLiteral("Nama meja"), QStringLiteral("Contoh: Meja 01"), false);
    m_area = field(QStringLiteral("Area (opsional)"),
                   QStringLiteral("Contoh: Indoor atau Lantai 2"), false);
    m_capacity = field(QStringLiteral("Kapasitas (opsional)"), QStringLiteral("Contoh: 4"), true);
    m_sort = field(QStringLiteral("Urutan"), QStringLiteral("Contoh: 1"), true);
    m_name->setAutofocus(true);
    // Editing fills the fields from the given table, with a missing area or capacity as empty
    // text. Adding presets the sort field alone, to 0.
    if (m_table) {
        m_name->setText(m_table->name);
        m_area->setText(m_table->area.value_or(QString()));
        m_capacity->setText(m_table->capacity ? QString::number(*m_table->capacity) : QString());
        m_sort->setText(QString::number(m_table->sort));
    } else {
        m_sort->setText(QStringLiteral("0"));
    }
    // Submitting a field moves on from name to area, capacity and sort. The last one just drops
    // the focus, so submitting never saves by itself; that takes the button.
    m_name->setOnSubmitted([this](const QString &) { m_area->setFocus(); });
    m_area->setOnSubmitted([this](const QString &) { m_capacity->setFocus(); });
    m_capacity->setOnSubmitted([this](const QString &) { m_sort->setFocus(); });
    m_sort->setOnSubmitted([this](const QString &) { m_sort->clearFocus(); });
    column->addWidget(m_name);
    column->addWidget(m_area);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(m_capacity);
    pair->addWidget(m_sort);
    column->addLayout(pair);
    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary);
    m_save->setObjectName(QStringLiteral("saveTable"));
    m_save->setOnPressed([this] { save(); });
    column->addWidget(m_save);
}

// The flag and the button change together: the flag makes save() refuse a second run, even when it
// is called directly and not through the button.
void DiningTableFormSheet::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setLoading(saving);
}

// Checks the typed text, locks the form, then starts the write. A failed check returns before the
// lock, so the user can correct the fields and press again.
void DiningTableFormSheet::save()
{
    if (m_saving)
        return;
    // Stays unset while the table list has no value, which lets the check tell an unknown list
    // from an empty one.
    std::optional<QList<DiningTable>> shown;
    const AsyncValue<QList<DiningTable>> &listed = m_container.read(diningTablesProvider)->state();
    if (listed.hasValue())
        shown = listed.value();
    // No id means a new table. The check and the write get the same id, so both agree on whether a
    // table is being added or changed.
    const std::optional<QString> editedId =
        m_table ? std::optional<QString>(m_table->id) : std::nullopt;
    const DiningTableFormCheck check =
        checkDiningTableForm({m_name->text(), m_capacity->text(), m_sort->text()}, editedId, shown);
    if (check.error) {
        BdSnackbar::error(this, *check.error);
        return;
    }
    setSaving(true);
    // Empty text becomes no area at all. Nothing is trimmed here: two spaces are handed on as
    // typed, and tableLine is what treats them as blank for display.
    const QString typedArea = m_area->text();
    const std::optional<QString> area =
        typedArea.isEmpty() ? std::nullopt : std::optional<QString>(typedArea);
    // After a success m_saving stays set, so another press while the sheet closes cannot write the
    // table twice. A failure unlocks the form with its text intact for a new try.
    bdRunUseCase(this, DiningTableActions::save(m_container, m_branchId, editedId, check, area),
                 BdOutcome<WriteResult>{
                     .done =
                         [this](const WriteResult &result) {
                             // The window is fetched while the form still sits in it. The message
                             // is then shown on the window, because the sheet that holds the form
                             // is being dismissed.
                             QWidget *window = this->window();
                             if (BdBottomSheet *sheet = BdBottomSheet::shownOn(this))
                                 sheet->dismiss();
                             showFinanceWriteDone(window, QStringLiteral("Meja disimpan"), result);
                         },
                     .failed = [this] { setSaving(false); }});
}

// Two stacks are nested around the async view: the outer one chooses between the "no branch"
// notice and the list, the inner one between the "no tables" notice and the cards.
DiningTableSettingsPage::DiningTableSettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("diningTableSettingsPage"));
    m_switch = new BdSwitchTile(QStringLiteral("Aktifkan fitur Meja"));
    m_switch->setObjectName(QStringLiteral("tablesSwitch"));
    m_switch->setSubtitle(QStringLiteral("Tampilkan Daftar Meja dan pemilih meja di Kasir."));
    // The handler just writes the flag. The listener on that same flag sets the switch, so a
    // change made elsewhere shows up here too.
    m_switch->setOnChanged([this](bool on) {
        (void)m_container.read(featureFlagsProvider)->setEnabled(QString(FeatureKeys::Tables), on);
    });
    auto *module = new SettingsSectionCard(
        BdIcons::icon(BdIcon::TableRestaurant), QStringLiteral("Operasional Meja"),
        QStringLiteral("Data meja tetap tersimpan saat fitur dimatikan dan dapat digunakan "
                       "kembali kapan saja."),
        m_switch);

    m_heading = new SettingsSectionHeading(QStringLiteral("Daftar meja"), QString());

    // The order of adding fixes the indexes the branch listener uses: 0 is the "no branch" notice,
    // 1 the async view with the list.
    m_faces = new BdStack;
    auto *noBranch =
        new BdEmptyState(BdIcons::icon(BdIcon::Store), QStringLiteral("Belum ada cabang aktif"));
    noBranch->setObjectName(QStringLiteral("noBranchState"));
    noBranch->setMessage(
        QStringLiteral("Pilih cabang aktif terlebih dahulu dari pengaturan akun."));
    m_faces->addWidget(noBranch);

    // The same convention serves renderTables: 0 is the "no tables" notice, 1 the host of the
    // cards. Swapping the two additions would show the wrong face.
    m_listFaces = new BdStack;
    auto *empty =
        new BdEmptyState(BdIcons::icon(BdIcon::TableRestaurant), QStringLiteral("Belum ada meja"));
    empty->setObjectName(QStringLiteral("noTablesState"));
    empty->setMessage(QStringLiteral("Tambahkan meja pertama untuk cabang aktif ini."));
    m_listFaces->addWidget(empty);
    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    m_listFaces->addWidget(listHost);
    m_async = new BdAsyncView(m_listFaces);
    m_async->setOnRetry(retryOf(m_container, diningTablesProvider));
    m_faces->addWidget(m_async);
    auto *body = new SettingsDetailBody({module, m_heading, m_faces},
                                        SettingsDetailBody::floatingButtonSpace);

    // Created without a parent and left out of this page's layout. shellPage places it in the
    // floating holder, while the branch listener below goes on controlling its visibility.
    m_add = new BdButton(QStringLiteral("Meja"), BdButtonVariant::Primary);
    m_add->setObjectName(QStringLiteral("addTable"));
    m_add->setIcon(BdIcons::icon(BdIcon::Add));
    m_add->setExpand(false);
    m_add->setOnPressed([this] { openForm(std::nullopt); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body);

    container.listen<bool>(
        featureEnabledProvider(QString(FeatureKeys::Tables)), this,
        [this](const bool &on) { m_switch->setValue(on); }, true);
    // The QR button on a card depends on this flag, so a change rebuilds the cards from the tables
    // last kept in m_tables, without reloading them.
    container.listen<bool>(
        featureEnabledProvider(QString(FeatureKeys::SelfOrder)), this,
        [this](const bool &) { renderTables(m_tables); }, true);
    // An empty id is treated like no branch. The list face and the add button switch together, so
    // the button is not offered without a branch to save to.
    container.listen<std::optional<QString>>(
        operationalBranchProvider, this,
        [this](const std::optional<QString> &branch) {
            const bool has = branch && !branch->isEmpty();
            m_faces->setCurrentIndex(has ? 1 : 0);
            m_add->setVisible(has);
            renderHeading();
        },
        true);
    // The heading shows a name that comes from this list, which can arrive or change separately
    // from the branch id.
    container.listen<BranchesNotifier>(
        accessibleBranchesProvider, this, [this](const BranchesNotifier &) { renderHeading(); },
        true);
    container.listen<TablesNotifier>(
        diningTablesProvider, this,
        [this](const TablesNotifier &notifier) {
            m_async->setValue(notifier->state(),
                              [this](const QList<DiningTable> &tables) { renderTables(tables); });
        },
        true);
}

// The page is made without a parent and given to the shell as its body. Adding the button to the
// holder's layout gives it a new parent, but the page keeps its pointer to it.
QWidget *DiningTableSettingsPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new DiningTableSettingsPage(context.container);
    AppShellOptions options;
    options.title = QStringLiteral("Konfigurasi Meja");
    options.body = page;
    // The scaffold shows its floating action; the button inside comes and goes with the branch.
    auto *floating = new QWidget;
    auto *holder = new QVBoxLayout(floating);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(page->addButton());
    options.floatingAction = floating;
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// Turns the active branch id into a name. With neither a value nor an error the list is still
// loading and a waiting text is returned. An error, an unset branch, an id not in the list or a
// blank name all end in the general "Cabang aktif".
QString DiningTableSettingsPage::branchName() const
{
    const std::optional<QString> branch = m_container.read(operationalBranchProvider);
    const AsyncValue<QList<Branch>> &branches =
        m_container.read(accessibleBranchesProvider)->state();
    if (!branches.hasValue() && !branches.hasError())
        return QStringLiteral("Memuat nama cabang…");
    if (branches.hasValue() && !branches.hasError() && branch) {
        for (const Branch &candidate : branches.value()) {
            if (candidate.id == *branch && !candidate.name.isEmpty())
                return candidate.name;
        }
    }
    return QStringLiteral("Cabang aktif");
}

void DiningTableSettingsPage::renderHeading()
{
    const std::optional<QString> branch = m_container.read(operationalBranchProvider);
    m_heading->setDescription(
        branch && !branch->isEmpty()
            ? QStringLiteral("Cabang aktif: ") + branchName()
            : QStringLiteral("Pilih cabang aktif untuk melihat dan mengelola meja."));
}

// Rebuilds the whole list. The argument can be m_tables itself, when the self-order listener
// calls; QList copes with the self-assignment, and the loops below do not change the list they
// read.
void DiningTableSettingsPage::renderTables(const QList<DiningTable> &tables)
{
    m_tables = tables;
    // takeAt hands over the layout item but leaves its widget a child of the host, so both must be
    // released. deleteLater lets a card finish a handler that may still be running.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // Read once before the loop, so the cards of one pass agree on it.
    const bool selfOrder =
        m_container.read(featureEnabledProvider(QString(FeatureKeys::SelfOrder)));
    for (const DiningTable &table : tables)
        m_list->addWidget(tableCard(table, selfOrder));
    m_listFaces->setCurrentIndex(tables.isEmpty() ? 0 : 1);
}

// The handlers hold their own copy of the table, because m_tables is replaced at the next render
// and a reference into it would not last.
QWidget *DiningTableSettingsPage::tableCard(const DiningTable &table, bool selfOrder)
{
    auto *card = new BdCard;
    card->setObjectName(QStringLiteral("tableSettingsCard"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *icon = new BdIconLabel;
    icon->setIcon(BdIcons::icon(BdIcon::TableRestaurant));
    icon->setTone(AppTextTone::Primary);
    row->addWidget(icon);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *name = text(table.name, AppTextRole::TitleSmall);
    // Starts from the font the text role has set and changes just the weight, so it must come
    // after text(). Size and family remain those of the role.
    QFont semi = name->font();
    semi.setWeight(QFont::DemiBold);
    name->setFont(semi);
    lines->addWidget(name);
    lines->addWidget(text(tableLine(table), AppTextRole::BodySmall, AppTextTone::Muted));
    row->addLayout(lines, 1);
    auto *qr = new BdIconButton(BdIcons::icon(BdIcon::QrCode));
    qr->setObjectName(QStringLiteral("tableQr"));
    // Without self order the button stays in place but disabled, and its tooltip tells the user
    // what to switch on first.
    qr->setEnabled(selfOrder);
    qr->setToolTip(selfOrder ? QStringLiteral("QR Self Order")
                             : QStringLiteral("Aktifkan Self Order terlebih dahulu"));
    connect(qr, &QAbstractButton::clicked, this, [this, table] {
        (void)m_container.read(featureViewsProvider)->selfOrderQrSheet(this, m_container, table);
    });
    row->addWidget(qr);
    auto *remove = new BdIconButton(BdIcons::icon(BdExtraIcons::deleteOutline));
    remove->setObjectName(QStringLiteral("tableDelete"));
    remove->setToolTip(QStringLiteral("Hapus"));
    remove->setTone(AppTextTone::Error);
    // The explicit this-> is needed: the local button named remove hides the method of the same
    // name.
    connect(remove, &QAbstractButton::clicked, this, [this, table] { this->remove(table); });
    row->addWidget(remove);
    card->setChild(content);
    card->setOnTap([this, table] { openForm(table); });
    return card;
}

// Reads the branch again at the moment of the tap and does nothing without one. The form receives
// that id together with the name shown to the user, so the two belong to the same branch.
void DiningTableSettingsPage::openForm(const std::optional<DiningTable> &table)
{
    const std::optional<QString> branch = m_container.read(operationalBranchProvider);
    if (!branch || branch->isEmpty())
        return;
    auto *form = new DiningTableFormSheet(m_container, *branch, branchName(), table);
    BdBottomSheet::open(this, form, 0.9);
}

// The answer comes in a callback, possibly after the page has gone, so a QPointer guards it. A
// refusal or a vanished page ends here without any write.
void DiningTableSettingsPage::remove(const DiningTable &table)
{
    QPointer<DiningTableSettingsPage> page(this);
    BdConfirmOptions options;
    bdConfirm(
        this,
        QStringLiteral("Meja \"") + table.name + QStringLiteral("\" akan dihapus dari cabang ini."),
        QStringLiteral("Hapus meja?"), options, [page, table](bool confirmed) {
            if (!confirmed || !page)
                return;
            DiningTableSettingsPage *shown = page.data();
            // The handler reports the result but leaves the cards alone; they are redrawn when the
            // listener on diningTablesProvider delivers a new list.
            bdRunUseCase(shown, DiningTableActions::remove(shown->m_container, table),
                         BdOutcome<WriteResult>{.done = [shown](const WriteResult &result) {
                             showFinanceWriteDone(shown, QStringLiteral("Meja dihapus"), result);
                         }});
        });
}
