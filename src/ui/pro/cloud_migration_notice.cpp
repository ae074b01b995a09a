/*
 * Builds a card with an icon, a wrapped message and a button, and keeps it in step with two
 * providers: the current staff role and whether the cloud migration is awaited. A change in either
 * one runs the same render step, which picks the wording, the button's visibility and the notice's
 * own visibility. Pressing the button runs the optional leave callback first and then pushes the
 * migration route.
 */
#include "ui/pro/cloud_migration_notice.h"

#include "ui/core/navigation/router/app_router.h"
#include "application/core/app_mode/app_mode.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/pro/cloud_migration_providers.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr char migrationPath[] = "/accountMigrationPage";

} // namespace

const QString CloudMigrationNotice::buttonLabel = QStringLiteral("Migrasi ke Cloud");
const QString CloudMigrationNotice::staffText =
    QStringLiteral("Minta Owner menyelesaikan migrasi ke cloud.");

CloudMigrationNotice::CloudMigrationNotice(ProviderContainer &container, QString text,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_text(std::move(text))
{
    setObjectName(QStringLiteral("cloudMigrationNotice"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *mark = new BdIconLabel;
    mark->setIcon(BdIcons::icon(BdIcon::CloudUpload));
    mark->setTone(AppTextTone::Primary);
    row->addWidget(mark, 0, Qt::AlignTop);
    m_label = new QLabel;
    m_label->setWordWrap(true);
    AppTheme::setTextRole(m_label, AppTextRole::BodyMedium);
    row->addWidget(m_label, 1);
    column->addLayout(row);
    m_button = new BdButton(buttonLabel, BdButtonVariant::Primary);
    m_button->setObjectName(QStringLiteral("cloudMigrationOpen"));
    m_button->setIcon(BdIcons::icon(BdIcon::CloudUpload));
    m_button->setOnPressed([this] { openMigration(); });
    column->addWidget(m_button);
    auto *card = new BdCard;
    card->setChild(body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);

    // The generic parameter lets one lambda serve both the bool and the StaffRole listener; the
    // value is ignored because render() reads both providers again.
    const auto redraw = [this](const auto &) { render(); };
    container.listen<bool>(awaitingCloudMigrationProvider, this, redraw);
    container.listen<StaffRole>(currentStaffRoleProvider, this, redraw);
    // Needs the label and button already placed in the layout: a parentless button made visible
    // would open as its own window.
    render();
}

QString CloudMigrationNotice::text() const
{
    return m_label->text();
}

void CloudMigrationNotice::render()
{
    const bool owner = m_container.read(currentStaffRoleProvider) == StaffRole::Owner;
    // For a non-owner, a text "A." becomes "A. Minta Owner menyelesaikan migrasi ke cloud.";
    // m_text itself stays unchanged, so repeated renders don't append twice.
    m_label->setText(owner ? m_text : m_text + QLatin1Char(' ') + staffText);
    m_button->setVisible(owner);
    // Shown with its parent; a notice without one yet must not become a window.
    if (!m_container.read(awaitingCloudMigrationProvider))
        hide();
    else if (parentWidget())
        show();
}

void CloudMigrationNotice::openMigration()
{
    // Taken before the callback, since m_container can't be read once this notice is deleted.
    ProviderContainer &container = m_container;
    if (m_onLeave)
        m_onLeave(); // may delete this notice
    container.read(routerProvider)->push(QString::fromLatin1(migrationPath));
}
