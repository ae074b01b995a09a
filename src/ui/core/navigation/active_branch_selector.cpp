/*
 * Shows the active branch as a control in one of four forms and opens the branch picker on a tap.
 * Provider changes call render(), which hides the control outside Pro mode; otherwise it works out
 * the label, disables the control while the branch list loads, and asks for a new layout and
 * paint. The form is not stored: form() derives it from the options and the window's width, and
 * both sizing and painting take their measures from metricsOf(). A tap goes from mouse release
 * through openPicker(), which may wait for a read under way, to showPicker().
 */
#include "ui/core/navigation/active_branch_selector.h"

#include "application/common/shell_language.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/session/session_providers.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/navigation/branch_picker_sheet.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The limit itself counts as wide: a window of 600 gets the wide form, one of 599 the narrow chip.
constexpr int wideWindow = 600;
constexpr int narrowChipMaxWidth = 210;
constexpr int topBarHeight = 68;
constexpr int tileHeight = 56;
constexpr double pickerHeightShare = 0.72;

// The measures sizeHint() and paintEvent() share. Both must use the same ones, or the label gets a
// different width from the one reserved for it.
struct FormMetrics
{
    int height = 0;
    int padding = 0;
    int icon = 0;
    AppTextRole labelRole = AppTextRole::LabelLarge;
};

FormMetrics metricsOf(ActiveBranchSelector::Form form)
{
    switch (form) {
    case ActiveBranchSelector::Form::TopBar:
        return {topBarHeight, 12, 20, AppTextRole::BodyMedium};
    case ActiveBranchSelector::Form::WideChip:
        return {40, 12, 18, AppTextRole::LabelLarge};
    case ActiveBranchSelector::Form::NarrowChip:
        return {24, 0, 14, AppTextRole::LabelSmall};
    case ActiveBranchSelector::Form::Tile:
        return {tileHeight, 16, 24, AppTextRole::BodyMedium};
    }
    // Reached just for a value outside the enumerators; the zeros then give an empty control.
    return {};
}

// Without a weight, the font keeps the one its text role has in the theme.
QFont fontOf(AppTextRole role, std::optional<int> weight = std::nullopt)
{
    QFont font = AppTheme::current().text.style(role).font();
    if (weight)
        font.setWeight(QFont::Weight(*weight));
    return font;
}

} // namespace

