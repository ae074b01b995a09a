/*
 * Lists the staff and lets an owner invite a member or choose the branches a member may use, each
 * in a bottom sheet. ProStaffPage redraws its rows when the staff list or the viewer's role
 * changes, and opens no second sheet while m_sheet is set. Both sheets send their changes through
 * bdRunUseCase and hold a flag, m_sending or m_busy, that refuses another request while one runs.
 * BranchAssignSheet needs the branch list and then the member's assignments before it can draw its
 * boxes.
 */
#include "ui/staff/pro_staff_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/staff/staff_providers.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_stack.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_tappable.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/staff/staff_actions.h"
#include "ui/core/widgets/bd_button_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using StaffList = QList<StaffMember>;
using BranchListNotifier = std::shared_ptr<FutureNotifier<QList<Branch>>>;

constexpr double sheetHeightShare = 1.0;
constexpr BdIcon sendIcon = static_cast<BdIcon>(0xe163);

// Plain text is forced because a title can contain a member's name, which a label might otherwise
// take for rich text.
QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    AppTheme::setTextRole(title, AppTextRole::TitleLarge);
    return title;
}

// A round letter for the member.
class StaffAvatar final : public QWidget
{
public:
    // The letter is fixed when the avatar is made: "budi" gives "B", and an empty name gives "?".
    StaffAvatar(const QString &name, QWidget *parent)
        : QWidget(parent)
        , m_letter(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper())
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Colours and font are read at each paint, so a repaint is enough to follow a theme
        // change.
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toColor(colors.primaryContainer));
        painter.drawEllipse(rect());
        // The circle was drawn without a pen to avoid an outline, but text is drawn with the pen,
        // so one has to be set again.
        painter.setPen(toColor(colors.onSurface));
        painter.setFont(AppTheme::current().text.style(AppTextRole::TitleMedium).font());
        painter.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// A member's avatar, name, e-mail and role chip. The row does not decide what a tap does:
