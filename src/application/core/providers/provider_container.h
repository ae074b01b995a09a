#pragma once

#include "foundation/utils/change_notifier.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

class ProviderContainer;
class ProviderRef;

// A provider descriptor: declared once (as a global const), identified by its address.
class ProviderBase
{
public:
    ProviderBase(QString name, bool autoDispose)
        : m_name(std::move(name))
        , m_autoDispose(autoDispose)
    {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] bool isAutoDispose() const { return m_autoDispose; }

    // Builds the value; the container keeps it as std::any.
    virtual std::any build(ProviderRef &ref) const = 0;
    // The notifier inside a built value, whose `changed` counts as a change of the provider.
    virtual ChangeNotifier *notifierOf(const std::any &) const { return nullptr; }
    // True when two built values are the same (watchers are not told of a rebuild that equals).
    virtual bool sameValue(const std::any &, const std::any &) const { return false; }

private:
    QString m_name;
    bool m_autoDispose;
};

// A provider of values of type T.
template<typename T>
class Provider : public ProviderBase
{
public:
    using Create = std::function<T(ProviderRef &)>;

    Provider(QString name, Create create, bool autoDispose = false)
        : ProviderBase(std::move(name), autoDispose)
        , m_create(std::move(create))
    {}

    std::any build(ProviderRef &ref) const override { return std::any(m_create(ref)); }

    ChangeNotifier *notifierOf(const std::any &value) const override
    {
        // Only pointers that are notifiers by type: a QObject held as such is not one.
        if constexpr (requires(const T &v) {
                          {
                              v.get()
                              } -> std::convertible_to<ChangeNotifier *>;
                      })
            return std::any_cast<const T &>(value).get();
        return nullptr;
    }

    bool sameValue(const std::any &a, const std::any &b) const override
    {
        if constexpr (requires(const T &x, const T &y) { bool(x == y); })
            return std::any_cast<const T &>(a) == std::any_cast<const T &>(b);
        return false;
    }

private:
    Create m_create;
};

// A provider of notifiers: the value is the notifier; its `changed` counts as a change.
template<typename N>
using NotifierProvider = Provider<std::shared_ptr<N>>;

// Providers keyed by an argument: each argument gets its own stable descriptor.
template<typename T, typename Arg>
class ProviderFamily
{
public:
    using Create = std::function<T(ProviderRef &, const Arg &)>;

    ProviderFamily(QString name, Create create, bool autoDispose = false)
        : m_name(std::move(name))
        , m_create(std::move(create))
        , m_autoDispose(autoDispose)
    {}

    const Provider<T> &operator()(const Arg &arg) const
    {
        auto it = m_members.find(arg);
        if (it == m_members.end()) {
            auto create = m_create;
            auto member = std::make_unique<Provider<T>>(
                m_name, [create, arg](ProviderRef &ref) { return create(ref, arg); },
                m_autoDispose);
            it = m_members.emplace(arg, std::move(member)).first;
        }
        return *it->second;
    }

private:
    QString m_name;
    Create m_create;
    bool m_autoDispose;
    mutable std::map<Arg, std::unique_ptr<Provider<T>>> m_members;
};

// What a provider's builder sees: reads, watches and disposal hooks.
class ProviderRef
{
public:
    ProviderRef(ProviderContainer &container, const ProviderBase &self)
        : m_container(container)
        , m_self(self)
    {}

    // Reads the value and rebuilds this provider when it changes.
    template<typename T>
    T watch(const Provider<T> &provider);
    // Reads the value once.
    template<typename T>
    T read(const Provider<T> &provider);
    void onDispose(std::function<void()> fn);
    // The value this provider held before the current build, if any.
    template<typename T>
    std::optional<T> previous() const
    {
        const std::any value = previousAny();
        if (!value.has_value())
            return std::nullopt;
        return std::any_cast<T>(value);
    }

