/*
 * Shows the user's account as a phone list or a tablet overview and carries out the sign-out.
 * Listeners in the constructor and a change of window class lead to render(), which discards the
 * old content and builds a new one from the providers' current values. The AccountView functions
 * hold texts and menu rules apart from the widgets. A sign-out runs from logout() through its
 * questions to signOut(), which sets m_signingOut, covers the window and undoes both when the work
 * ends; isBusy() guards the entry to both methods.
 */
#include "ui/account/account_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "foundation/models/staff_role.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/feature_views.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/session/session_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_menu_view.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_wrap_grid.h"
#include "ui/account/business_profile_page.h"
#include "ui/account/password_change_page.h"
#include "ui/account/profile_change_page.h"
#include "ui/auth/sign_out_flow.h"
#include "ui/backup/backup_page.h"
#include "ui/pro/pro_upgrade_wizard_page.h"
#include "ui/backup/exit_backup_dialog.h"
#include "ui/help/help_center_page.h"
#include "application/settings/settings_providers.h"

#include <QAccessible>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr BdIcon logoutIcon = static_cast<BdIcon>(0xe9ba);
constexpr BdIcon cloudDoneIcon = static_cast<BdIcon>(0xe2bf);
constexpr BdIcon storageIcon = static_cast<BdIcon>(0xe1db);
constexpr BdIcon shieldIcon = static_cast<BdIcon>(0xe9e0);

// fromRgba keeps the alpha that QColor's QRgb constructor drops, and HexArgb writes it first, a
// form Qt style sheets read: 0x80ff0000 becomes "#80ff0000".
QString css(QRgb color)
{
    return QColor::fromRgba(color).name(QColor::HexArgb);
}

QLabel *label(const QString &text, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    auto *shown = new QLabel(text);
    AppTheme::setTextRole(shown, role);
    AppTheme::setTextTone(shown, tone);
    return shown;
}

QLabel *oneLine(const QString &text, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    QLabel *shown = label(text, role, tone);
    // Ignored takes the text's width out of the layout's sums, so a long value cannot widen its
    // card; text that does not fit is cut without an ellipsis.
    shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    shown->setMinimumWidth(0);
    return shown;
}

// One line cut with an ellipsis at its end, so a long e-mail or name keeps its start.
BdElidedLabel *elided(const QString &text, AppTextRole role,
                      AppTextTone tone = AppTextTone::Default, int weight = 0)
{
    auto *shown = new BdElidedLabel(role);
    shown->setText(text);
    shown->setTone(tone);
    if (weight > 0)
        shown->setWeight(weight);
    return shown;
}

// The round avatar with the name's initial.
QLabel *avatar(const QString &name, int size)
{
    const QString trimmed = name.trimmed();
    // A blank name falls back to "B", so the circle is never empty; otherwise the first character
    // after leading spaces is taken, " ani" giving "A".
    const QString initial = trimmed.isEmpty() ? QStringLiteral("B") : trimmed.left(1).toUpper();
    auto *circle = new QLabel(initial);
    circle->setObjectName(QStringLiteral("accountAvatar"));
    circle->setAlignment(Qt::AlignCenter);
    circle->setFixedSize(size, size);
    // Radius and font follow the size in whole numbers: 52 gives a radius of 26, a full circle,
    // and 52 * 2 / 5 = 20 px text; 56 gives 28 and 22 px.
    circle->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: "
                                         "%2px; font-weight: 700; font-size: %3px; }")
                              .arg(css(AppTheme::current().colors.primary))
                              .arg(size / 2)
                              .arg(size * 2 / 5));
    return circle;
}

QLabel *pill(const QString &text)
{
    QLabel *shown = label(text, AppTextRole::LabelMedium, AppTextTone::Primary);
    shown->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: "
                                        "2px 10px; }")
                             .arg(css(AppTheme::current().colors.primaryContainer)));
    shown->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return shown;
}

QLabel *iconBox(BdIcon icon, int size = 36)
{
    auto *box = new QLabel(BdIcons::text(icon));
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(size, size);
    // The glyph is a character of the icon font, so the style sheet must name that font family.
    // Its size is half the box plus 2: 20 px in a box of 36, 18 px in one of 32.
    box->setStyleSheet(QStringLiteral("QLabel { font-family: '%1'; font-size: %2px; color: %3; "
                                      "background: %4; border-radius: 8px; }")
                           .arg(QString::fromLatin1(BdIcons::fontFamily))
                           .arg(size / 2 + 2)
                           .arg(css(AppTheme::current().colors.primary))
                           .arg(css(AppTheme::current().colors.primaryContainer)));
    return box;
}