ActiveBranchSelector::ActiveBranchSelector(ProviderContainer &container, Options options,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_options(options)
{
    setCursor(Qt::PointingHandCursor);
    // The providers hold different types, so the callback takes any value and ignores it; render()
    // reads the current state itself.
    const auto rerender = [this](const auto &) { render(); };
    container.listen<AppMode>(appModeProvider, this, rerender);
    container.listen<std::shared_ptr<FutureNotifier<QList<Branch>>>>(accessibleBranchesProvider,
                                                                     this, rerender);
    container.listen<std::shared_ptr<ActiveBranchNotifier>>(activeBranchProvider, this, rerender);
    // The label's context: a widget hears each provider it reads, so the last call sees them all
    // current.
    container.listen<std::optional<DirectusUser>>(signedInUserProvider, this, rerender);
    container.listen<StaffRole>(currentStaffRoleProvider, this, rerender);
    // Sets label, visibility and enabled state before the constructor returns, without waiting for
    // a provider to change.
    render();
}

// Mode, user and role together say for whom a branch list was read. With nobody signed in, the
// user id is empty.
BranchLabelContext ActiveBranchSelector::context() const
{
    const std::optional<DirectusUser> user = m_container.read(signedInUserProvider);
    return {m_container.read(appModeProvider), user ? user->id : QString(),
            m_container.read(currentStaffRoleProvider)};
}

bool ActiveBranchSelector::isWide() const
{
    return window()->width() >= wideWindow;
}

// A control that is not compact is a tile at any width, and inTopBar counts just in a wide window.
ActiveBranchSelector::Form ActiveBranchSelector::form() const
{
    if (!m_options.compact)
        return Form::Tile;
    if (isWide())
        return m_options.inTopBar ? Form::TopBar : Form::WideChip;
    return Form::NarrowChip;
}

// Brings the whole control in line with the providers. It also calls show(), so hiding the control
// from outside lasts only until the next render in Pro mode.
void ActiveBranchSelector::render()
{
    if (m_container.read(appModeProvider) != AppMode::Pro) {
        hide();
        return;
    }
    const std::shared_ptr<FutureNotifier<QList<Branch>>> list =
        m_container.read(accessibleBranchesProvider);
    // A different notifier means a new read, so the context is noted once per notifier. The
    // pointer serves as an identity and is just compared here.
    if (list.get() != m_listRead) {
        m_listRead = list.get();
        m_listReadContext = context();
    }
    const AsyncValue<QList<Branch>> &branches = list->state();
    const std::optional<QString> active = m_container.read(activeBranchProvider)->state();
    // The last argument says whether the latest finished list belonged to the same context as this
    // one. It must be worked out before m_answeredContext is updated below, or a list that has
    // just finished would always match itself.
    m_label = branchSelectorLabel(branches, active, m_options.requireConcrete,
                                  m_answeredContext == m_listReadContext);
    // A list still loading has not answered yet, so the context of the last finished one is kept.
    if (!branches.isLoading())
        m_answeredContext = m_listReadContext;
    setEnabled(!branches.isLoading());
    setToolTip(QStringLiteral("Cabang aktif: ") + m_label);
    // resizeEvent() compares against this to notice when the window crosses the wide limit.
    m_lastWide = isWide();
    show();
    // The label or the form may have changed, and sizeHint() depends on both, so the parent layout
    // has to ask again.
    updateGeometry();
    update();
}

// The top bar form and the tile ask for maxWidth, while chips follow their label up to a cap. A
// wide chip with a label 100.4 wide needs 24 + 36 + 16 + 100.4 + 1 = 177.4, cut to 177.
QSize ActiveBranchSelector::sizeHint() const
{
    const Form shown = form();
    const FormMetrics m = metricsOf(shown);
    // The extra width is the divider line that paintEvent() draws at the left edge.
    if (shown == Form::TopBar)
        return {m_options.maxWidth + AppTheme::outlineWidth, m.height};
    if (shown == Form::Tile)
        return {m_options.maxWidth, m.height};
    const QFontMetricsF label(fontOf(m.labelRole, 600));
    const int gap = shown == Form::NarrowChip ? 4 : 8;
    // The + 1 makes up for the fraction that int() drops; without it a label could be elided in
    // its own preferred size.
    const int width =
        int(2 * m.padding + 2 * m.icon + 2 * gap + label.horizontalAdvance(m_label) + 1);
    const int cap = shown == Form::NarrowChip ? narrowChipMaxWidth : m_options.maxWidth;
    return {std::min(width, cap), m.height};
}

// The top bar form never asks for less than its full size. The others may shrink to three icon
// widths, 54 for a wide chip, and their label is elided.
QSize ActiveBranchSelector::minimumSizeHint() const
{
    const Form shown = form();
    if (shown == Form::TopBar)
        return sizeHint();
    return {metricsOf(shown).icon * 3, metricsOf(shown).height};
}

void ActiveBranchSelector::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    const Form shown = form();
    const FormMetrics m = metricsOf(shown);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text =
        isEnabled() ? toColor(colors.onSurface) : withOpacity(colors.onSurface, 0.38);
    const QColor primary =
        isEnabled() ? toColor(colors.primary) : withOpacity(colors.primary, 0.38);

    QRectF box = rect();
    if (shown == Form::TopBar) {
        // The divider takes the left edge, and the box then starts after it so that icon and texts
        // do not overlap the line.
        painter.fillRect(QRect(0, 0, AppTheme::outlineWidth, height()), toColor(colors.outline));
        box.adjust(AppTheme::outlineWidth, 0, 0, 0);
    }
    if (shown == Form::WideChip) {
        painter.setPen(QPen(toColor(colors.outline), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen 1 wide is centred on its path, so insetting by half a pixel keeps the border sharp
        // and inside the widget.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    if (shown == Form::Tile) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(colors.primaryContainer, 0.45));
        painter.drawRoundedRect(box, AppTheme::radius, AppTheme::radius);
    }
    if (m_pressed)
        painter.fillRect(box, withOpacity(colors.onSurface, 0.08));

    const double iconTop = box.top() + (box.height() - m.icon) / 2.0;
    const QRectF icon(box.left() + m.padding, iconTop, m.icon, m.icon);
    const QRectF chevron(box.right() - m.padding - m.icon, iconTop, m.icon, m.icon);
    BdIcons::paint(painter, icon, BdIcon::Storefront, primary);
    BdIcons::paint(painter, chevron, BdIcon::ExpandMore, text);
    const int gap = shown == Form::NarrowChip ? 4 : 8;
    // Subtracts the same paddings, icons and gaps that sizeHint() adds for a chip, so changing one
    // calls for changing the other.
    const QRectF textBox(icon.right() + gap, box.top(), chevron.left() - gap - icon.right() - gap,
                         box.height());

    // These two forms show a caption over the label. The top bar stresses the caption, with weight
    // 700 and the primary colour; the tile stresses the value instead.
    if (shown == Form::TopBar || shown == Form::Tile) {
        const QFont caption = shown == Form::TopBar ? fontOf(AppTextRole::LabelSmall, 700)
                                                    : fontOf(AppTextRole::TitleSmall);
        const QFont value = shown == Form::TopBar ? fontOf(AppTextRole::BodyMedium)
                                                  : fontOf(AppTextRole::BodyMedium, 700);
        const QFontMetricsF cm(caption);
        const QFontMetricsF vm(value);
        const double total = cm.height() + vm.height();
        // Centres both lines as one block: with heights of 14 and 20 in a box of 68, the caption
        // starts at 17 and the value at 31.
        const double top = box.top() + (box.height() - total) / 2;
        painter.setFont(caption);
        painter.setPen(shown == Form::TopBar ? primary : text);
        painter.drawText(QRectF(textBox.left(), top, textBox.width(), cm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         cm.elidedText(shellText(m_container, QStringLiteral("Cabang aktif")),
                                       Qt::ElideRight, textBox.width()));
        painter.setFont(value);
        painter.setPen(text);
        painter.drawText(QRectF(textBox.left(), top + cm.height(), textBox.width(), vm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         vm.elidedText(m_label, Qt::ElideRight, textBox.width()));
        return;
    }
    const QFont font = fontOf(m.labelRole, 600);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, textBox.width()));
}

void ActiveBranchSelector::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void ActiveBranchSelector::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the control and released outside does not count as a tap.
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    // Cleared before the picker opens, so the pressed shade does not stay behind it.
    m_pressed = false;
    update();
    if (tapped)
        openPicker();
}

void ActiveBranchSelector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rendering just on crossing the limit avoids a full render, with its updateGeometry(), on
    // every resize.
    if (isWide() != m_lastWide)
        render();
}