    [[nodiscard]] ProviderContainer &container() { return m_container; }
    // The provider being built.
    [[nodiscard]] const ProviderBase &provider() const { return m_self; }

private:
    friend class ProviderContainer;
    [[nodiscard]] std::any previousAny() const;
    ProviderContainer &m_container;
    const ProviderBase &m_self;
};

// Owns lazily built values keyed by their descriptors. Lives on the GUI thread.
class ProviderContainer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderContainer)

public:
    explicit ProviderContainer(QObject *parent = nullptr);
    ~ProviderContainer() override;

    template<typename T>
    T read(const Provider<T> &provider)
    {
        return std::any_cast<T>(readAny(provider, nullptr));
    }

    // Calls `fn(value)` whenever the provider changes, as long as the returned id is not removed
    // and `context` lives. Listening keeps an auto-dispose provider alive.
    template<typename T>
    int listen(const Provider<T> &provider, QObject *context, std::function<void(const T &)> fn,
               bool fireImmediately = false)
    {
        return listenAny(
            provider, context,
            [fn = std::move(fn)](const std::any &v) { fn(std::any_cast<const T &>(v)); },
            fireImmediately);
    }
    void removeListener(int id);

    void invalidate(const ProviderBase &provider);

    // Replaces the provider's builder in this container (before first use).
    template<typename T>
    void overrideWith(const Provider<T> &provider, std::function<T(ProviderRef &)> create)
    {
        m_overrides[&provider] = [create = std::move(create)](ProviderRef &ref) {
            return std::any(create(ref));
        };
    }
    template<typename T>
    void overrideWithValue(const Provider<T> &provider, T value)
    {
        overrideWith<T>(provider, [value](ProviderRef &) { return value; });
    }

    [[nodiscard]] bool exists(const ProviderBase &provider) const
    {
        return m_entries.contains(&provider);
    }
    // The notifier inside the provider's current value; null when it holds none or is not
    // built.
    [[nodiscard]] ChangeNotifier *notifierOf(const ProviderBase &provider) const;

    // Disposes every value in reverse build order.
    void dispose();

private:
    friend class ProviderRef;
    struct Entry;
    struct Propagation;

    std::any readAny(const ProviderBase &provider, const ProviderBase *dependent);
    int listenAny(const ProviderBase &provider, QObject *context,
                  std::function<void(const std::any &)> fn, bool fireImmediately);
    Entry &ensureBuilt(const ProviderBase &provider);
    void build(Entry &entry);
    void teardown(Entry &entry);
    void changed(const ProviderBase &provider);
    void markDirty(const ProviderBase &provider, std::vector<const ProviderBase *> &dirty);
    void notifyListeners(const ProviderBase &provider, const std::any &value);
    void propagateFrom(const ProviderBase &source);
    void refresh(Propagation &run, const ProviderBase *provider);
    void sweepAutoDispose();
    void removeEntry(const ProviderBase &provider);
    bool isListened(const Entry &entry) const;

    std::map<const ProviderBase *, std::unique_ptr<Entry>> m_entries;
    QHash<const ProviderBase *, std::function<std::any(ProviderRef &)>> m_overrides;
    std::map<int, std::pair<const ProviderBase *, std::function<void(const std::any &)>>>
        m_listeners;
    std::vector<const ProviderBase *> m_buildOrder;
    Propagation *m_propagation = nullptr; // the innermost change being propagated
    int m_nextListener = 1;
    quint64 m_buildSeq = 0;
    bool m_disposed = false;
};

// Runs fn later on the container's thread, from any thread: how a worker's result reaches a
// notifier. Nothing runs when the container is gone or disposed by then.
void postToContainer(QPointer<ProviderContainer> container,
                     std::function<void(ProviderContainer &)> fn);

template<typename T>
T ProviderRef::watch(const Provider<T> &provider)
{
    return std::any_cast<T>(m_container.readAny(provider, &m_self));
}

template<typename T>
T ProviderRef::read(const Provider<T> &provider)
{
    return std::any_cast<T>(m_container.readAny(provider, nullptr));
}