QWidget *outlinedPanel(QWidget *child, bool tinted)
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("accountPanel"));
    const AppColorScheme &colors = AppTheme::current().colors;
    // The selector names this frame by its object name, because a bare rule would reach the child
    // widgets too and give each of them the border and background.
    panel->setStyleSheet(
        QStringLiteral("QFrame#accountPanel { background: %1; border: 1px solid %2;"
                       " border-radius: 8px; }")
            .arg(css(tinted ? colors.primaryContainer : colors.surface))
            .arg(css(colors.outline)));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(child);
    return panel;
}

// Without a default label the compiler can warn when a new AccountTarget has no case; a value
// outside the enum gets an empty icon. Only the backup icon depends on where the data is kept.
QIcon iconOf(AccountTarget target, bool cloudDirect)
{
    switch (target) {
    case AccountTarget::BusinessProfile:
        return BdIcons::icon(BdIcon::Storefront);
    case AccountTarget::Profile:
        return BdIcons::icon(BdIcon::Person);
    case AccountTarget::Password:
        return BdIcons::icon(BdIcon::Lock);
    case AccountTarget::Branches:
        return BdIcons::icon(BdIcon::AccountTree);
    case AccountTarget::Staff:
        return BdIcons::icon(BdIcon::Badge);
    case AccountTarget::Backup:
        return BdIcons::icon(cloudDirect ? cloudDoneIcon : BdIcon::Backup);
    case AccountTarget::Migration:
        return BdIcons::icon(BdIcon::CloudUpload);
    case AccountTarget::Help:
        return BdIcons::icon(BdIcon::Help);
    }
    return {};
}

// The dimmed layer over the whole window while a sign-out runs; it swallows every input.
class LogoutLoadingOverlay final : public QWidget
{
public:
    explicit LogoutLoadingOverlay(QWidget *window)
        : QWidget(window)
    {
        setObjectName(QString::fromLatin1(AccountPage::overlayName));
        setAccessibleName(QStringLiteral("Sedang keluar dari akun"));
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        auto *center = new QVBoxLayout(this);
        auto *card = new BdCard;
        card->setFixedWidth(260);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setSpacing(8);
        auto *spinner = new BdLoading;
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        QLabel *title = label(QStringLiteral("Sedang keluar..."), AppTextRole::TitleSmall);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-weight: 700;"));
        QLabel *wait = label(QStringLiteral("Mohon tunggu sebentar."), AppTextRole::BodySmall,
                             AppTextTone::Muted);
        wait->setAlignment(Qt::AlignCenter);
        // One live region: the texts are not read one by one.
        for (QLabel *part : {title, wait})
            part->setAccessibleName(QString());
        column->addWidget(title);
        column->addWidget(wait);
        card->setChild(body);
        center->addWidget(card, 0, Qt::AlignCenter);
        // The overlay is a child of the window, not of the page, and no layout sizes it. It must
        // take the window's rectangle itself, here and on each later resize of the window.
        setGeometry(window->rect());
        window->installEventFilter(this);
        show();
        raise();
        // Taking the focus leads keys to the empty keyPressEvent below instead of the button or
        // field that had it before.
        setFocus();
        QAccessibleEvent shown(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&shown);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // A child added to the window later would stack above the overlay, so it raises itself
        // again. The filter only watches and returns false, leaving the event to the window.
        if (watched == parent() && event->type() == QEvent::ChildAdded)
            raise();
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
    // An empty body leaves the event accepted; the QWidget versions would ignore it and let it
    // travel to the parent.
    void mousePressEvent(QMouseEvent *) override {}
    void keyPressEvent(QKeyEvent *) override {}
};

} // namespace

