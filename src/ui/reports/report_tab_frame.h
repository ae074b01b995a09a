#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/widgets/bd_async_view.h"

#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;
class ReportLoadingSkeleton;

// The states every report tab shares: the placeholder layout while its report loads (also
// after a period change), the error block with "Coba lagi", or the report's scrolling list.
class ReportTabFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportTabFrame)

public:
    // The frame takes ownership of the skeleton.
    explicit ReportTabFrame(ReportLoadingSkeleton *skeleton, QWidget *parent = nullptr);

    // Replaces the list's items; the frame takes ownership of them.
    void setItems(const QList<QWidget *> &items);

    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] ReportLoadingSkeleton *skeleton() const { return m_skeleton; }
    // The list's items in order, empty before the report arrives.
    [[nodiscard]] QList<QWidget *> items() const;

    // Follows a report provider for as long as the frame lives: build makes the list's items
    // from each report; "Coba lagi" runs the read again.
    template<typename T>
    void follow(ProviderContainer &container, const NotifierProvider<FutureNotifier<T>> &provider,
                std::function<QList<QWidget *>(const T &)> build)
    {
        auto show = [this, &container, &provider, build] {
            const auto notifier = container.read(provider);
            m_async->setValue(notifier->state(), [&](const T &report) { setItems(build(report)); });
        };
        m_async->setOnRetry(retryOf(container, provider));
        container.listen<std::shared_ptr<FutureNotifier<T>>>(provider, this,
                                                             [show](const auto &) { show(); });
        show();
    }

private:
    BdAsyncView *m_async = nullptr;
    ReportLoadingSkeleton *m_skeleton = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
};
