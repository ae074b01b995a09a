#pragma once

#include <QWidget>

#include <functional>

class BdButton;
class BdElidedLabel;
class QLabel;
struct SyncOutboxData;

// One outbox entry the server refused: what it was, when it was queued, why it failed, and the
// button that drops it from the queue.
class SyncDeadEntryCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncDeadEntryCard)

public:
    explicit SyncDeadEntryCard(const SyncOutboxData &entry, QWidget *parent = nullptr);

    // Runs when the discard button is tapped; none: the button takes no taps.
    void setOnDiscard(std::function<void()> onDiscard);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString time() const;
    // Null when the entry has no failure text.
    [[nodiscard]] BdElidedLabel *errorLabel() const { return m_error; }
    [[nodiscard]] BdButton *discardButton() const { return m_discard; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_time = nullptr;
    BdElidedLabel *m_error = nullptr;
    BdButton *m_discard = nullptr;
};
