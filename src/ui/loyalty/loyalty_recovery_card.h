#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

class BdButton;
class ProviderContainer;
class QLabel;
class QScrollArea;
class QVBoxLayout;
struct LoyaltyCheckout;

// The cashier's view of the loyalty requests that still need attention: replays the open ones
// against the server, opens the receipt of a sale the server completed and dismisses one it
// refused. Takes no space while nothing is listed.
class LoyaltyRecoveryCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoyaltyRecoveryCard)

public:
    static constexpr int maxCardHeight = 240;

    explicit LoyaltyRecoveryCard(ProviderContainer &container, QWidget *parent = nullptr);

    // "Periksa dan pulihkan": replays the journal, then lets every list re-read.
    void recover();
    // "Tutup" on a refused request.
    void dismiss(const QString &id);
    // "Lihat struk" on a completed request: acknowledges it, empties a cart that is exactly
    // that sale and opens its completed-order page.
    void viewReceipt(const LoyaltyCheckout &request);

    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] BdButton *recoverButton() const { return m_recover; }
    // The listed lines, in list order (each holds a heading, a detail and maybe an action).
    [[nodiscard]] QList<QWidget *> lines() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString text(const char *indonesian, const char *english) const;
    void fitHeight();
    void render();
    QWidget *lineFor(const LoyaltyCheckout &request);

    ProviderContainer &m_container;
    bool m_busy = false;
    QString m_message;
    int m_listener = 0;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_messageLabel = nullptr;
    QVBoxLayout *m_lines = nullptr;
    BdButton *m_recover = nullptr;
    // Requests whose receipt is being opened or was opened: a press opens it once.
    QSet<QString> m_receipts;
};
