/*
 * Provides the building blocks of the production screens: styled labels, a busy bar, a retry
 * block, a centred scroll body and the shared ending of a pushed page. The functions keep no
 * state, and the widgets they return have no parent yet, so the caller must place them in a layout
 * or delete them.
 */
#include "ui/production/production_widgets.h"

#include "ui/core/navigation/pushed_page.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_snackbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ProductionWidgets {

QLabel *label(const QString &text, AppTextRole role, AppTextTone tone)
{
    auto *out = new QLabel(text);
    out->setTextFormat(Qt::PlainText);
    out->setWordWrap(true);
    AppTheme::setTextRole(out, role);
    if (tone != AppTextTone::Default)
        AppTheme::setTextTone(out, tone);
    return out;
}

QWidget *thinProgress()
{
    auto *bar = new QProgressBar;
    // An empty range of 0 to 0 is what makes Qt show a moving busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setFixedHeight(4);
    bar->setTextVisible(false);
    return bar;
}

QWidget *retryBlock(const QString &message, std::function<void()> retry)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    column->addWidget(label(message, AppTextRole::BodyMedium, AppTextTone::Error));
    auto *button = new BdButton(QStringLiteral("Coba lagi"), BdButtonVariant::Secondary);
    button->setObjectName(QStringLiteral("productionRetry"));
    button->setExpand(false);
    button->setOnPressed(std::move(retry));
    column->addWidget(button, 0, Qt::AlignLeft);
    return box;
}

QWidget *scrollBody(QWidget *body)
{
    constexpr int readableWidth = 760;
    body->setMaximumWidth(readableWidth);
    auto *centre = new QWidget;
    auto *row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    // The row centres a body that has reached its maximum: in a 1000 pixel viewport, 240 are left
    // over, 120 on each side.
    row->addWidget(body);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(centre);
    return scroll;
}

void closeOnSuccess(QWidget *page, bool ok, const QString &message)
{
    if (!ok) {
        BdSnackbar::error(page, message);
        return;
    }
    // Shown on the window and before the pop, because the page is about to go.
    BdSnackbar::success(page->window(), message);
    PushedPage::pop(page, true);
}

} // namespace ProductionWidgets
