/*
 * Keeps three pages in one stack (loading, error, content) and shows the one that fits the latest
 * value. setValue in the header works out the mode, renders data into the content and then calls
 * showMode, so the content is up to date before it appears. The retry handler and the error text
 * function can be set at any time.
 */
#include "ui/core/widgets/bd_async_view.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/error_code.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_loading.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QWidget *centred(QWidget *inner)
{
    // Has no parent yet: the caller must add it to the stack, which then owns it together with the
    // inner widget.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(inner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return box;
}

} // namespace

BdAsyncView::Mode BdAsyncView::modeOf(bool hasValue, bool hasError)
{
    // Tested first, so a value kept beside an error, modeOf(true, true), gives Error.
    if (hasError)
        return Mode::Error;
    return hasValue ? Mode::Data : Mode::Loading;
}

BdAsyncView::BdAsyncView(QWidget *content, QWidget *parent)
    : BdStack(parent)
    , m_content(content)
{
    m_loading = centred(new BdLoading);
    addWidget(m_loading);

    m_error = new QWidget;
    auto *column = new QVBoxLayout(m_error);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    auto *icon = new BdIconLabel(m_error);
    icon->setIcon(BdGlyphs::icon(BdGlyphs::alertCircle));
    icon->setTone(AppTextTone::Error);
    icon->setIconSize(48);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_errorTitle = new QLabel(QStringLiteral("Terjadi kesalahan"), m_error);
    AppTheme::setTextRole(m_errorTitle, AppTextRole::TitleMedium);
    m_errorTitle->setAlignment(Qt::AlignCenter);
    column->addWidget(m_errorTitle);
    column->addSpacing(6);
    m_errorText = new QLabel(m_error);
    AppTheme::setTextRole(m_errorText, AppTextRole::BodySmall);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    column->addWidget(m_errorText);
    column->addSpacing(16);
    m_retry = new BdButton(QStringLiteral("Coba lagi"), BdButtonVariant::Primary, m_error);
    m_retry->setIcon(BdGlyphs::icon(BdGlyphs::refresh));
    m_retry->setExpand(false);
    // Stays hidden until setOnRetry brings a handler, as a press would do nothing.
    m_retry->hide();
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    addWidget(m_error);

    addWidget(m_content);
    setCurrentWidget(m_loading);
}

void BdAsyncView::setLoadingView(QWidget *loading)
{
    // Noted before the old view goes, so that a replacement made while the error or the content is
    // on show does not bring the loading view forward.
    const bool current = currentWidget() == m_loading;
    removeWidget(m_loading);
    delete m_loading;
    m_loading = loading;
    insertWidget(0, loading);
    if (current)
        setCurrentWidget(loading);
}

void BdAsyncView::setOnRetry(Handler onRetry)
{
    m_onRetry = std::move(onRetry);
    // The button gets its own copy; an empty handler both disables and hides it.
    m_retry->setOnPressed(m_onRetry);
    m_retry->setVisible(bool(m_onRetry));
}

void BdAsyncView::setErrorText(ErrorText errorText)
{
    // Only stored: an error already on show keeps its text until the next showMode.
    m_errorTextOf = std::move(errorText);
}

void BdAsyncView::showMode(Mode mode, const std::exception_ptr &error)
{
    m_mode = mode;
    switch (mode) {
    case Mode::Loading:
        setCurrentWidget(m_loading);
        break;
    case Mode::Error:
        m_errorText->setText(m_errorTextOf ? m_errorTextOf(error) : errorCode(error));
        setCurrentWidget(m_error);
        break;
    case Mode::Data:
        setCurrentWidget(m_content);
        break;
    }
}
