/*
 * Picks a dialog or a bottom sheet once, from the window size at the time of the call, and hides
 * the choice behind a single closing function. A later resize does not swap one for the other.
 */
#include "ui/core/widgets/bd_adaptive_modal.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A kit dialog holding one content widget and no title of its own.
class ContentDialog final : public BdDialog
{
public:
    ContentDialog(QWidget *context, QWidget *content, int width)
        : BdDialog(context, QString())
    {
        titleLabel()->hide();
        setPreferredWidth(width);
        body()->addWidget(content);
    }
};

} // namespace

std::function<void()> bdPresentAdaptive(QWidget *context, QWidget *content, int dialogWidth,
                                        double sheetHeightShare,
                                        const std::function<void()> &dismissed)
{
    if (BreakpointX::isTablet(context->window()->size())) {
        auto *dialog = new ContentDialog(context, content, dialogWidth);
        // Accepting and rejecting both end in finished, so this one connection covers them. The
        // callback is called unchecked and must not be empty.
        QObject::connect(dialog, &QDialog::finished, dialog, [dismissed](int) { dismissed(); });
        dialog->open();
        // The closer can outlive the dialog; the guarded pointer turns null once the dialog is
        // deleted.
        QPointer<ContentDialog> held(dialog);
        return [held] {
            if (held)
                held->accept();
        };
    }
    QPointer<BdBottomSheet> sheet = BdBottomSheet::open(context, content, sheetHeightShare);
    QObject::connect(sheet.data(), &BdBottomSheet::dismissed, sheet.data(),
                     [dismissed] { dismissed(); });
    return [sheet] {
        if (sheet)
            sheet->dismiss();
    };
}
