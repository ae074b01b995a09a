#pragma once

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"

#include <QDialog>
#include <QPointer>

class BdIconLabel;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The frame of the kit's dialogs: an optional icon, the title, the body, actions at the end. Opened
// with open(), modal over the context's window and centred on it, which the kit's barrier colour
// dims while the dialog shows; deleted once closed. Escape counts as a dismissal.
//
// The dialog is as tall as its content and follows it (an error line that appears makes it
// taller); only a body taller than the window leaves room for scrolls, under a fixed title and
// fixed actions.
class BdDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdDialog)

public:
    static constexpr int defaultWidth = 400;
    // Around the dialog's content, inside its outline.
    static constexpr int padding = 24;
    // Between the dialog and the edges of its window.
    static constexpr int windowInsetX = 16;
    static constexpr int windowInsetY = 24;

    BdDialog(QWidget *context, const QString &title);
    ~BdDialog() override;

    // The dialog's width where the window leaves room for it; a narrower window gets less.
    void setPreferredWidth(int width);
    // An icon above the title, which is then centred under it.
    void setIcon(const QIcon &icon, AppTextTone tone = AppTextTone::Primary);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    // The dimmed cover over the window behind, while the dialog shows.
    [[nodiscard]] QWidget *barrier() const { return m_barrier; }
    [[nodiscard]] QScrollArea *bodyScroll() const { return m_scroll; }
    // The actions stand one under another: side by side their labels would not fit.
    [[nodiscard]] bool actionsStacked() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    [[nodiscard]] QVBoxLayout *body() const { return m_body; }
    // Actions are laid out left to right in the order added; each at least 40 px high. Where
    // their whole labels do not fit side by side they stand full width, one under another, the
    // last added on top.
    BdButton *addAction(const QString &label, BdButtonVariant variant);

private:
    // The window the dialog sits over, or none for a dialog without a context.
    [[nodiscard]] QWidget *host() const;
    void fit();
    void stackActionsIfNarrow(int inner);
    void removeBarrier();

    BdIconLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_bodyWidget = nullptr;
    QVBoxLayout *m_body = nullptr;
    QBoxLayout *m_actions = nullptr;
    QList<BdButton *> m_actionButtons;
    QPointer<QWidget> m_barrier;
    QPointer<QWidget> m_watchedHost;
    int m_preferredWidth = defaultWidth;
    bool m_fitting = false;
};
