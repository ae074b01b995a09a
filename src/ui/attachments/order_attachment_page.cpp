/*
 * Lets the user set up order attachments and see how much room they take. Each control writes its
 * change through a use case, and listeners on the container's providers set the controls and the
 * size label from the stored state. The constructor builds the cards first and registers the
 * listeners last, since these write to widgets that must exist by then. The container is kept by
 * reference and has to outlive the page.
 */
#include "ui/attachments/order_attachment_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "application/attachments/attachment_actions.h"
#include "application/attachments/attachment_providers.h"
#include "application/settings/feature_flags.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int maxBodyWidth = 720;

// Word wrap is on for each label made here; a caller that needs a single line turns it off again.
QLabel *text(const QString &value, AppTextRole role, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role);
    return label;
}

// A settings card: its title and description above its content.
BdCard *sectionCard(const QString &title, const QString &description, QWidget *content)
{
    // The card and its inner widget start without a parent; setChild hands the inner widget over,
    // and the layout that later receives the card gives it one.
    auto *card = new BdCard;
    card->setPadding(16);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    // The card's own padding already gives the distance to the edge, so the column adds none.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(text(title, AppTextRole::TitleSmall, inner));
    QLabel *hint = text(description, AppTextRole::BodySmall, inner);
    AppTheme::setTextTone(hint, AppTextTone::Muted);
    column->addWidget(hint);
    column->addSpacing(8);
    // Adding the content to the column reparents it, which is why callers may create it without a
    // parent.
    column->addWidget(content);
    card->setChild(inner);
    return card;
}

// The caller sets the change handler after this returns, so filling in the options cannot trigger
// a store.
BdRadioGroup *radioGroup(const QList<BdRadioOption> &options, const QString &name)
{
    auto *group = new BdRadioGroup;
    group->setObjectName(name);
    group->setOptions(options);
    return group;
}

} // namespace

const QString OrderAttachmentPage::title = QStringLiteral("Lampiran Order");