// ProStaffPage::render() sets the action, and only for an owner, which is also when the subtitle
// mentions tapping.
class StaffRow final : public BdTappable
{
public:
    StaffRow(const StaffMember &member, const RoleIds &ids, bool ownerViewing, bool tablet,
             QWidget *parent = nullptr)
        : BdTappable(parent)
    {
        setObjectName(QStringLiteral("staffRow"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(16);
        row->addWidget(new StaffAvatar(member.name, this), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new QLabel(member.name, this);
        m_title->setTextFormat(Qt::PlainText);
        // On a tablet the name stays on one line; on a phone it may wrap.
        m_title->setWordWrap(!tablet);
        AppTheme::setTextRole(m_title, AppTextRole::BodyLarge);
        const bool ownerMember = member.isOwner(ids);
        // The hint about branches is left out on an owner's row, because owners have every branch
        // and there is nothing to choose. A tap there still opens the sheet, which says just that.
        m_subtitle = new QLabel(ownerViewing && !ownerMember
                                    ? member.email + QStringLiteral(" · ketuk untuk atur cabang")
                                    : member.email,
                                this);
        m_subtitle->setObjectName(QStringLiteral("staffSubtitle"));
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setWordWrap(true);
        AppTheme::setTextRole(m_subtitle, AppTextRole::BodySmall);
        AppTheme::setTextTone(m_subtitle, AppTextTone::Muted);
        texts->addWidget(m_title);
        texts->addWidget(m_subtitle);
        row->addLayout(texts, 1);
        m_chip = new QLabel(member.roleLabel(ids), this);
        m_chip->setObjectName(QStringLiteral("roleChip"));
        AppTheme::setTextRole(m_chip, AppTextRole::LabelSmall);
        const AppColorScheme &colors = AppTheme::current().colors;
        // An owner's chip is filled while other roles get only the outline.
        m_chip->setStyleSheet(
            QStringLiteral("QLabel { border-radius: 8px; padding: 2px 8px; border: 1px solid %1;"
                           " background: %2; }")
                .arg(toColor(colors.outline).name(), ownerMember
                                                         ? toColor(colors.primaryContainer).name()
                                                         : QStringLiteral("transparent")));
        row->addWidget(m_chip, 0, Qt::AlignVCenter);
    }

    [[nodiscard]] QLabel *subtitle() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Child widgets paint after their parent, so the shade lies beneath the avatar and texts.
        if (const std::optional<QColor> shade = tapShade()) {
            QPainter painter(this);
            painter.fillRect(rect(), *shade);
        }
    }

private:
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_chip = nullptr;
};

} // namespace

// All three fields are judged after trimming, in the same form submit() sends them. A password of
// seven characters with a blank on each side is nine long but counts as seven and is refused. The
// e-mail is tested only for an "@".
bool inviteFieldsValid(const QString &name, const QString &email, const QString &password)
{
    return !name.trimmed().isEmpty() && email.trimmed().contains(QLatin1Char('@'))
           && password.trimmed().size() >= 8;
}

InviteStaffSheet::InviteStaffSheet(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("inviteStaffSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 16);
    column->setSpacing(12);
    column->addWidget(titleLabel(QStringLiteral("Undang Staf"), this));
    // Makes a text field, adds it to the column and has each edit run refresh(). Since refresh()
    // uses m_send, which is created last, no field may report a change while the constructor is
    // still running.
    const auto field = [this, column](const QString &label) {
        auto *text = new BdTextField(this);
        text->setLabel(label);
        text->setOnChanged([this](const QString &) { refresh(); });
        column->addWidget(text);
        return text;
    };
    m_name = field(QStringLiteral("Nama"));
    m_email = field(QStringLiteral("Email"));
    m_email->setKeyboardType(Qt::ImhEmailCharactersOnly);
    m_email->setTextCapitalization(BdTextCapitalization::None);
    m_password = field(QStringLiteral("Kata sandi (min. 8 karakter)"));
    m_password->setObscureText(true);
    m_role = new BdSelect(this);
    m_role->setLabel(QStringLiteral("Peran"));
    // Each item holds its StaffRole as an int, which submit() casts back. The owner role is not on
    // offer.
    m_role->setItems({{QStringLiteral("Kasir — hanya transaksi penjualan"),
                       QVariant::fromValue(int(StaffRole::Kasir))},
                      {QStringLiteral("Admin — kelola data & laporan"),
                       QVariant::fromValue(int(StaffRole::Admin))}});
    m_role->setValue(int(StaffRole::Kasir));
    m_role->setOnChanged([this](const QVariant &value) {
        // A cleared selection falls back to Kasir, so submit() does not read a role from an
        // invalid value.
        m_role->setValue(value.isValid() ? value : QVariant(int(StaffRole::Kasir)));
    });
    column->addWidget(m_role);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("inviteError"));
    m_error->setWordWrap(true);
    AppTheme::setTextRole(m_error, AppTextRole::BodyMedium);
    AppTheme::setTextTone(m_error, AppTextTone::Error);
    m_error->hide();
    column->addWidget(m_error);
    m_send = new BdButton(QStringLiteral("Kirim Undangan"), BdButtonVariant::Primary, this);
    m_send->setObjectName(QStringLiteral("sendInviteButton"));
    m_send->setIcon(BdIcons::icon(sendIcon));
    column->addWidget(m_send);
    // With the fields still empty, this first call leaves the button disabled.
    refresh();
}

// Works out the state of the button and the role list from the field contents and m_sending. It
// has to run after every change to either, or the button keeps its previous handler.
void InviteStaffSheet::refresh()
{
    const bool valid = inviteFieldsValid(m_name->text(), m_email->text(), m_password->text());
    m_send->setLoading(m_sending);
    // Without a handler the button is disabled.
    if (valid && !m_sending)
        m_send->setOnPressed([this] { submit(); });
    else
        m_send->setOnPressed({});
    m_role->setEnabled(!m_sending);
}

void InviteStaffSheet::submit()
{
    if (m_sending)
        return;
    // The button has no handler while the fields are invalid, so this check covers a call that did
    // not come through it and answers with a message.
    if (!inviteFieldsValid(m_name->text(), m_email->text(), m_password->text())) {
        m_error->setText(QStringLiteral("Lengkapi nama, email valid, & sandi min. 8 karakter."));
        m_error->show();
        return;
    }
    // The flag is set before refresh(), which then takes the handler off the button and shows it
    // as loading.
    m_sending = true;
    m_error->hide();
    refresh();
    // The values are read and trimmed as the request is made, so later edits do not reach it. On
    // success the sheet only emits invited() and leaves closing to the page; m_sending stays set,
    // so nothing more can be sent from it.
    bdRunUseCase(
        this,
        StaffActions::invite(m_container, m_email->text().trimmed(), m_name->text().trimmed(),
                             m_password->text().trimmed(), StaffRole(m_role->value().toInt())),
        BdOutcome<QString>{.done = [this](const QString &) { Q_EMIT invited(); },
                           .failed =
                               [this] {
                                   // Clearing the flag before refresh() gives the button its
                                   // handler back, and the fields keep their text for another try.
                                   m_sending = false;
                                   refresh();
                               },
                           .describe =
                               bdSays(QStringLiteral("Gagal mengundang (email sudah dipakai "
                                                     "/ izin?).")),
                           .show =
                               [this](const QString &problem) {
                                   // The problem is shown inside the sheet, next to the fields it
                                   // concerns.
                                   m_error->setText(problem);
                                   m_error->show();
                               }});
}

BranchAssignSheet::BranchAssignSheet(ProviderContainer &container, StaffMember member,
                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_member(std::move(member))
{
    setObjectName(QStringLiteral("branchAssignSheet"));
    // From here on the code uses m_member, since the parameter has been moved from.
    const RoleIds ids = container.read(roleIdsProvider);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 16);
    column->setSpacing(12);
    column->addWidget(titleLabel(QStringLiteral("Akses Cabang — ") + m_member.name, this));
    const bool ownerMember = m_member.isOwner(ids);
    // The role is put in lower case to fit into the sentence: a label "Kasir" gives "Pilih cabang
    // yang boleh diakses kasir ini."
    m_line =
        new QLabel(ownerMember ? QStringLiteral("Owner memiliki akses ke semua cabang.")
                               : QStringLiteral("Pilih cabang yang boleh diakses ")
                                     + m_member.roleLabel(ids).toLower() + QStringLiteral(" ini."),
                   this);
    m_line->setWordWrap(true);
    AppTheme::setTextRole(m_line, AppTextRole::BodyMedium);
    column->addWidget(m_line);
    // The order in which the faces are added matters: loading is 0, the empty text 1 and the list
    // 2, and render() selects the list by that number.
    m_faces = new BdStack(this);
    auto *loading = new BdLoading(m_faces);
    loading->setFixedHeight(100);
    m_faces->addWidget(loading);
    m_empty = new QLabel(QStringLiteral("Belum ada cabang. Tambahkan cabang dahulu."), m_faces);
    m_empty->setWordWrap(true);
    m_faces->addWidget(m_empty);
    auto *list = new QWidget(m_faces);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    m_faces->addWidget(list);
    column->addWidget(m_faces);
    // For an owner only the sentence above remains visible, as there are no boxes to tick.
    m_faces->setVisible(!ownerMember);
    load();
}

// Loads in two steps: the branches come from branchesProvider, then the member's assignments are
// requested. If the branches are not ready it leaves the rest to awaitBranches(), which calls it
// again later.
void BranchAssignSheet::load()
{
    const AsyncValue<QList<Branch>> branches = m_container.read(branchesProvider)->state();
    if (branches.isLoading() || !branches.hasValue()) {
        awaitBranches();
        return;
    }
    m_branches = branches.value();
    whenFinished(StaffActions::branchAssignments(m_container, m_member.id), this,
                 [this](const QFuture<QHash<QString, QString>> &done) {
                     try {
                         // result() throws again whatever made the request fail, which is why it
                         // is read inside the try.
                         m_assignments = QFuture<QHash<QString, QString>>(done).result();
                     } catch (...) {
                         return; // the progress indicator stays
                     }
                     // toggle() ignores clicks until this is set, because without the assignments
                     // it could not tell which access already exists.
                     m_loaded = true;
                     render();
                 });
}

// Waits for the branch list with a single listener. A non-zero m_waitListener means one is already
// in place, so repeated calls do not add more.
void BranchAssignSheet::awaitBranches()
{
    if (m_waitListener)
        return;
    m_waitListener = m_container.listen<BranchListNotifier>(
        branchesProvider, this, [this](const BranchListNotifier &list) {
            const AsyncValue<QList<Branch>> &state = list->state();
            // Loading and failed states are passed over, and the listener stays until a usable
            // list arrives.
            if (state.isLoading() || !state.hasValue() || state.hasError())
                return;
            // The listener is removed and its id cleared before load(), because load() may have to
            // wait again and awaitBranches() would return at once if the old id were still set.
            m_container.removeListener(m_waitListener);
            m_waitListener = 0;
            load();
        });
}

// Rebuilds the boxes from m_branches, m_assignments and m_busy. Nothing is kept in the boxes
// themselves, so a change to one of these shows only after another call.
void BranchAssignSheet::render()
{
    // render() can run inside a checkbox's own clicked signal, by way of toggle(). The old boxes,
    // and the branch id their handlers captured, therefore have to outlive this call.
    bdClearLayout(m_rows, BdClear::Later);
    m_boxes.clear();
    if (m_branches.isEmpty()) {
        m_faces->setCurrentWidget(m_empty);
        return;
    }
    for (const Branch &branch : m_branches) {
        auto *box = new QCheckBox(bdButtonText(branch.name));
        // The assignments are keyed by branch id, and the mere presence of a key means access.
        box->setChecked(m_assignments.contains(branch.id));
        box->setEnabled(!m_busy);
        m_rows->addWidget(box);
        // A missing address and a blank one are treated alike: no line is added.
        const QString address = branch.address.value_or(QString()).trimmed();
        if (!address.isEmpty()) {
            auto *description = new QLabel(address);
            description->setContentsMargins(28, 0, 0, 4);
            AppTheme::setTextRole(description, AppTextRole::BodySmall);
            AppTheme::setTextTone(description, AppTextTone::Muted);
            m_rows->addWidget(description);
        }
        m_boxes.insert(branch.id, box);
        // clicked comes only from the user, whereas toggled would also fire for setChecked(). The
        // id is copied so that the handler does not depend on the loop's branch.
        connect(box, &QCheckBox::clicked, this,
                [this, id = branch.id](bool checked) { toggle(id, checked); });
    }
    m_faces->setCurrentIndex(2);
}

// Handles one click. The new tick is not trusted yet: boxes are redrawn from the unchanged
// assignments and disabled. Ticking an unticked branch thus shows it unticked and greyed until the
// request succeeds, and then ticked.
void BranchAssignSheet::toggle(const QString &branchId, bool checked)
{
    if (m_busy || !m_loaded)
        return;
    m_busy = true;
    render();
    // The stored string of an existing assignment goes along with the request; a branch without
    // one sends none, which is kept distinct from an empty string.
    const std::optional<QString> assignment = m_assignments.contains(branchId)
                                                  ? std::optional(m_assignments.value(branchId))
                                                  : std::nullopt;
    // The boxes are drawn enabled only if m_busy is already false when done or failed runs, so
    // busy has to be reported before either.
    bdRunUseCase(
        this,
        StaffActions::setBranchAccess(m_container, m_member.id, branchId, checked, assignment),
        BdOutcome<QHash<QString, QString>>{
            .busy = [this](bool busy) { m_busy = busy; },
            .done =
                [this](const QHash<QString, QString> &assignments) {
                    // The answer replaces the whole map rather than one entry, so it must hold all
                    // of the member's assignments.
                    m_assignments = assignments;
                    render();
                },
            .failed = [this] { render(); },
            .describe = bdSays(QStringLiteral("Gagal memperbarui akses cabang"))});
}

ProStaffPage::ProStaffPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("proStaffPage"));
    // The action is made without a parent and is not placed on the page; shellPage() hands it to
    // the shell.
    m_invite = new BdTopBarAction(BdIcons::icon(BdIcon::PersonAdd), QStringLiteral("Undang"));
    m_invite->setObjectName(QStringLiteral("inviteStaffAction"));
    m_invite->setOnPressed([this] { openInvite(); });

    m_faces = new QStackedWidget;
    // The rows have a layout of their own inside a column that ends in a stretch. The stretch
    // keeps a short list at the top, and being outside m_rows it is neither removed nor counted
    // when render() refills the rows.
    auto *list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    auto *listColumn = new QWidget;
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(list);
    listLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(listColumn);
    m_faces->addWidget(scroll);
    m_empty = new QLabel(QStringLiteral("Belum ada staf."));
    m_empty->setAlignment(Qt::AlignCenter);
    m_faces->addWidget(m_empty);

    m_async = new BdAsyncView(m_faces);
    m_async->errorTitle()->setText(QStringLiteral("Daftar staf belum dapat dimuat."));
    // The exception is ignored and the same advice is shown for every failure.
    m_async->setErrorText([](const std::exception_ptr &) {
        return QStringLiteral("Periksa koneksi, lalu coba lagi.");
    });
    m_async->setOnRetry(retryOf(m_container, staffProvider));
    m_async->retryButton()->setLabel(QStringLiteral("Coba Lagi"));
    m_async->retryButton()->setVariant(BdButtonVariant::Secondary);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_async);

    // The delivered value is not used, as render() reads both the staff list and the role itself.
    const auto redraw = [this](const auto &) { render(); };
    m_container.listen<std::shared_ptr<FutureNotifier<StaffList>>>(staffProvider, this, redraw);
    m_container.listen<StaffRole>(currentStaffRoleProvider, this, redraw);
    render();
}

