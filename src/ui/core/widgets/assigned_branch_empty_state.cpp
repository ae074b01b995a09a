/*
 * Shows a fixed icon, title and message inside a frameless scroll area with no background of its
 * own.
 */
#include "ui/core/widgets/assigned_branch_empty_state.h"

#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_glyphs.h"

AssignedBranchEmptyState::AssignedBranchEmptyState(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Lets the state grow with the viewport; scroll bars appear only once its minimum size no
    // longer fits.
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    m_state =
        new BdEmptyState(BdGlyphs::icon(BdGlyphs::store), QStringLiteral("Belum ada akses cabang"));
    m_state->setIconSize(52);
    m_state->setMessage(
        QStringLiteral("Hubungi Owner untuk menentukan cabang yang dapat Anda kelola."));
    // The scroll area takes ownership of the state here.
    setWidget(m_state);
    // setWidget turns the background on; the state stands on whatever holds it.
    m_state->setAutoFillBackground(false);
}