namespace AccountView {

QString roleLabel(StaffRole role)
{
    switch (role) {
    case StaffRole::Owner:
        return QStringLiteral("Owner");
    case StaffRole::Admin:
        return QStringLiteral("Admin");
    case StaffRole::Kasir:
        return QStringLiteral("Kasir");
    }
    return {};
}

QString modeLabel(AppMode mode)
{
    return mode == AppMode::Pro ? QStringLiteral("Pro") : QStringLiteral("Lite");
}

QString nameOf(const std::optional<DirectusUser> &user)
{
    return user ? user->displayName() : QStringLiteral("Pengguna");
}

QString emailOf(const std::optional<DirectusUser> &user)
{
    // A blank address counts as none and shows "-"; one that has text is returned as stored,
    // without trimming.
    if (!user || !user->email || user->email->trimmed().isEmpty())
        return QStringLiteral("-");
    return *user->email;
}

// The stored name goes before the tenant's, and a blank one counts as missing: stored "  " with
// tenant " Toko A " gives "Toko A". Nothing is returned when neither has text, so the caller picks
// the placeholder.
std::optional<QString> businessName(const std::optional<QString> &stored,
                                    const std::optional<QString> &tenant)
{
    for (const std::optional<QString> &name : {stored, tenant})
        if (name && !name->trimmed().isEmpty())
            return name->trimmed();
    return std::nullopt;
}

QString migrationLabel(AppMode mode, bool migrated)
{
    // The mode is tested first, so a lite account reads as needing no migration even when
    // `migrated` is true.
    if (mode != AppMode::Pro)
        return QStringLiteral("Tidak diperlukan");
    return migrated ? QStringLiteral("Migrasi cloud selesai")
                    : QStringLiteral("Belum dimigrasikan");
}

// The order of groups and items here is the order in the menu. The first and last groups are there
// for every role, the one for branches and staff only in pro and not for Kasir. An owner in pro
// gets 3, 2 and 3 items, an owner in lite 3 and 2, an admin in pro 2, 2 and 1, and a Kasir 2 and 1
// in either mode.
QList<AccountMenuGroup> menu(StaffRole role, AppMode mode, bool cloudDirect)
{
    const bool owner = role == StaffRole::Owner;
    const bool pro = mode == AppMode::Pro;
    QList<AccountMenuGroup> groups;
    AccountMenuGroup profile{QStringLiteral("Profil & keamanan"), {}};
    if (owner)
        profile.items << AccountMenuItem{AccountTarget::BusinessProfile,
                                         QStringLiteral("Profil Bisnis"),
                                         QStringLiteral("Nama dan logo bisnis pada struk")};
    profile.items << AccountMenuItem{AccountTarget::Profile, QStringLiteral("Ubah Profil"),
                                     QStringLiteral("Nama, email dan data diri")}
                  << AccountMenuItem{AccountTarget::Password, QStringLiteral("Kata Sandi"),
                                     QStringLiteral("Keamanan akses akun")};
    groups << profile;
    if (pro && role != StaffRole::Kasir) {
        groups << AccountMenuGroup{QStringLiteral("Cabang & staf"),
                                   {{AccountTarget::Branches, QStringLiteral("Cabang"),
                                     owner ? QStringLiteral("Pilih dan kelola cabang")
                                           : QStringLiteral("Pilih cabang yang ditugaskan")},
                                    {AccountTarget::Staff, QStringLiteral("Staf"),
                                     QStringLiteral("Anggota tim dan peran")}}};
    }
    AccountMenuGroup data{QStringLiteral("Data & dukungan"), {}};
    if (owner)
        data.items << AccountMenuItem{AccountTarget::Backup, QStringLiteral("Backup Data"),
                                      cloudDirect ? QStringLiteral("Data Pro tersinkron ke cloud")
                                                  : QStringLiteral("Cadangkan dan pulihkan data")};
    if (owner && pro)
        data.items << AccountMenuItem{AccountTarget::Migration, QStringLiteral("Migrasi ke Cloud"),
                                      QStringLiteral("Unggah data lokal ke Brindo Pro")};
    data.items << AccountMenuItem{AccountTarget::Help, QStringLiteral("Bantuan Brindo"),
                                  QStringLiteral("Panduan dan hubungi support")};
    groups << data;
    return groups;
}

// Both limits belong to the wider side: 720 gives 4 columns, 719 and 480 give 2, and 479 gives 1.
// The tablet layout hands this function itself, not a fixed count, to its BdWrapGrid.
int metricColumns(int width)
{
    if (width >= 720)
        return 4;
    return width >= 480 ? 2 : 1;
}

} // namespace AccountView

namespace {

// Children stand in one row from `rowWidth` wide, otherwise as the narrow layout places them.
class WidthSwitch final : public QWidget
{
public:
    using Place = std::function<void(QGridLayout *, bool wide)>;
    WidthSwitch(int rowWidth, Place place)
        : m_rowWidth(rowWidth)
        , m_place(std::move(place))
    {
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(12);
        // The first placement runs inside the constructor, so the widgets that `place` captures
        // must exist by then. It is the narrow one; a resize event corrects it when the widget
        // turns out wide.
        apply(false);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        apply(event->size().width() >= m_rowWidth);
    }

private:
    void apply(bool wide)
    {
        // m_wide is empty before the first call, which is why that call places the children
        // whatever its argument. After it only a crossing of the row width does: resizes on one
        // side of it leave the grid alone.
        if (m_wide && *m_wide == wide)
            return;
        m_wide = wide;
        // Taking an item out of the grid leaves its widget a child of this one, so the place
        // function can add the same widgets again in other cells.
        while (m_grid->count() > 0)
            m_grid->takeAt(0);
        // Column stretches outlive the items, so a column widened by one arrangement must be reset
        // before the other is placed. Three columns cover what the place functions below use.
        for (int c = 0; c < 3; ++c)
            m_grid->setColumnStretch(c, 0);
        m_place(m_grid, wide);
    }

