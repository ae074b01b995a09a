/*
 * Builds one card of fixed text from a queue entry and leaves the button's action to the owner.
 * The constructor reads the entry once and keeps no reference to it, so a changed entry needs a
 * new card. Only the discard handler changes later: SyncStatusPage sets it again on each redraw
 * and empties it while an action runs.
 */
#include "ui/settings/sync_dead_entry_card.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "data/sync/sync_tables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SyncDeadEntryCard::SyncDeadEntryCard(const SyncOutboxData &entry, QWidget *parent)
    : QWidget(parent)
{
    m_title = new QLabel(entry.collection + QStringLiteral(" · ") + entry.op);
    AppTheme::setTextRole(m_title, AppTextRole::TitleSmall);
    m_title->setWordWrap(true);
    m_time = new QLabel(DateX::dateTime(entry.createdAt));
    AppTheme::setTextRole(m_time, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_time, AppTextTone::Muted);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    // The title takes the spare width and wraps, while the time keeps its own width and stays
    // level with the title's first line.
    heading->addWidget(m_title, 1);
    heading->addWidget(m_time, 0, Qt::AlignTop);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(heading);
    // A missing, empty or blank failure text makes no label, so m_error stays null. Trimming only
    // decides this; the text itself is shown as stored.
    if (entry.lastError && !entry.lastError->trimmed().isEmpty()) {
        m_error = new BdElidedLabel(AppTextRole::BodySmall, 3);
        m_error->setTone(AppTextTone::Error);
        m_error->setText(*entry.lastError);
        column->addWidget(m_error);
    }
    m_discard = new BdButton(QStringLiteral("Buang dari antrean"), BdButtonVariant::Text);
    m_discard->setIcon(BdGlyphs::icon(BdGlyphs::trash));
    m_discard->setExpand(false);
    column->addWidget(m_discard, 0, Qt::AlignRight);

    auto *card = new BdCard(this);
    card->setPadding(12);
    card->setChild(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}

void SyncDeadEntryCard::setOnDiscard(std::function<void()> onDiscard)
{
    m_discard->setOnPressed(std::move(onDiscard));
}

QString SyncDeadEntryCard::title() const
{
    return m_title->text();
}

QString SyncDeadEntryCard::time() const
{
    return m_time->text();
}
