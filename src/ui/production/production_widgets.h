#pragma once

#include "ui/core/theme/app_theme.h"

#include <QString>

#include <functional>

class QLabel;
class QWidget;

// Small pieces the production screens share.
namespace ProductionWidgets {

// A plain-text label in the role and tone.
[[nodiscard]] QLabel *label(const QString &text, AppTextRole role,
                            AppTextTone tone = AppTextTone::Default);
// The thin, endless bar shown while a list loads.
[[nodiscard]] QWidget *thinProgress();
// A message with a "Coba lagi" button that runs retry.
[[nodiscard]] QWidget *retryBlock(const QString &message, std::function<void()> retry);

// A scroll area over the body, which keeps to a readable width in the middle of wide windows.
[[nodiscard]] QWidget *scrollBody(QWidget *body);
// A pushed page's outcome: an error stays on the page; success is told over the window and the
// page closes with true.
void closeOnSuccess(QWidget *page, bool ok, const QString &message);

} // namespace ProductionWidgets
