#include "application/core/providers/provider_container.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

// One change on its way downstream: the entries it has yet to reach and those it changed.
struct ProviderContainer::Propagation
{
    std::set<const ProviderBase *> pending;
    std::set<const ProviderBase *> changed;
    Propagation *outer = nullptr; // a change started by a listener of this one runs inside it
};

struct ProviderContainer::Entry
{
    const ProviderBase *provider = nullptr;
    std::any value;
    std::any previous;
    bool built = false;
    bool building = false;
    std::set<const ProviderBase *> dependencies;
    std::set<const ProviderBase *> dependents;
    std::vector<std::function<void()>> disposers;
    QMetaObject::Connection notifierConnection;
};

std::any ProviderRef::previousAny() const
{
    const auto it = m_container.m_entries.find(&m_self);
    return it == m_container.m_entries.end() ? std::any() : it->second->previous;
}

void ProviderRef::onDispose(std::function<void()> fn)
{
    m_container.m_entries.at(&m_self)->disposers.push_back(std::move(fn));
}

ProviderContainer::ProviderContainer(QObject *parent)
    : QObject(parent)
{}

ProviderContainer::~ProviderContainer()
{
    dispose();
}

std::any ProviderContainer::readAny(const ProviderBase &provider, const ProviderBase *dependent)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_disposed)
        throw std::logic_error("provider container already disposed");
    // A value the running change has yet to reach is brought up to date before it is read.
    for (Propagation *run = m_propagation; run; run = run->outer)
        refresh(*run, &provider);
    Entry &entry = ensureBuilt(provider);
    if (dependent && dependent != &provider) {
        entry.dependents.insert(dependent);
        m_entries.at(dependent)->dependencies.insert(&provider);
    } else if (provider.isAutoDispose() && entry.dependents.empty()) {
        QTimer::singleShot(0, this, [this] { sweepAutoDispose(); });
    }
    return entry.value;
}

ProviderContainer::Entry &ProviderContainer::ensureBuilt(const ProviderBase &provider)
{
    auto it = m_entries.find(&provider);
    if (it == m_entries.end()) {
        auto entry = std::make_unique<Entry>();
        entry->provider = &provider;
        it = m_entries.emplace(&provider, std::move(entry)).first;
    }
    Entry &entry = *it->second;
    if (!entry.built)
        build(entry);
    return entry;
}

void ProviderContainer::build(Entry &entry)
{
    if (entry.building)
        throw std::logic_error("provider depends on itself: "
                               + entry.provider->name().toStdString());
    entry.building = true;
    ProviderRef ref(*this, *entry.provider);
    try {
        const auto override = m_overrides.constFind(entry.provider);
        entry.value =
            override != m_overrides.constEnd() ? (*override)(ref) : entry.provider->build(ref);
    } catch (...) {
        entry.building = false;
        for (const ProviderBase *dependency : entry.dependencies) {
            if (auto it = m_entries.find(dependency); it != m_entries.end())
                it->second->dependents.erase(entry.provider);
        }
        entry.dependencies.clear();
        throw;
    }
    entry.building = false;
    entry.built = true;
    std::erase(m_buildOrder, entry.provider);
    m_buildOrder.push_back(entry.provider);
    if (ChangeNotifier *notifier = entry.provider->notifierOf(entry.value)) {
        const ProviderBase *provider = entry.provider;
        entry.notifierConnection = connect(notifier, &ChangeNotifier::changed, this,
                                           [this, provider] { changed(*provider); });
    }
}

void ProviderContainer::teardown(Entry &entry)
{
    if (!entry.built)
        return;
    disconnect(entry.notifierConnection);
    const auto disposers = std::move(entry.disposers);
    entry.disposers.clear();
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it)
        (*it)();
    for (const ProviderBase *dependency : entry.dependencies) {
        if (auto it = m_entries.find(dependency); it != m_entries.end())
            it->second->dependents.erase(entry.provider);
    }
    entry.dependencies.clear();
    // Kept for the next build (ref.previous) and the equality check of listeners; a notifier kept
    // here must stop its own work in an onDispose hook when it is not reused.
    entry.previous = std::move(entry.value);
    entry.value.reset();
    entry.built = false;
    std::erase(m_buildOrder, entry.provider);
}

