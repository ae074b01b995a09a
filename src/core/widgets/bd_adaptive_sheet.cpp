/*
 * Shows a content widget as a dialog on tablets and as a bottom sheet otherwise, so that callers
 * need not know which. Both branches tie the end of the surface to the caller's callback and
 * return a closer. The closer holds the surface by QPointer, so it does nothing once that has been
 * deleted.
 */
#include "core/widgets/bd_adaptive_sheet.h"

#include "core/responsive/breakpoint_x.h"
#include "core/widgets/bd_bottom_sheet.h"
#include "core/widgets/bd_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A kit dialog holding one content widget and no title.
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

std::function<void()> bdShowAdaptive(QWidget *context, QWidget *content, int dialogWidth,
                                      std::function<void()> dismissed)
{
    // The size of the whole window decides, not that of context, and only at the time of the call:
    // a later resize does not swap the surface.
    if (BreakpointX::isTablet(context->window()->size())) {
        auto *dialog = new ContentDialog(context, content, dialogWidth);
        // QDialog emits finished on accept and reject alike, so the callback also runs when the
        // user cancels.
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [dismissed = std::move(dismissed)](int) {
                             if (dismissed)
                                 dismissed();
                         });
        dialog->open();
        QPointer<ContentDialog> held(dialog);
        return [held] {
            if (held)
                held->accept();
        };
    }
    QPointer<BdBottomSheet> sheet = BdBottomSheet::open(context, content, 1.0);
    QObject::connect(sheet.data(), &BdBottomSheet::dismissed, sheet.data(),
                     [dismissed = std::move(dismissed)] {
                         if (dismissed)
                             dismissed();
                     });
    return [sheet] {
        if (sheet)
            sheet->dismiss();
    };
}