OrderAttachmentPage::OrderAttachmentPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("orderAttachmentPage"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_switch = new BdSwitchTile(QStringLiteral("Aktifkan Lampiran Order"));
    m_switch->setObjectName(QStringLiteral("attachmentModuleSwitch"));
    m_switch->setSubtitle(QStringLiteral("Tampilkan bagian lampiran di detail transaksi."));
    // The tap writes the flag under its feature key; the flags listener at the end of the
    // constructor sets the switch from the stored flags.
    m_switch->setOnChanged([this](bool on) {
        bdRunUseCase(this,
                     m_container.read(featureFlagsProvider)
                         ->setEnabled(QString(FeatureKeys::OrderAttachment), on),
                     BdOutcome<void>{.describe = bdErrorCode});
    });
    column->addWidget(sectionCard(
        QStringLiteral("Operasional Lampiran"),
        QStringLiteral("Simpan foto atau berkas pendukung langsung pada transaksi yang terkait."),
        m_switch));

    QList<BdRadioOption> counts;
    // The number itself is the option's value, so 5 shows as "5 lampiran" and reaches store() as
    // 5.
    for (const int count : {3, 5, 10})
        counts << BdRadioOption{count, QString::number(count) + QStringLiteral(" lampiran"), {}};
    m_count = radioGroup(counts, QStringLiteral("attachmentCountGroup"));
    // The first argument of store() tells the two limits apart: true for the count here, false for
    // the size below.
    m_count->setOnChanged([this](const QVariant &value) { store(true, value.toInt()); });
    column->addWidget(sectionCard(
        QStringLiteral("Batas per transaksi"),
        QStringLiteral("Batasi jumlah lampiran agar bukti tetap ringkas dan mudah ditinjau."),
        m_count));

    // The option values are plain pixel numbers; the settings listener selects an option by
    // passing the stored maxDimension to the group, so the two must use the same numbers.
    m_size = radioGroup({{1024, QStringLiteral("Hemat ruang (1024 px)"), {}},
                         {1600, QStringLiteral("Standar (1600 px)"), {}},
                         {2048, QStringLiteral("Tajam (2048 px)"), {}}},
                        QStringLiteral("attachmentSizeGroup"));
    m_size->setOnChanged([this](const QVariant &value) { store(false, value.toInt()); });
    column->addWidget(sectionCard(QStringLiteral("Kualitas simpan"),
                                  QStringLiteral("Kualitas lebih tinggi menghasilkan gambar lebih "
                                                 "tajam dengan penggunaan ruang yang lebih besar."),
                                  m_size));

    auto *usage = new QWidget;
    auto *usageColumn = new QVBoxLayout(usage);
    usageColumn->setContentsMargins(0, 0, 0, 0);
    usageColumn->setSpacing(4);
    auto *usageRow = new QHBoxLayout;
    usageRow->addWidget(text(QStringLiteral("Ruang terpakai"), AppTextRole::BodyMedium, usage), 1);
    // Shows "0 B" until the usage listener has a figure.
    m_used = text(usedSizeText(0), AppTextRole::TitleSmall, usage);
    m_used->setObjectName(QStringLiteral("attachmentUsedSize"));
    // Undoes the wrapping that text() turned on, so the figure and its unit stay on one line.
    m_used->setWordWrap(false);
    usageRow->addWidget(m_used);
    usageColumn->addLayout(usageRow);
    QLabel *note = text(QStringLiteral("Saat memulihkan backup di perangkat lain, lampiran perlu "
                                       "dipindahkan secara terpisah."),
                        AppTextRole::BodySmall, usage);
    AppTheme::setTextTone(note, AppTextTone::Muted);
    usageColumn->addWidget(note);
    column->addWidget(sectionCard(QStringLiteral("Penyimpanan perangkat"),
                                  QStringLiteral("Lampiran tersimpan hanya di perangkat ini dan "
                                                 "tidak ikut berpindah melalui backup database."),
                                  usage));
    column->addStretch(1);

    // The body stands in a centred column that scrolls.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the inner widget follow the width of the view, which the centring below depends on.
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *outer = new QHBoxLayout(inner);
    outer->setContentsMargins(16, 16, 16, 16);
    // The body takes the width up to this limit, and just the rest goes to the two side stretches.
    // With an inner widget 1000 wide, 968 remain inside the margins, the body gets 720 and each
    // side 124.
    body->setMaximumWidth(maxBodyWidth);
    outer->addStretch(0);
    outer->addWidget(body, 1);
    outer->addStretch(0);
    scroll->setWidget(inner);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    container.listen<std::shared_ptr<FeatureFlagsNotifier>>(
        featureFlagsProvider, this,
        [this](const std::shared_ptr<FeatureFlagsNotifier> &flags) {
            // A flag that is absent from the state counts as off.
            m_switch->setValue(flags->state().value(QString(FeatureKeys::OrderAttachment), false));
        },
        true);
    container.listen<std::shared_ptr<FutureNotifier<AttachmentSettings>>>(
        attachmentSettingsProvider, this,
        [this](const std::shared_ptr<FutureNotifier<AttachmentSettings>> &notifier) {
            const auto &state = notifier->state();
            // While the settings are loading or after an error, the groups show the defaults of
            // AttachmentSettings instead of staying without a choice.
            const AttachmentSettings settings =
                state.hasValue() && !state.hasError() ? state.value() : AttachmentSettings{};
            m_count->setValue(settings.maxCount);
            m_size->setValue(settings.maxDimension);
        },
        true);
    container.listen<std::shared_ptr<FutureNotifier<qint64>>>(
        attachmentUsageProvider, this,
        [this](const std::shared_ptr<FutureNotifier<qint64>> &notifier) {
            const auto &state = notifier->state();
            // Until there is a value the label reads "0 B"; unlike the settings above, a value is
            // shown here even if the state also carries an error.
            m_used->setText(usedSizeText(state.hasValue() ? state.value() : 0));
        },
        true);
}

QWidget *OrderAttachmentPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = title;
    // Created without a parent; it is handed to the shell as its body.
    options.body = new OrderAttachmentPage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// The unit is chosen from the exact byte count before any rounding, so 1048575 bytes is still
// given in kibibytes and reads "1024 KB".
QString OrderAttachmentPage::usedSizeText(qint64 bytes)
{
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = kib * kib;
    if (bytes < kib)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes >= mib) {
        // Counts tenths of a mebibyte in whole numbers, and adding half a mebibyte before the
        // division rounds to the nearest. 1101004 bytes give 10 tenths, "1.0 MB", and one byte
        // more gives 11, "1.1 MB".
        const qint64 tenths = (bytes * 10 + mib / 2) / mib;
        return QStringLiteral("%1.%2 MB").arg(tenths / 10).arg(tenths % 10);
    }
    // Adding 512 before the division rounds halves up: 1535 bytes become 1 KB and 1536 become 2
    // KB.
    return QString::number((bytes + kib / 2) / kib) + QStringLiteral(" KB");
}

// Writes one limit, the photo count when count is true and the picture size otherwise. It leaves
// the groups alone; the settings listener brings them in line with what was stored.
void OrderAttachmentPage::store(bool count, int value)
{
    bdRunUseCase(this, AttachmentActions::setLimit(m_container, count, value),
                 BdOutcome<void>{.describe = bdErrorCode});
}