bool ProviderContainer::isListened(const Entry &entry) const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [&entry](const auto &l) { return l.second.first == entry.provider; });
}

void ProviderContainer::changed(const ProviderBase &provider)
{
    auto it = m_entries.find(&provider);
    if (it == m_entries.end() || !it->second->built)
        return;
    notifyListeners(provider, it->second->value);
    propagateFrom(provider);
}

void ProviderContainer::notifyListeners(const ProviderBase &provider, const std::any &value)
{
    std::vector<int> toCall;
    for (const auto &[id, listener] : m_listeners) {
        if (listener.first == &provider)
            toCall.push_back(id);
    }
    // A listener may close a view whose listener comes later (a page rebuilding its body): each
    // is called only while it is still registered, never after its context is gone.
    for (const int id : toCall) {
        const auto it = m_listeners.find(id);
        if (it == m_listeners.end())
            continue;
        const std::function<void(const std::any &)> fn = it->second.second;
        fn(value);
    }
}

void ProviderContainer::markDirty(const ProviderBase &provider,
                                  std::vector<const ProviderBase *> &dirty)
{
    auto it = m_entries.find(&provider);
    if (it == m_entries.end() || !it->second->built)
        return;
    Entry &entry = *it->second;
    const std::set<const ProviderBase *> dependents = entry.dependents;
    teardown(entry);
    dirty.push_back(&provider);
    for (const ProviderBase *dependent : dependents)
        markDirty(*dependent, dirty);
}

void ProviderContainer::propagateFrom(const ProviderBase &source)
{
    auto sourceIt = m_entries.find(&source);
    if (sourceIt == m_entries.end())
        return;
    // Every entry downstream of the source, dependencies before dependents, so each is rebuilt
    // once, from inputs that are already current.
    std::vector<const ProviderBase *> order;
    std::set<const ProviderBase *> seen;
    std::function<void(const ProviderBase *)> visit = [&](const ProviderBase *provider) {
        if (!seen.insert(provider).second)
            return;
        auto it = m_entries.find(provider);
        if (it == m_entries.end())
            return;
        const std::set<const ProviderBase *> dependents = it->second->dependents;
        for (const ProviderBase *dependent : dependents)
            visit(dependent);
        order.push_back(provider);
    };
    const std::set<const ProviderBase *> direct = sourceIt->second->dependents;
    for (const ProviderBase *dependent : direct)
        visit(dependent);
    std::reverse(order.begin(), order.end());

    // A builder may read a provider that lies later in this order (a dependency it did not have
    // before this rebuild); that read brings the provider up to date first, so no builder ever
    // sees a value this change has yet to reach.
    Propagation run;
    run.pending.insert(order.begin(), order.end());
    run.changed.insert(&source);
    run.outer = m_propagation;
    m_propagation = &run;
    struct Restore
    {
        Propagation *&current;
        Propagation *outer;
        ~Restore() { current = outer; }
    } restore{m_propagation, run.outer};
    for (const ProviderBase *provider : order)
        refresh(run, provider);
    sweepAutoDispose();
}