    int m_rowWidth;
    Place m_place;
    QGridLayout *m_grid = nullptr;
    std::optional<bool> m_wide;
};

QWidget *metricCard(BdIcon icon, const QString &title, const QString &value, const QString &note)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(iconBox(icon, 32));
    column->addWidget(oneLine(title, AppTextRole::LabelMedium, AppTextTone::Muted));
    QLabel *bold = oneLine(value, AppTextRole::TitleMedium);
    bold->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(bold);
    column->addWidget(oneLine(note, AppTextRole::BodySmall, AppTextTone::Muted));
    return outlinedPanel(body, false);
}

// One line of a detail panel. `loading` wins over the rest: a skeleton stands in for the value and
// `highlighted` has no effect. Rows given with two fields are neither loading nor highlighted.
struct DetailRow
{
    QString label;
    QString value;
    bool loading = false;
    bool highlighted = false;
};

QWidget *detailPanel(BdIcon icon, const QString &title, const QString &subtitle,
                     const QList<DetailRow> &rows)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(iconBox(icon));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *bold = oneLine(title, AppTextRole::TitleSmall);
    bold->setStyleSheet(QStringLiteral("font-weight: 700;"));
    titles->addWidget(bold);
    titles->addWidget(oneLine(subtitle, AppTextRole::BodySmall, AppTextTone::Muted));
    head->addLayout(titles, 1);
    column->addLayout(head);
    for (const DetailRow &row : rows) {
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(
            QStringLiteral("color: %1;").arg(css(AppTheme::current().colors.outline)));
        column->addWidget(line);
        auto *cells = new QHBoxLayout;
        cells->addWidget(label(row.label, AppTextRole::BodyMedium, AppTextTone::Muted));
        cells->addStretch(1);
        if (row.loading) {
            cells->addWidget(new BdSkeleton(110, 16));
        } else {
            QString text = row.value;
            if (row.highlighted)
                text = QStringLiteral("✓ ") + text;
            if (row.highlighted) {
                QLabel *value = oneLine(text, AppTextRole::BodyMedium);
                value->setObjectName(QStringLiteral("accountDetailValue"));
                value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                value->setProperty("highlighted", true);
                value->setStyleSheet(QStringLiteral("font-weight: 700; color: #16a34a;"));
                // Labels from oneLine ask for no width, so the stretch of 2 is what gives this one
                // room: about two thirds of the space beside the row's name, the spacer's 1 taking
                // the rest.
                cells->addWidget(value, 2);
            } else {
                // As wide as its text, pushed to the right; narrower, it loses its end.
                BdElidedLabel *value =
                    elided(text, AppTextRole::BodyMedium, AppTextTone::Default, 700);
                value->setObjectName(QStringLiteral("accountDetailValue"));
                value->setProperty("highlighted", false);
                QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
                // A new QSizePolicy starts without height-for-width, and the layout asks the label
                // for a height that fits its width only when the flag is set.
                policy.setHeightForWidth(true);
                value->setSizePolicy(policy);
                cells->addWidget(value);
            }
        }
        column->addLayout(cells);
    }
    return outlinedPanel(body, false);
}

QWidget *heading(const QString &text)
{
    QLabel *shown = label(text.toUpper(), AppTextRole::LabelMedium, AppTextTone::Muted);
    shown->setStyleSheet(QStringLiteral("font-weight: 700; letter-spacing: 1px;"));
    return shown;
}

} // namespace

AccountPage::AccountPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("accountPage"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // One generic lambda fits listeners of different value types. The value is ignored because
    // render() reads the providers afresh, so whichever of them changed, the page is drawn from
    // the current state of them all.
    const auto redraw = [this](const auto &) { render(); };
    m_container.listen<std::shared_ptr<AuthSessionNotifier>>(
        authControllerProvider, this, [this](const std::shared_ptr<AuthSessionNotifier> &session) {
            // A sign-out that failed inside the session's own sequence.
            const AuthSessionState &state = session->state();
            // The error is reported only on the change from loading to not loading. Later
            // notifications that still carry the same error find m_wasLoading false and stay
            // silent.
            if (m_wasLoading && !state.loading && state.error)
                BdSnackbar::error(this, QStringLiteral("Gagal keluar. Silakan coba lagi."));
            m_wasLoading = state.loading;
            render();
        });
    // Seeded from the current state, so a page opened while the session is already loading still
    // notices how that ends.
    m_wasLoading = m_container.read(authControllerProvider)->state().loading;
    m_container.listen<AppMode>(appModeProvider, this, redraw);
    m_container.listen<bool>(cloudDirectProvider, this, redraw);
    m_container.listen<StaffRole>(currentStaffRoleProvider, this, redraw);
    m_container.listen<std::shared_ptr<SubscriptionRecordNotifier>>(subscriptionRecordProvider,
                                                                    this, redraw);
    m_container.listen<std::shared_ptr<SettingValueNotifier>>(businessNameProvider, this, redraw);
    render();
}