QWidget *ProStaffPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    // The page has to exist before the options are complete, because it supplies both the body and
    // the invite action.
    auto *page = new ProStaffPage(context.container);
    AppShellOptions options;
    options.title = QStringLiteral("Staf");
    options.body = page;
    options.actions = {page->inviteAction()};
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// m_rows also holds the dividers, so rows are picked out by object name: three members make five
// items, of which three are returned.
QList<QWidget *> ProStaffPage::rows() const
{
    QList<QWidget *> shown;
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget *row = m_rows->itemAt(i)->widget(); row && row->objectName() == "staffRow")
            shown.append(row);
    return shown;
}

void ProStaffPage::render()
{
    const bool owner = m_container.read(currentStaffRoleProvider) == StaffRole::Owner;
    // Only an owner sees the invite action, and below only an owner's rows receive a tap handler.
    // Both follow the role through the listener set up in the constructor.
    m_invite->setVisible(owner);
    const RoleIds ids = m_container.read(roleIdsProvider);
    const bool tablet = BreakpointX::isTablet(window()->size());
    m_async->setValue(m_container.read(staffProvider)->state(), [&](const StaffList &staff) {
        // The layout must be empty after this line, since the divider test below relies on its
        // count. Widgets are released later because a redraw may start while one of the rows is
        // still handling a tap.
        bdClearLayout(m_rows, BdClear::Later);
        if (staff.isEmpty()) {
            m_faces->setCurrentWidget(m_empty);
            return;
        }
        m_faces->setCurrentIndex(0);
        for (const StaffMember &member : staff) {
            // A divider goes in before each row but the first, so none trails after the last.
            if (m_rows->count() > 0)
                m_rows->addWidget(bdListDivider());
            // The tap handler keeps its own copy of the member, because the staff list passed in
            // here may be gone by the time of the tap.
            auto *row = new StaffRow(member, ids, owner, tablet);
            if (owner)
                row->setOnTap([this, member] { openAccess(member); });
            m_rows->addWidget(row);
        }
    });
}

// A second tap while a sheet is open does nothing, so sheets do not pile up.
void ProStaffPage::openInvite()
{
    if (m_sheet)
        return;
    auto *sheet = new InviteStaffSheet(m_container);
    m_sheet = BdBottomSheet::open(this, sheet, sheetHeightShare);
    // The sheet reports success and the page reacts: it dismisses the sheet first and then shows
    // the message on itself, where it remains visible after the sheet has gone.
    connect(sheet, &InviteStaffSheet::invited, this, [this] {
        if (m_sheet)
            m_sheet->dismiss();
        BdSnackbar::success(this, QStringLiteral("Staf berhasil diundang"));
    });
}

// Shares m_sheet with openInvite(), so an open invitation also blocks this sheet, and the other
// way round.
void ProStaffPage::openAccess(const StaffMember &member)
{
    if (m_sheet)
        return;
    m_sheet =
        BdBottomSheet::open(this, new BranchAssignSheet(m_container, member), sheetHeightShare);
}
