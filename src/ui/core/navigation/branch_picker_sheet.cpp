/*
 * Builds the branch picker as a header over a column of tappable rows, and stores the branch that
 * is tapped. The constructor lays out the fixed texts, listens to the active branch and fills the
 * rows; each later change of that branch runs renderRows(), which rebuilds the rows and m_options
 * together. A tap calls choose() with the row's index, which writes that option's value to the
 * notifier and then emits chosen(). Rows refer to m_options by index, so the two must keep the
 * same order.
 */
#include "ui/core/navigation/branch_picker_sheet.h"

#include "application/common/shell_language.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

// The limit itself counts as wide: a window of 600 gets the wide rows, one of 599 the narrow ones.
constexpr int wideWindow = 600;

// One choosable row: icon, title and subtitle, "Aktif" when selected.
class BranchOptionRow final : public QWidget
{
public:
    // The option is copied into the row, so a row waiting for deletion does not depend on the list
    // it came from. Narrow rows hold the title to 2 lines and the subtitle to 4; wide ones pass
    // 100, in practice no limit.
    BranchOptionRow(const BranchOption &option, bool wide, const QString &activeText,
                    std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_option(option)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(option.selected ? QStringLiteral("selectedBranchOption")
                                      : QStringLiteral("branchOption"));
        // The left margin of 64 is 24 of edge, 24 of icon and 16 of gap, and has to agree with the
        // icon rectangle in paintEvent().
        auto *row = new QHBoxLayout(this);
        // The icon is painted in the left margin.
        row->setContentsMargins(24 + 24 + 16, 10, 24, 10);
        row->setSpacing(16);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new BdElidedLabel(AppTextRole::BodyLarge, wide ? 100 : 2, this);
        title->setText(option.title);
        if (option.selected)
            title->setWeight(600);
        texts->addWidget(title);
        if (option.subtitle) {
            auto *subtitle = new BdElidedLabel(AppTextRole::BodySmall, wide ? 100 : 4, this);
            subtitle->setTone(AppTextTone::Muted);
            subtitle->setText(*option.subtitle);
            texts->addWidget(subtitle);
        }
        // The stretch gives the texts the spare width, so the active mark keeps its own size at
        // the right.
        row->addLayout(texts, 1);
        if (option.selected) {
            auto *active = new QLabel(activeText, this);
            AppTheme::setTextRole(active, AppTextRole::LabelLarge);
            AppTheme::setTextTone(active, AppTextTone::Primary);
            row->addWidget(active);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Selection is tested first, so a selected row keeps its tint and shows neither hover nor
        // press.
        if (m_option.selected)
            painter.fillRect(rect(), withOpacity(colors.primaryContainer, 0.6));
        else if (m_pressed || underMouse())
            painter.fillRect(rect(), withOpacity(colors.onSurface, m_pressed ? 0.10 : 0.05));
        // Centred in the height: a row 60 high has its icon from y 18 to 42.
        const QRectF icon(24, (height() - 24) / 2.0, 24, 24);
        // The check mark replaces the kind of row, also for the all-branches option when that is
        // selected.
        const BdIcon glyph = m_option.selected      ? BdIcon::CheckCircle
                             : m_option.allBranches ? BdIcon::Domain
                                                    : BdIcon::Store;
        BdIcons::paint(painter, icon, glyph,
                       toColor(m_option.selected ? colors.primary : colors.onSurfaceVariant));
    }
    // underMouse() is read while painting, so entering and leaving need no more than a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A tap is a left press and a left release inside the row; sliding off before letting go
        // cancels it.
        const bool tapped = m_pressed && event->button() == Qt::LeftButton
                            && rect().contains(event->position().toPoint());
        // Reset before m_onTap runs, because the tap can change the active branch and so make
        // renderRows() replace this row.
        m_pressed = false;
        update();
        if (tapped)
            m_onTap();
    }

private:
    BranchOption m_option;
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

} // namespace