AccountPage::~AccountPage()
{
    // The overlay belongs to the window and would outlive the page, leaving the window covered, if
    // the page went away during a sign-out.
    removeOverlay();
}

QWidget *AccountPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Ringkasan Akun");
    options.titleView = label(QStringLiteral("Akun"), AppTextRole::TitleLarge);
    // The page is made before its shell, so the render in its constructor runs with no shell
    // around it; render() tests the result of AppShell::of before using it.
    options.body = new AccountPage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

bool AccountPage::isBusy() const
{
    const AuthSessionState &state = m_container.read(authControllerProvider)->state();
    // Two states count as busy: this page's own sign-out, from signOut() on, and a session that is
    // loading while it still has a user. Loading without a user does not count.
    return m_signingOut || (state.loading && state.user.has_value());
}

void AccountPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    renderIfLayoutChanged();
}

void AccountPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page may have been built without a parent, when window() was the page itself. By the
    // time it shows, window() is the window it was put in, whose size can call for the other
    // layout.
    renderIfLayoutChanged();
}

void AccountPage::renderIfLayoutChanged()
{
    // The window's size decides, not the page's own, and a new layout is built only when the
    // answer differs from the one last drawn. Resizing within one class therefore keeps the
    // content and its scroll position.
    if (BreakpointX::isTablet(window()->size()) != m_tablet)
        render();
}

void AccountPage::render()
{
    m_tablet = BreakpointX::isTablet(window()->size());
    // render() may be reached from a handler of a widget inside the old content, so that content
    // is hidden now and deleted only from the event loop. Nothing stored in it survives a render,
    // so state that must last belongs in the page's members or in a provider.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // Both point into the old content. The phone layout sets both again, the tablet layout only
    // m_signOut, so m_menu stays null there.
    m_menu = nullptr;
    m_signOut = nullptr;
    m_content = m_tablet ? buildTablet() : buildPhone();
    m_column->addWidget(m_content);
    if (AppShell *shell = AppShell::of(this))
        shell->setBackBlocked(isBusy());
}

