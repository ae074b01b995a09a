#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>

class BdButton;
class BdIconLabel;
class QLabel;

// A centred block standing in for a list or page with nothing to show: a muted icon, a title,
// an optional message and an optional action button (shown only with both label and handler).
class BdEmptyState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdEmptyState)

public:
    using Handler = std::function<void()>;

    static constexpr int defaultIconSize = 56;

    BdEmptyState(const QIcon &icon, const QString &title, QWidget *parent = nullptr);

    void setIconSize(int side);
    void setMessage(const QString &message);
    void setAction(const QString &label, Handler onAction);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    // Null unless both a label and a handler were given.
    [[nodiscard]] BdButton *actionButton() const;

private:
    BdIconLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    BdButton *m_button = nullptr;
};
