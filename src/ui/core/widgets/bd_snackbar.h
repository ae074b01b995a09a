#pragma once

#include <QRgb>
#include <QWidget>

class QLabel;
class QTimer;

enum class BdSnackbarKind { Success, Error, Info };

// A short message floating at the bottom of the window that holds the context widget. One at a
// time per window: a new one replaces the one showing. It hides itself after displayMs.
class BdSnackbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdSnackbar)

public:
    static constexpr int displayMs = 4000;

    static void success(QWidget *context, const QString &message);
    static void error(QWidget *context, const QString &message);
    static void info(QWidget *context, const QString &message);
    // The snackbar showing on the context's window, or null.
    [[nodiscard]] static BdSnackbar *shownOn(const QWidget *context);

    [[nodiscard]] static QRgb background(BdSnackbarKind kind);

    [[nodiscard]] BdSnackbarKind kind() const { return m_kind; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] QTimer *hideTimer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BdSnackbar(QWidget *host, BdSnackbarKind kind, const QString &message);
    static void show(QWidget *context, BdSnackbarKind kind, const QString &message);
    void place();

    BdSnackbarKind m_kind;
    QLabel *m_text = nullptr;
    QTimer *m_timer = nullptr;
};
