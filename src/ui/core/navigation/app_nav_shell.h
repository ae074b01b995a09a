#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class AppRail;
class ProviderContainer;
class QHBoxLayout;

// Decides what a back press does once the page has not handled it: nothing while the exit
// prompt is open or a sign-in or sign-out with a user runs; the router's own pop when a page can
// be popped; home from any other page. At home on a desktop-sized window nothing (the window's
// close button and its guard close the application), and on a phone-sized one nothing while the
// cart holds lines or the outbox holds unsent entries; otherwise, in lite, the exit-backup prompt
// (closing the application when it says so), and in pro it declines, and the application closes.
class ExitGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExitGuard)

public:
    ExitGuard(ProviderContainer &container, QWidget *context);

    // True when the press was handled.
    bool handle();
    [[nodiscard]] bool isPromptOpen() const { return m_promptOpen; }
    // True while a back press must do nothing at all: the exit prompt is open, or a sign-in or
    // sign-out with a user runs. Asked before anything else takes the press.
    [[nodiscard]] bool holdsBack() const;

private:
    [[nodiscard]] bool holdsUnfinishedWork() const;

    ProviderContainer &m_container;
    QPointer<QWidget> m_context;
    bool m_promptOpen = false;
};

// The frame of every signed-in page: the rail beside the pages on tablets and desktops, the
// pages alone on phones (their scaffold adds the phone bar). While it lives it keeps the
// branch set-up and the self-order connection alive, empties the cart when the active branch
// changes, sounds the alert when more self-orders wait, and answers the back key (Esc,
// Alt+Left, the mouse's Back button).
class AppNavShell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppNavShell)

public:
    static constexpr const char *branchChangedMessage =
        "Cabang aktif berubah. Keranjang dikosongkan agar transaksi tidak tercampur.";

    AppNavShell(ProviderContainer &container, QWidget *pageArea, QWidget *parent = nullptr);
    ~AppNavShell() override;

    [[nodiscard]] AppRail *rail() const { return m_rail; }
    [[nodiscard]] bool showsRail() const;
    [[nodiscard]] ExitGuard *exitGuard() const { return m_exitGuard; }
    // One back press through the handlers: nothing while the exit guard holds it; else what
    // stands over the pages (a pushed page, a sheet), the page's scaffold, the exit guard, then
    // the default (pop, else close the application).
    void handleBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void keepServicesAlive();
    void branchChanged(const std::optional<QString> &next);
    void incomingChanged();
    void layoutForSize();
    [[nodiscard]] QWidget *currentPage() const;

    ProviderContainer &m_container;
    QWidget *m_pageArea;
    AppRail *m_rail = nullptr;
    QWidget *m_railDivider = nullptr;
    ExitGuard *m_exitGuard = nullptr;
    std::optional<QString> m_branch;
    std::optional<int> m_incoming;
    QList<int> m_listeners;
};