// The branches and the window width are taken once, here; afterwards just the active branch is
// followed.
BranchPickerSheet::BranchPickerSheet(ProviderContainer &container, StaffRole role,
                                     bool requireConcrete, QList<Branch> branches, int windowWidth,
                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_role(role)
    , m_requireConcrete(requireConcrete)
    , m_branches(std::move(branches))
    , m_wide(windowWidth >= wideWindow)
    , m_header(new QWidget(this))
{
    m_header->setObjectName(QStringLiteral("branchPickerHeader"));
    auto *column = new QVBoxLayout(m_header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = new QLabel(shellText(container, branchPickerTitle(requireConcrete)), m_header);
    title->setObjectName(QStringLiteral("branchPickerTitle"));
    AppTheme::setTextRole(title, AppTextRole::TitleLarge);
    title->setContentsMargins(24, 0, 24, 4);
    column->addWidget(title);
    auto *explanation =
        new QLabel(shellText(container, branchPickerExplanation(role, requireConcrete)), m_header);
    explanation->setObjectName(QStringLiteral("branchPickerExplanation"));
    explanation->setWordWrap(true);
    AppTheme::setTextRole(explanation, AppTextRole::BodyMedium);
    AppTheme::setTextTone(explanation, AppTextTone::Muted);
    explanation->setContentsMargins(24, 0, 24, 12);
    column->addWidget(explanation);
    auto *divider = new QWidget(m_header);
    divider->setFixedHeight(1);
    // A plain QWidget paints its palette's Window colour when this is on, which turns the 1-high
    // widget into a line.
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, toColor(AppTheme::current().colors.outline));
    divider->setPalette(line);
    column->addWidget(divider);
    // Shown here until a sheet takes the header over.
    auto *body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 16);
    body->setSpacing(0);
    body->addWidget(m_header);
    // The rows have a layout of their own, so renderRows() can empty it without touching the
    // header.
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 8, 0, 0);
    m_rows->setSpacing(0);
    body->addLayout(m_rows);
    body->addStretch(1);

    container.listen<std::shared_ptr<ActiveBranchNotifier>>(
        activeBranchProvider, this,
        [this](const std::shared_ptr<ActiveBranchNotifier> &) { renderRows(); });
    renderRows();
}

void BranchPickerSheet::renderRows()
{
    // takeAt() hands the item over, so it is deleted here. The widget goes through deleteLater(),
    // since a rebuild can start inside that row's own mouse release handler.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // Tested before the options are built, so an owner without branches gets this text too and no
    // all-branches row. With m_options cleared, choose() refuses each index.
    if (m_branches.isEmpty()) {
        m_options.clear();
        auto *empty = new QLabel(
            shellText(m_container, QStringLiteral("Belum ada akses cabang. Hubungi Owner untuk "
                                                  "menentukan cabang Anda.")),
            this);
        empty->setObjectName(QStringLiteral("branchPickerEmpty"));
        empty->setWordWrap(true);
        empty->setContentsMargins(24, 8, 24, 8);
        AppTheme::setTextRole(empty, AppTextRole::BodyMedium);
        m_rows->addWidget(empty);
        return;
    }
    m_options = branchPickerOptions(m_role, m_requireConcrete, m_branches,
                                    m_container.read(activeBranchProvider)->state());
    const QString activeText = shellText(m_container, QStringLiteral("Aktif"));
    for (int i = 0; i < m_options.size(); ++i) {
        // A copy is translated for display and m_options keeps the original title. Branch names
        // are data and are shown as they are.
        BranchOption option = m_options[i];
        if (option.allBranches)
            option.title = shellText(m_container, option.title);
        m_rows->addWidget(new BranchOptionRow(
            option, m_wide, activeText, [this, i] { choose(i); }, this));
    }
}

void BranchPickerSheet::choose(int index)
{
    // choose() is public, so the index can come from elsewhere than a row.
    if (index < 0 || index >= m_options.size())
        return;
    try {
        m_container.read(activeBranchProvider)->setBranch(m_options[index].value);
    } catch (const std::exception &) {
        return; // the choice stays as it was and the sheet stays open
    }
    Q_EMIT chosen();
}
