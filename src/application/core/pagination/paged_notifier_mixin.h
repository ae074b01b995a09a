#pragma once

#include "application/core/pagination/paged_state.h"
#include "application/core/providers/async_value.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/run_async.h"

#include <QFuture>
#include <QList>

#include <exception>
#include <memory>
#include <utility>

// The paging rule every long list shares: the first page on reload(), further pages appended by
// loadMore(), one further page at a time. A list supplies fetchPage only.
template<typename T>
class PagedNotifierMixin : public ChangeNotifier
{
public:
    using State = AsyncValue<PagedState<T>>;

    [[nodiscard]] const State &state() const { return m_state; }
    // Names the list the rows on show belong to: it changes when a reload's first page lands
    // and stays while further pages are appended.
    [[nodiscard]] quint64 rowsGeneration() const { return m_rowsGeneration; }

    // Starts again at the first page; the rows shown so far stay on screen until the new ones
    // land. As many pages are read again as rows were on show, so that a list scrolled past its
    // first page keeps its length and its place. Each reload is a new generation: results of
    // older ones (first pages or further pages) are dropped when they arrive, so they never
    // replace or extend the new list.
    void reload()
    {
        const quint64 generation = ++m_generation;
        const qsizetype shown = m_state.hasValue() ? m_state.value().items.size() : 0;
        setState(m_state.reloading());
        readAgain(generation, shown, PagedState<T>{});
    }

    // Appends the next page. Harmless at any time: it does nothing before the first page, after
    // a failed first page, after the last page, and while a further page is loading. A failed
    // page is dropped; the next call asks for the same offset again.
    void loadMore()
    {
        if (!m_state.hasValue() || m_state.hasError())
            return;
        const PagedState<T> base = m_state.value();
        if (!base.hasMore || base.loadingMore)
            return;
        // The rows may belong to the list before a reload that is still running; their page
        // is then of no use and is dropped.
        const quint64 generation = m_rowsGeneration;
        setState(State::data(base.copyWith(true)));
        whenFinished(fetchPage(pagedPageSize, int(base.items.size())), this,
                     [this, generation, base](const QFuture<QList<T>> &done) {
                         if (generation != m_generation)
                             return;
                         try {
                             setState(State::data(base.appended(resultOf(done))));
                         } catch (...) {
                             setState(State::data(base.copyWith(false)));
                         }
                     });
    }

protected:
    explicit PagedNotifierMixin(QObject *parent = nullptr)
        : ChangeNotifier(parent)
    {}

    // At most `limit` rows of the list's order after skipping `offset`; the future fails with
    // the query's exception. Called on the GUI thread; the query itself runs elsewhere.
    [[nodiscard]] virtual QFuture<QList<T>> fetchPage(int limit, int offset) = 0;

    // The first page as a state; a failure reaches the caller.
    [[nodiscard]] QFuture<PagedState<T>> loadFirstPage()
    {
        return fetchPage(pagedPageSize, 0).then([](const QList<T> &rows) {
            return PagedState<T>::firstPage(rows);
        });
    }

private:
    // Reads the pages from `sofar` on until `wanted` rows are read or the list ends, then
    // publishes them as one list.
    void readAgain(quint64 generation, qsizetype wanted, PagedState<T> sofar)
    {
        whenFinished(fetchPage(pagedPageSize, int(sofar.items.size())), this,
                     [this, generation, wanted, sofar](const QFuture<QList<T>> &done) {
                         if (generation != m_generation)
                             return;
                         PagedState<T> next;
                         try {
                             next = sofar.appended(resultOf(done));
                         } catch (...) {
                             setState(m_state.failed(std::current_exception()));
                             return;
                         }
                         if (next.hasMore && next.items.size() < wanted)
                             return readAgain(generation, wanted, std::move(next));
                         m_rowsGeneration = generation;
                         setState(State::data(std::move(next)));
                     });
    }

    void setState(State next)
    {
        if constexpr (requires(const State &a, const State &b) { a == b; }) {
            if (next == m_state)
                return;
        }
        m_state = std::move(next);
        Q_EMIT changed();
    }

    State m_state = State::loading();
    quint64 m_generation = 0;     // bumped by reload()
    quint64 m_rowsGeneration = 0; // the reload whose first page the rows grew from
};

// A paged list without an argument.
template<typename T>
class PagedAsyncNotifier : public PagedNotifierMixin<T>
{
protected:
    using PagedNotifierMixin<T>::PagedNotifierMixin;
};

// A paged list of one argument (a filter or a key); its provider is a family member.
template<typename T, typename Arg>
class PagedFamilyAsyncNotifier : public PagedNotifierMixin<T>
{
public:
    [[nodiscard]] const Arg &arg() const { return m_arg; }

protected:
    explicit PagedFamilyAsyncNotifier(Arg arg, QObject *parent = nullptr)
        : PagedNotifierMixin<T>(parent)
        , m_arg(std::move(arg))
    {}

private:
    Arg m_arg;
};

// The body of a paged list's provider, after it has watched its change signals: the first build
// creates the notifier, every rebuild (a watched signal moved) reloads the same notifier from its
// first page, so the rows on screen stay until the new first page lands.
template<typename N, typename Create>
std::shared_ptr<N> buildPagedNotifier(ProviderRef &ref, Create &&create)
{
    std::shared_ptr<N> notifier;
    if (const auto previous = ref.previous<std::shared_ptr<N>>())
        notifier = *previous;
    if (!notifier)
        notifier = std::forward<Create>(create)();
    notifier->reload();
    return notifier;
}