QWidget *AccountPage::buildPhone()
{
    const std::optional<DirectusUser> user = m_container.read(authControllerProvider)->state().user;
    const AppMode mode = m_container.read(appModeProvider);
    const StaffRole role = m_container.read(currentStaffRoleProvider);
    const bool cloudDirect = m_container.read(cloudDirectProvider);
    const bool busy = isBusy();

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("accountPhone"));
    content->setAutoFillBackground(true);
    QPalette surface = content->palette();
    surface.setColor(QPalette::Window, QColor::fromRgba(AppTheme::current().colors.surface));
    content->setPalette(surface);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);

    // The profile card.
    auto *profile = new QWidget;
    profile->setObjectName(QStringLiteral("accountProfile"));
    auto *row = new QHBoxLayout(profile);
    row->setContentsMargins(16, 16, 8, 16);
    row->setSpacing(12);
    const QString name = AccountView::nameOf(user);
    row->addWidget(avatar(name, 52), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Two lines at most each: a long name or an e-mail address (one long word) breaks where the
    // line ends and closes with "…".
    BdElidedLabel *nameLabel = elided(name, AppTextRole::TitleMedium, AppTextTone::Default, 700);
    nameLabel->setObjectName(QStringLiteral("accountName"));
    nameLabel->setMaxLines(2);
    BdElidedLabel *emailLabel =
        elided(AccountView::emailOf(user), AppTextRole::BodyMedium, AppTextTone::Muted);
    emailLabel->setObjectName(QStringLiteral("accountEmail"));
    emailLabel->setMaxLines(2);
    texts->addWidget(nameLabel);
    texts->addWidget(emailLabel);
    QLabel *tag =
        pill(AccountView::roleLabel(role) + QStringLiteral(" · ") + AccountView::modeLabel(mode));
    tag->setObjectName(QStringLiteral("accountRoleMode"));
    texts->addSpacing(4);
    texts->addWidget(tag, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    auto *edit = new BdButton(QString(), BdButtonVariant::Text);
    edit->setObjectName(QStringLiteral("accountEditProfile"));
    edit->setIcon(BdIcons::icon(BdIcon::Edit));
    edit->setToolTip(QStringLiteral("Ubah profil"));
    edit->setExpand(false);
    edit->setOnPressed([this] { open(AccountTarget::Profile); });
    row->addWidget(edit, 0, Qt::AlignTop);
    column->addWidget(profile);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(
        QStringLiteral("color: %1;").arg(css(AppTheme::current().colors.outline)));
    column->addWidget(divider);

    QList<BdMenuSection> sections;
    for (const AccountMenuGroup &group : AccountView::menu(role, mode, cloudDirect)) {
        BdMenuSection section{group.title, {}};
        for (const AccountMenuItem &item : group.items) {
            BdMenuEntry entry;
            entry.icon = iconOf(item.target, cloudDirect);
            entry.label = item.label;
            entry.subtitle = item.subtitle;
            // The handler runs long after this loop, so it takes its own copy of the target and
            // not a reference to `item`.
            const AccountTarget target = item.target;
            entry.onTap = [this, target] { open(target); };
            section.entries << entry;
        }
        sections << section;
    }
    m_menu = new BdMenuView;
    m_menu->setShrinkWrap(true);
    m_menu->setSections(sections);
    column->addWidget(m_menu);

    m_signOut =
        new BdButton(busy ? QStringLiteral("Sedang keluar...") : QStringLiteral("Keluar dari akun"),
                     BdButtonVariant::Danger);
    m_signOut->setObjectName(QStringLiteral("accountSignOut"));
    m_signOut->setIcon(BdIcons::icon(logoutIcon));
    m_signOut->setLoading(busy);
    if (!busy)
        m_signOut->setOnPressed([this] { logout(); });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 16, 16, 0);
    buttonRow->addWidget(m_signOut);
    column->addLayout(buttonRow);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget *AccountPage::buildTablet()
{
    const std::optional<DirectusUser> user = m_container.read(authControllerProvider)->state().user;
    const AppMode mode = m_container.read(appModeProvider);
    const StaffRole role = m_container.read(currentStaffRoleProvider);
    const bool cloudDirect = m_container.read(cloudDirectProvider);
    const bool busy = isBusy();
    const std::shared_ptr<SubscriptionRecordNotifier> record =
        m_container.read(subscriptionRecordProvider);
    const std::optional<SubscriptionInfo> tenant = record->state();
    // Offline without a stored record the answer never comes: the row stops waiting then.
    const bool tenantLoading = !tenant && record->isFetching();
    const AsyncValue<std::optional<QString>> &stored =
        m_container.read(businessNameProvider)->state();
    // A reload that still has its earlier value shows that value; only a load with nothing to show
    // yet gets the skeleton.
    const bool nameLoading = stored.isLoading() && !stored.hasValue();
    // The stored name is passed only when there is one, and the tenant's comes second. While
    // nameLoading holds, the skeletons below are shown even if the tenant has already supplied a
    // name.
    const std::optional<QString> business =
        AccountView::businessName(stored.hasValue() ? stored.value() : std::nullopt,
                                  tenant ? tenant->businessName : std::nullopt);
    const QString businessText = business.value_or(QStringLiteral("Belum dilengkapi"));
    const QString name = AccountView::nameOf(user);
    const QString email = AccountView::emailOf(user);
    const QString roleText = AccountView::roleLabel(role);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("accountOverview"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    QLabel *title = label(QStringLiteral("Overview akun"), AppTextRole::HeadlineSmall);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(title);
    QLabel *lead =
        label(QStringLiteral("Informasi identitas, akses, dan layanan Brindo yang sedang aktif."),
              AppTextRole::BodyMedium, AppTextTone::Muted);
    lead->setWordWrap(true);
    column->addWidget(lead);

    // The hero: identity, business and the sign-out button.
    auto *identity = new QWidget;
    auto *identityRow = new QHBoxLayout(identity);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(12);
    identityRow->addWidget(avatar(name, 56));
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    BdElidedLabel *nameLabel = elided(name, AppTextRole::TitleMedium, AppTextTone::Default, 700);
    nameLabel->setObjectName(QStringLiteral("accountName"));
    who->addWidget(nameLabel);
    BdElidedLabel *emailLabel = elided(email, AppTextRole::BodyMedium, AppTextTone::Muted);
    emailLabel->setObjectName(QStringLiteral("accountEmail"));
    who->addWidget(emailLabel);
    auto *tags = new QHBoxLayout;
    tags->setSpacing(6);
    tags->addWidget(pill(roleText));
    tags->addWidget(pill(AccountView::modeLabel(mode)));
    tags->addStretch(1);
    who->addLayout(tags);
    identityRow->addLayout(who, 1);

    auto *businessBlock = new QWidget;
    auto *businessRow = new QHBoxLayout(businessBlock);
    businessRow->setContentsMargins(0, 0, 0, 0);
    businessRow->addWidget(iconBox(BdIcon::Storefront, 32));
    auto *businessTexts = new QVBoxLayout;
    businessTexts->setSpacing(2);
    businessTexts->addWidget(
        label(QStringLiteral("Bisnis"), AppTextRole::LabelMedium, AppTextTone::Muted));
    if (nameLoading) {
        businessTexts->addWidget(new BdSkeleton(150, 20));
    } else {
        BdElidedLabel *value =
            elided(businessText, AppTextRole::TitleSmall, AppTextTone::Default, 700);
        value->setObjectName(QStringLiteral("accountBusinessName"));
        value->setMinimumWidth(120);
        businessTexts->addWidget(value);
    }
    businessRow->addLayout(businessTexts, 1);

    m_signOut = new BdButton(busy ? QStringLiteral("Sedang keluar...") : QStringLiteral("Keluar"),
                             BdButtonVariant::Danger);
    m_signOut->setObjectName(QStringLiteral("accountSignOut"));
    m_signOut->setIcon(BdIcons::icon(logoutIcon));
    m_signOut->setExpand(false);
    m_signOut->setLoading(busy);
    if (!busy)
        m_signOut->setOnPressed([this] { logout(); });
    // The lambda below keeps this render's button by value. m_signOut would not do there: after
    // the next render it points to the new button, while the old hero still exists until it is
    // deleted.
    BdButton *signOut = m_signOut;

    // Wide, the three parts share one row and the identity takes the spare width. Narrow, the
    // identity spans both columns of the first row, with the business and the button side by side
    // under it.
    auto *hero = new WidthSwitch(AccountView::heroRowWidth,
                                 [identity, businessBlock, signOut](QGridLayout *grid, bool wide) {
                                     if (wide) {
                                         grid->addWidget(identity, 0, 0);
                                         grid->addWidget(businessBlock, 0, 1);
                                         grid->addWidget(signOut, 0, 2);
                                         grid->setColumnStretch(0, 1);
                                     } else {
                                         grid->addWidget(identity, 0, 0, 1, 2);
                                         grid->addWidget(businessBlock, 1, 0);
                                         grid->addWidget(signOut, 1, 1);
                                         grid->setColumnStretch(0, 1);
                                     }
                                 });
    hero->setObjectName(QStringLiteral("accountHero"));
    column->addWidget(outlinedPanel(hero, true));

    column->addSpacing(8);
    column->addWidget(heading(QStringLiteral("Status utama")));
    auto *metrics = new BdWrapGrid(AccountView::metricColumns, 8);
    metrics->addWidget(metricCard(shieldIcon, QStringLiteral("Peran akses"), roleText,
                                  QStringLiteral("Hak akses pengguna")));
    metrics->addWidget(
        metricCard(cloudDirect ? cloudDoneIcon : storageIcon, QStringLiteral("Penyimpanan data"),
                   cloudDirect ? QStringLiteral("Cloud aktif") : QStringLiteral("Lokal"),
                   cloudDirect ? QStringLiteral("Sinkronisasi otomatis")
                               : QStringLiteral("Backup dari perangkat")));
    metrics->addWidget(metricCard(BdIcon::VerifiedUser, QStringLiteral("Keamanan akun"),
                                  QStringLiteral("Terlindungi"),
                                  QStringLiteral("Kata sandi akun aktif")));
    metrics->setObjectName(QStringLiteral("accountMetrics"));
    column->addWidget(metrics);

    column->addSpacing(8);
    column->addWidget(heading(QStringLiteral("Detail akun & layanan")));
    // A missing record counts as not migrated. In pro the row below hides that answer behind a
    // skeleton while the record is being fetched; once no fetch runs, it reads "Belum
    // dimigrasikan".
    const bool migrated = tenant && tenant->hasCloudMigration;
    QWidget *info = detailPanel(BdIcon::Person, QStringLiteral("Informasi akun"),
                                QStringLiteral("Identitas pengguna Brindo."),
                                {{QStringLiteral("Nama pengguna"), name},
                                 {QStringLiteral("Email"), email},
                                 {QStringLiteral("Nama bisnis"), businessText, nameLoading},
                                 {QStringLiteral("Peran"), roleText}});
    // The third and fourth fields of a row are loading and highlighted. The first row is ticked
    // when cloudDirect is set. The second is ticked only in pro with a migrated record, so in lite
    // "Tidak diperlukan" never gets the green tick.
    QWidget *service = detailPanel(
        BdIcon::CloudSync, QStringLiteral("Status layanan"),
        QStringLiteral("Status data dan sinkronisasi akun."),
        {{QStringLiteral("Sinkronisasi"),
          cloudDirect ? QStringLiteral("Otomatis ke cloud") : QStringLiteral("Data lokal"), false,
          cloudDirect},
         {QStringLiteral("Migrasi data"), AccountView::migrationLabel(mode, migrated),
          // Only pro waits for the record: lite needs no migration whatever it says.
          mode == AppMode::Pro && tenantLoading, mode == AppMode::Pro && migrated}});
    auto *panels =
        new WidthSwitch(AccountView::panelsRowWidth, [info, service](QGridLayout *grid, bool wide) {
            grid->addWidget(info, 0, 0);
            // Wide puts the second panel at row 0, column 1, narrow at row 1, column 0. Column 1
            // gets a stretch only when it holds something: equal stretches of 1 share the spare
            // width, and 0 leaves it to column 0.
            grid->addWidget(service, wide ? 0 : 1, wide ? 1 : 0);
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, wide ? 1 : 0);
        });
    panels->setObjectName(QStringLiteral("accountPanels"));
    column->addWidget(panels);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Menu entries and the edit button both come here. Branches and staff go through the router by
// path; the other targets use the push function of a page class. A new AccountTarget needs a case
// here, one in iconOf and an item in AccountView::menu.
void AccountPage::open(AccountTarget target)
{
    switch (target) {
    case AccountTarget::BusinessProfile:
        PushedPage::push(this, new BusinessProfilePage(m_container, false));
        return;
    case AccountTarget::Profile:
        PushedPage::push(this, new ProfileChangePage(m_container, false));
        return;
    case AccountTarget::Password:
        PushedPage::push(this, new PasswordChangePage(m_container, false));
        return;
    case AccountTarget::Branches:
        m_container.read(routerProvider)->push(QStringLiteral("/branchesPage"));
        return;
    case AccountTarget::Staff:
        m_container.read(routerProvider)->push(QStringLiteral("/staffPage"));
        return;
    case AccountTarget::Backup:
        BackupPage::push(m_container, this);
        return;
    case AccountTarget::Migration:
        ProUpgradeWizardPage::push(m_container, this);
        return;
    case AccountTarget::Help:
        HelpCenterPage::push(m_container, this);
        return;
    }
}

void AccountPage::logout()
{
    if (isBusy())
        return;
    // The questions are answered later, when the page may be gone. The callbacks therefore hold a
    // QPointer, which turns null with the page, and a copy of the steps rather than a reference to
    // this function's local.
    const QPointer<AccountPage> shown(this);
    const SignOutSteps steps = m_container.read(signOutStepsProvider);
    // Unsent outbox work is offered for sending before anything is wiped.
    const auto afterYes = [shown, steps] {
        if (!shown)
            return;
        // Both modes come here once their first question is answered with yes, so signOut() is
        // reached from logout() only through this check. The page is tested again after it, since
        // time passes here too.
        steps.checkUnsent(shown, [shown] {
            if (shown)
                shown->signOut();
        });
    };
    // Pro asks a plain yes or no. Any other mode goes on to the backup dialog below, whose answer
    // comes as a future. When the answer is no, no further step runs.
    if (m_container.read(appModeProvider) == AppMode::Pro) {
        BdConfirmOptions options;
        options.confirmLabel = QStringLiteral("Keluar");
        options.danger = true;
        bdConfirm(this, QStringLiteral("Anda akan keluar dari akun ini."),
                  QStringLiteral("Keluar?"), options, [afterYes](bool yes) {
                      if (yes)
                          afterYes();
                  });
        return;
    }
    // A false result stops the sequence like a "no" in pro. The empty `show` drops whatever
    // message it is handed.
    bdRunUseCase(this, showExitBackupDialog(m_container, this, ExitBackupIntent::Logout),
                 BdOutcome<bool>{.done =
                                     [afterYes](bool goOn) {
                                         if (goOn)
                                             afterYes();
                                     },
                                 .show = [](const QString &) {}});
}

void AccountPage::signOut()
{
    // Tested again because another sign-out can have started while the questions were open.
    if (isBusy())
        return;
    // The flag goes up first: it renders the page with the busy button, blocks back in the shell
    // and makes a second signOut() return at once. The overlay then covers that state.
    setSigningOut(true);
    m_overlay = new LogoutLoadingOverlay(window());
    QFuture<void> done;
    // The call can throw before it returns a future. Turning a std::exception into a failed future
    // sends it down the same path as a later failure, so the overlay and the flag are cleared in
    // one place.
    try {
        done = m_container.read(signOutStepsProvider).logout();
    } catch (const std::exception &) {
        done = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    bdRunUseCase(this, done,
                 BdOutcome<void>{.busy =
                                     [this](bool busy) {
                                         // The start needs nothing here, as the flag and the
                                         // overlay are already set. At the end both are undone,
                                         // and isBusy() then depends on the session alone.
                                         if (busy)
                                             return;
                                         removeOverlay();
                                         setSigningOut(false);
                                     },
                                 .describe = signOutFailureText});
}

void AccountPage::setSigningOut(bool signingOut)
{
    // m_signingOut is a plain member that no listener watches, so a change must be followed by a
    // render; the button and the shell's back block depend on it through isBusy().
    m_signingOut = signingOut;
    render();
}

void AccountPage::removeOverlay()
{
    // Hiding lifts the dimming at once, while the deletion waits for the event loop. Clearing the
    // pointer makes a second call, such as the destructor's, do nothing.
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
    }
    m_overlay = nullptr;
}