void ProviderContainer::refresh(Propagation &run, const ProviderBase *provider)
{
    if (run.pending.erase(provider) == 0)
        return;
    auto it = m_entries.find(provider);
    if (it == m_entries.end() || !it->second->built)
        return;
    // Its inputs first: they may come later in the order when this entry gained them lately.
    const std::set<const ProviderBase *> dependencies = it->second->dependencies;
    for (const ProviderBase *dependency : dependencies)
        refresh(run, dependency);
    it = m_entries.find(provider);
    if (it == m_entries.end() || !it->second->built)
        return;
    Entry &entry = *it->second;
    const bool inputChanged = std::any_of(
        entry.dependencies.begin(), entry.dependencies.end(),
        [&run](const ProviderBase *dependency) { return run.changed.contains(dependency); });
    if (!inputChanged)
        return;
    run.changed.insert(provider);
    const bool needed = isListened(entry) || !entry.dependents.empty();
    teardown(entry);
    if (!needed)
        return; // rebuilt at its next read
    try {
        build(entry);
    } catch (...) {
        return; // its dependents are rebuilt too, and the next read reports the failure
    }
    // A rebuild that gives the same value stops here: nothing downstream needs to know.
    if (entry.previous.has_value() && provider->sameValue(entry.previous, entry.value)) {
        run.changed.erase(provider);
        return;
    }
    notifyListeners(*provider, entry.value);
}

ChangeNotifier *ProviderContainer::notifierOf(const ProviderBase &provider) const
{
    const auto it = m_entries.find(&provider);
    if (it == m_entries.end() || !it->second->built)
        return nullptr;
    return provider.notifierOf(it->second->value);
}

void ProviderContainer::invalidate(const ProviderBase &provider)
{
    auto it = m_entries.find(&provider);
    if (it == m_entries.end() || !it->second->built)
        return;
    Entry &entry = *it->second;
    const bool needed = isListened(entry) || !entry.dependents.empty();
    teardown(entry);
    if (needed) {
        try {
            build(entry);
            if (!(entry.previous.has_value() && provider.sameValue(entry.previous, entry.value)))
                notifyListeners(provider, entry.value);
        } catch (...) {
            // The next read reports the failure.
        }
    }
    propagateFrom(provider);
}

int ProviderContainer::listenAny(const ProviderBase &provider, QObject *context,
                                 std::function<void(const std::any &)> fn, bool fireImmediately)
{
    Q_ASSERT(QThread::currentThread() == thread());
    Entry &entry = ensureBuilt(provider);
    const int id = m_nextListener++;
    m_listeners[id] = {&provider, fn};
    if (context)
        connect(context, &QObject::destroyed, this, [this, id] { removeListener(id); });
    if (fireImmediately)
        fn(entry.value);
    return id;
}

void ProviderContainer::removeListener(int id)
{
    if (m_listeners.erase(id) > 0)
        sweepAutoDispose();
}

void ProviderContainer::sweepAutoDispose()
{
    for (bool removed = true; removed;) {
        removed = false;
        for (auto &[provider, entry] : m_entries) {
            if (provider->isAutoDispose() && entry->dependents.empty() && !entry->building
                && !isListened(*entry)) {
                removeEntry(*provider);
                removed = true;
                break;
            }
        }
    }
}

void ProviderContainer::removeEntry(const ProviderBase &provider)
{
    auto it = m_entries.find(&provider);
    if (it == m_entries.end())
        return;
    std::vector<const ProviderBase *> dirty;
    const std::set<const ProviderBase *> dependents = it->second->dependents;
    for (const ProviderBase *dependent : dependents)
        markDirty(*dependent, dirty);
    teardown(*it->second);
    m_entries.erase(it);
}

void ProviderContainer::dispose()
{
    if (m_disposed)
        return;
    m_listeners.clear();
    // Reverse build order: a value goes before what it was built from.
    while (!m_buildOrder.empty()) {
        const ProviderBase *provider = m_buildOrder.back();
        auto it = m_entries.find(provider);
        if (it != m_entries.end())
            teardown(*it->second);
        else
            m_buildOrder.pop_back();
    }
    m_entries.clear();
    m_disposed = true;
}

void postToContainer(QPointer<ProviderContainer> container,
                     std::function<void(ProviderContainer &)> fn)
{
    if (!container)
        return;
    QMetaObject::invokeMethod(container.data(), [container, fn = std::move(fn)] {
        if (!container)
            return;
        try {
            fn(*container);
        } catch (const std::logic_error &) {
            // The container was disposed meanwhile: nobody is left to tell.
        }
    });
}
