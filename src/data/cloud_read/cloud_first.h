#pragma once

#include "foundation/utils/app_exception.h"

#include <type_traits>
#include <utility>

class CloudReadApi;

// How a repository chooses between the cloud and its local tables: the cloud loader runs when
// there is a read API and the device is online; otherwise, or when the cloud call fails in the
// HTTP client (no connection, time-out, error status), the local loader answers. Any other
// failure of the cloud loader, such as a missing branch or a row it cannot parse, goes on to the
// caller: it is not a reason to show older local data.
template<typename CloudLoader, typename LocalLoader>
auto cloudFirst(CloudReadApi *api, CloudLoader &&cloud, LocalLoader &&local, bool online)
    -> std::invoke_result_t<LocalLoader>
{
    if (!api || !online)
        return std::forward<LocalLoader>(local)();
    try {
        return std::forward<CloudLoader>(cloud)(*api);
    } catch (const HttpException &) {
        return std::forward<LocalLoader>(local)();
    }
}