void ActiveBranchSelector::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new parent can mean a new window and so another form. Other change events must not render:
    // setEnabled() inside render() sends one itself and would lead straight back here.
    if (event->type() == QEvent::ParentChange)
        render();
}

void ActiveBranchSelector::openPicker()
{
    // A second tap does nothing while a picker is set or a wait is pending, so sheets and
    // listeners do not pile up.
    if (!isEnabled() || m_picker || m_waitListener)
        return;
    const AsyncValue<QList<Branch>> branches =
        m_container.read(accessibleBranchesProvider)->state();
    if (!branches.isLoading()) {
        showPicker();
        return;
    }
    // Waits for the read under way; the picker opens only if this control is still shown.
    m_waitListener = m_container.listen<std::shared_ptr<FutureNotifier<QList<Branch>>>>(
        accessibleBranchesProvider, this,
        [this](const std::shared_ptr<FutureNotifier<QList<Branch>>> &list) {
            if (list->state().isLoading())
                return;
            m_container.removeListener(m_waitListener);
            // Zero means no wait is pending; left set, it would make openPicker() ignore later
            // taps.
            m_waitListener = 0;
            showPicker();
        });
}

void ActiveBranchSelector::showPicker()
{
    const StaffRole role = m_container.read(currentStaffRoleProvider);
    const AsyncValue<QList<Branch>> branches =
        m_container.read(accessibleBranchesProvider)->state();
    // An error wins even if an earlier list is still held, so the picker does not open on branches
    // from before a failed read.
    if (branches.hasError() || !branches.hasValue()) {
        BdSnackbar::error(this, shellText(m_container, QStringLiteral("Gagal memuat cabang. "
                                                                      "Periksa koneksi lalu coba "
                                                                      "lagi.")));
        return;
    }
    auto *content = new BranchPickerSheet(m_container, role, m_options.requireConcrete,
                                          branches.value(), window()->width());
    m_picker = BdBottomSheet::open(this, content, pickerHeightShare);
    // The title stays under the handle while a long list scrolls.
    m_picker->setHeader(content->header());
    // The choice just closes the sheet here; the label follows through the listener on
    // activeBranchProvider.
    connect(content, &BranchPickerSheet::chosen, m_picker.data(), &BdBottomSheet::dismiss);
}
