#pragma once

#include <memory>
#include <utility>

// `object` shared, holding `dependencies` until it is deleted: for a provider's value that keeps
// references into what other providers built. The object goes first, then what it refers to.
template<typename T, typename... Dependencies>
[[nodiscard]] std::shared_ptr<T> keepingAlive(std::unique_ptr<T> object,
                                              std::shared_ptr<Dependencies>... dependencies)
{
    // Released before the shared pointer takes it: should that throw, the deleter runs.
    T *raw = object.release();
    return std::shared_ptr<T>(raw,
                              [... kept = std::move(dependencies)](T *owned) { delete owned; });
}
