/*
 * Shows a card whose button starts a full re-sync after a confirmation. A tap runs ask(), which
 * opens the dialog, and accepting it calls the controller. The controller's changed signal and
 * setOnline() both lead to render(), which sets the button and the offline line from the current
 * state.
 */
#include "ui/settings/resync_tile.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "application/sync/sync_status_controller.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Both answers are plain text buttons: the question is serious, not destructive.
class ResyncConfirmDialog final : public BdDialog
{
public:
    // Adds no logic of its own: the two buttons end the dialog as rejected or accepted, and ask()
    // acts on that result.
    explicit ResyncConfirmDialog(QWidget *context)
        : BdDialog(context, QStringLiteral("Sinkronkan ulang dari cloud?"))
    {
        auto *text = new QLabel(
            QStringLiteral("Data lokal di perangkat INI akan diganti dengan data terbaru dari "
                           "cloud. Gunakan bila data tampak berbeda dengan perangkat lain. "
                           "Pastikan koneksi internet stabil dan tunggu hingga selesai."),
            this);
        AppTheme::setTextRole(text, AppTextRole::BodyMedium);
        text->setWordWrap(true);
        body()->addWidget(text);
        addAction(QStringLiteral("Batal"), BdButtonVariant::Text)->setOnPressed([this] {
            reject();
        });
        addAction(QStringLiteral("Sinkronkan"), BdButtonVariant::Text)->setOnPressed([this] {
            accept();
        });
    }
};

} // namespace

ResyncTile::ResyncTile(SyncStatusController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto *title = new QLabel(QStringLiteral("Sinkronisasi data"), this);
    AppTheme::setTextRole(title, AppTextRole::TitleMedium);
    auto *text = new QLabel(QStringLiteral("Tarik ulang seluruh data dari cloud untuk perangkat "
                                           "ini. Berguna jika data tampak berbeda dengan "
                                           "perangkat lain."),
                            this);
    AppTheme::setTextRole(text, AppTextRole::BodySmall);
    AppTheme::setTextTone(text, AppTextTone::Muted);
    text->setWordWrap(true);
    m_button = new BdButton(QStringLiteral("Sinkronkan ulang dari cloud"),
                            BdButtonVariant::Secondary, this);
    m_button->setIcon(BdGlyphs::icon(BdGlyphs::cloudSync));
    m_offlineReason = new QLabel(SyncStatusController::offlineResyncText, this);
    AppTheme::setTextRole(m_offlineReason, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_offlineReason, AppTextTone::Muted);

    // Created without a parent because the card takes it as its child. The labels and the button
    // start as children of the tile and move under this widget when the column adds them.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(title);
    column->addWidget(text);
    column->addSpacing(4);
    column->addWidget(m_button);
    column->addWidget(m_offlineReason);
    auto *card = new BdCard(this);
    card->setChild(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);

    connect(&m_controller, &SyncStatusController::changed, this, &ResyncTile::render);
    // The signal reports only later changes, so the first state is drawn by hand.
    render();
}

// A repeated value returns early and causes no redraw.
void ResyncTile::setOnline(bool online)
{
    if (m_online == online)
        return;
    m_online = online;
    render();
}

void ResyncTile::ask()
{
    // Checked again at the tap, because the state may have changed since render() last set the
    // handler.
    if (!m_online || !m_controller.canResync() || m_controller.isResyncing())
        return;
    auto *dialog = new ResyncConfirmDialog(this);
    // open() returns at once, so the answer arrives through this signal. With the tile as context,
    // the connection ends when the tile is destroyed, and a late answer then does nothing.
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            m_controller.resync();
    });
    dialog->open();
}

void ResyncTile::render()
{
    m_button->setLoading(m_controller.isResyncing());
    // An empty handler is what makes the button ignore taps while offline. It must be set again on
    // each change, which is why setOnline() redraws.
    m_button->setOnPressed(m_online ? BdButton::Handler([this] { ask(); }) : BdButton::Handler());
    m_offlineReason->setVisible(!m_online);
}
