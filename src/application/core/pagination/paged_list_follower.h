#pragma once

#include "application/core/pagination/paged_list_model.h"
#include "application/core/pagination/paged_notifier_mixin.h"
#include "application/core/providers/provider_container.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <utility>

// What a page showing a paged list does with it: listens to the list for the page's filter,
// which keeps it alive and hands over the new one when its signals rebuild it, shows its rows in
// the model and calls `render` whenever its state changes. Lives as long as `context`, a member
// of it.
template<typename T>
class PagedListFollower final
{
public:
    using Notifier = PagedNotifierMixin<T>;

    PagedListFollower(ProviderContainer &container, QObject *context, PagedListModel<T> &model,
                      std::function<void()> render)
        : m_container(container)
        , m_context(context)
        , m_model(model)
        , m_render(std::move(render))
    {}
    PagedListFollower(const PagedListFollower &) = delete;
    PagedListFollower &operator=(const PagedListFollower &) = delete;
    ~PagedListFollower()
    {
        QObject::disconnect(m_following);
        stopListening();
    }

    // Follows the list `provider` hands out in place of the one before.
    template<typename N>
    void follow(const Provider<std::shared_ptr<N>> &provider)
    {
        stopListening();
        m_listening = m_container.listen<std::shared_ptr<N>>(
            provider, m_context, [this](const std::shared_ptr<N> &notifier) { attach(notifier); },
            true);
    }

    [[nodiscard]] bool isListening() const { return m_listening != 0; }
    // The list on show; none before the first.
    [[nodiscard]] Notifier *notifier() const { return m_notifier.get(); }
    // Forgets the list on show, so that following it again shows it afresh.
    void forget() { m_notifier.reset(); }

private:
    void attach(std::shared_ptr<Notifier> notifier)
    {
        if (notifier == m_notifier)
            return m_render();
        QObject::disconnect(m_following);
        m_notifier = std::move(notifier);
        m_model.follow(m_notifier);
        m_following =
            QObject::connect(m_notifier.get(), &ChangeNotifier::changed, m_context, m_render);
        m_render();
    }

    void stopListening()
    {
        if (m_listening)
            m_container.removeListener(m_listening);
        m_listening = 0;
    }

    ProviderContainer &m_container;
    QObject *m_context;
    PagedListModel<T> &m_model;
    std::function<void()> m_render;
    std::shared_ptr<Notifier> m_notifier;
    QMetaObject::Connection m_following;
    int m_listening = 0;
};
