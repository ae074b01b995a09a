#pragma once

#include "application/core/providers/async_value.h"
#include "ui/core/widgets/bd_stack.h"

#include <exception>
#include <functional>

class BdButton;
class QLabel;

// Shows an asynchronous value: a loading view until the first result, then the content (or the
// error view with an optional "Coba lagi" button). A reload keeps showing the last result until
// the new one arrives; an error wins over older data. It is as large as the view on show.
class BdAsyncView final : public BdStack
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdAsyncView)

public:
    enum class Mode { Loading, Error, Data };
    using ErrorText = std::function<QString(const std::exception_ptr &)>;
    using Handler = std::function<void()>;

    // Loading only while no result (data or error) is known, whether or not a load runs.
    [[nodiscard]] static Mode modeOf(bool hasValue, bool hasError);

    // `content` shows the data; the view takes ownership.
    explicit BdAsyncView(QWidget *content, QWidget *parent = nullptr);

    // Shows `value`; with data, `render(const T &)` updates the content first.
    template<typename T, typename Render>
    void setValue(const AsyncValue<T> &value, Render &&render)
    {
        const Mode mode = modeOf(value.hasValue(), value.hasError());
        if (mode == Mode::Data)
            render(value.value());
        showMode(mode, value.error());
    }

    // Replaces the centred BdLoading shown before the first result; the view takes ownership.
    void setLoadingView(QWidget *loading);
    void setOnRetry(Handler onRetry);
    void setErrorText(ErrorText errorText);

    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] QLabel *errorTitle() const { return m_errorTitle; }
    [[nodiscard]] QLabel *errorLabel() const { return m_errorText; }
    [[nodiscard]] BdButton *retryButton() const { return m_retry; }

private:
    void showMode(Mode mode, const std::exception_ptr &error);

    QWidget *m_content = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorTitle = nullptr;
    QLabel *m_errorText = nullptr;
    BdButton *m_retry = nullptr;
    ErrorText m_errorTextOf;
    Handler m_onRetry;
    Mode m_mode = Mode::Loading;
};
