#pragma once

#include "application/core/pagination/paged_notifier_mixin.h"
#include "foundation/utils/run_async.h"

#include <functional>
#include <utility>

// A paged list of one argument whose pages come from a loader its provider hands over (a read
// that picks the cloud or the local store). The loader runs on a worker and answers one full page
// from the offset, whatever limit the paging asks.
template<typename T, typename Arg>
class LoadedPagedNotifier : public PagedFamilyAsyncNotifier<T, Arg>
{
public:
    using ArgType = Arg;
    using Loader = std::function<QList<T>(const Arg &arg, int offset)>;

    explicit LoadedPagedNotifier(Arg arg, QObject *parent = nullptr)
        : PagedFamilyAsyncNotifier<T, Arg>(std::move(arg), parent)
    {}

    // The next reload reads through loader.
    void setLoader(Loader loader) { m_loader = std::move(loader); }

protected:
    [[nodiscard]] QFuture<QList<T>> fetchPage(int, int offset) override
    {
        return runAsync(
            [loader = m_loader, arg = this->arg(), offset] { return loader(arg, offset); });
    }

private:
    Loader m_loader;
};

// The body of such a list's provider, after it has watched its signals: the first build creates
// the notifier, a rebuild gives the same notifier the new loader and reloads it, so the rows on
// screen stay until the new first page lands.
template<typename N>
std::shared_ptr<N> buildLoadedPagedNotifier(ProviderRef &ref, const typename N::ArgType &arg,
                                            typename N::Loader loader)
{
    std::shared_ptr<N> notifier;
    if (const auto previous = ref.previous<std::shared_ptr<N>>())
        notifier = *previous;
    if (!notifier)
        notifier = std::make_shared<N>(arg);
    notifier->setLoader(std::move(loader));
    notifier->reload();
    return notifier;
}
