/*
 * Pins down how a provider container builds, keeps, rebuilds and disposes values. The providers at
 * file scope are descriptions shared by the tests, while the values live in the container that
 * each test makes. Reading builds a value on first use, watching inside a builder ties it to
 * another provider, and a change then travels along these ties to the listeners. The event log,
 * the build counters and the slot switch are shared too, so a test that relies on them sets them
 * first.
 */
#include "application/core/providers/provider_container.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Written by the builders and their dispose callbacks. A container that goes out of scope adds
// entries as well, so tests clear the log at their start rather than at their end.
QStringList events;

const NotifierProvider<ValueNotifier<int>>
    counterProvider(QStringLiteral("counter"),
                    [](ProviderRef &) { return std::make_shared<ValueNotifier<int>>(0); });

// watch() both reads the counter and subscribes to it. The dispose callback belongs to one build,
// so it also runs when the value is rebuilt, not just at the end.
const Provider<int> doubledProvider(QStringLiteral("doubled"), [](ProviderRef &ref) {
    events << QStringLiteral("build doubled");
    ref.onDispose([] { events << QStringLiteral("dispose doubled"); });
    return ref.watch(counterProvider)->state() * 2;
});

// The return type is spelled out because a lambda that only throws would deduce void.
const Provider<QString> overriddenProvider(QStringLiteral("prefs"), [](ProviderRef &) -> QString {
    throw std::logic_error("harus di-override");
});

const ProviderFamily<QString, QString> greetingFamily(QStringLiteral("greeting"),
                                                      [](ProviderRef &, const QString &name) {
                                                          return QStringLiteral("halo ") + name;
                                                      });

// The closing true makes the value go away with its last listener; the providers above leave it
// out and are kept.
const Provider<int> autoProvider(
    QStringLiteral("auto"),
    [](ProviderRef &ref) {
        events << QStringLiteral("build auto");
        ref.onDispose([] { events << QStringLiteral("dispose auto"); });
        return ref.watch(counterProvider)->state();
    },
    true);

} // namespace

TEST(ProviderContainerTest, BuildsOnceAndRebuildsWatchersOnChange)
{
    events.clear();
    ProviderContainer container;
    EXPECT_EQ(container.read(doubledProvider), 0);
    EXPECT_EQ(container.read(doubledProvider), 0);
    EXPECT_EQ(events, QStringList{QStringLiteral("build doubled")});

    QList<int> heard;
    // Without the flag for an immediate call the listener hears changes only, so the list starts
    // at 6 and has no 0.
    container.listen<int>(doubledProvider, nullptr, [&heard](const int &v) { heard << v; });
    container.read(counterProvider)->set(3);
    EXPECT_EQ(heard, QList<int>{6});
    EXPECT_EQ(container.read(doubledProvider), 6);
    container.read(counterProvider)->set(3); // same value: no change
    EXPECT_EQ(heard, QList<int>{6});
    // The old value is disposed before the new one is built. The third read and the second set(3)
    // add nothing, since the value has not changed.
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("build doubled"), QStringLiteral("dispose doubled"),
                           QStringLiteral("build doubled")}));
}

TEST(ProviderContainerTest, AListenerWhoseContextAnEarlierListenerDeletedIsNotCalled)
{
    ProviderContainer container;
    // Owned by nobody on purpose: the first listener deletes it in the middle of the notification.
    auto *later = new QObject;
    int laterCalls = 0;
    container.listen<std::shared_ptr<ValueNotifier<int>>>(counterProvider, nullptr,
                                                          [&later](const auto &) {
                                                              delete later;
                                                              later = nullptr;
                                                          });
    // The context pointer is passed while the object still exists. The container must look whether
    // it is alive right before the call, not when the round of notifications begins.
    container.listen<std::shared_ptr<ValueNotifier<int>>>(
        counterProvider, later, [&laterCalls](const auto &) { ++laterCalls; });
    container.read(counterProvider)->set(1);
    EXPECT_EQ(later, nullptr);
    EXPECT_EQ(laterCalls, 0);
}

TEST(ProviderContainerTest, OverrideAndFailureWithoutIt)
{
    ProviderContainer plain;
    // The builder's own exception reaches the reader; with the override below the builder is not
    // run.
    EXPECT_THROW(plain.read(overriddenProvider), std::logic_error);
    ProviderContainer container;
    container.overrideWithValue(overriddenProvider, QStringLiteral("ok"));
    EXPECT_EQ(container.read(overriddenProvider), QStringLiteral("ok"));
}

TEST(ProviderContainerTest, FamiliesAreKeyedByArgument)
{
    ProviderContainer container;
    // Equal arguments must give the very same descriptor, not a copy, or two callers asking for
    // "a" would not share a value.
    EXPECT_EQ(&greetingFamily(QStringLiteral("a")), &greetingFamily(QStringLiteral("a")));
    EXPECT_NE(&greetingFamily(QStringLiteral("a")), &greetingFamily(QStringLiteral("b")));
    EXPECT_EQ(container.read(greetingFamily(QStringLiteral("b"))), QStringLiteral("halo b"));
}

TEST(ProviderContainerTest, AutoDisposeWithLastListenerAndReverseDisposal)
{
    events.clear();
    // Held by pointer so that the test can destroy the container and still look at the log.
    auto container = std::make_unique<ProviderContainer>();
    const int id = container->listen<int>(autoProvider, nullptr, [](const int &) {});
    EXPECT_TRUE(container->exists(autoProvider));
    container->removeListener(id);
    // Gone as soon as the last listener is removed; no event loop turn is needed in between.
    EXPECT_FALSE(container->exists(autoProvider));
    EXPECT_EQ(events, (QStringList{QStringLiteral("build auto"), QStringLiteral("dispose auto")}));

    events.clear();
    container->read(doubledProvider);
    container->listen<int>(autoProvider, nullptr, [](const int &) {});
    // Reverse order matters because a later value may use an earlier one while it is being
    // disposed.
    container.reset();
    // Built last, disposed first.
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("build doubled"), QStringLiteral("build auto"),
                           QStringLiteral("dispose auto"), QStringLiteral("dispose doubled")}));
}

TEST(ProviderContainerTest, InvalidateRebuildsOnNextRead)
{
    events.clear();
    ProviderContainer container;
    container.read(doubledProvider);
    container.invalidate(doubledProvider);
    container.read(doubledProvider);
    // One build for the first read and one after the invalidation; without it the second read
    // would reuse the value, as a plain repeat does.
    EXPECT_EQ(events.count(QStringLiteral("build doubled")), 2);
}

namespace {

int parityBuilds = 0;
int sumBuilds = 0;

const Provider<bool> parityProvider(QStringLiteral("parity"), [](ProviderRef &ref) {
    ++parityBuilds;
    return ref.watch(counterProvider)->state() % 2 == 0;
});

// Depends on the counter twice, directly and through the parity: a diamond.
const Provider<int> sumProvider(QStringLiteral("sum"), [](ProviderRef &ref) {
    // The 100 makes the parity visible in the result: counter 2 gives 102, counter 3 gives 3. A
    // sum built with an old parity would give 2 or 103.
    ++sumBuilds;
    return ref.watch(counterProvider)->state() + (ref.watch(parityProvider) ? 100 : 0);
});

const Provider<QString> parityTextProvider(QStringLiteral("parityText"), [](ProviderRef &ref) {
    events << QStringLiteral("build parityText");
    return ref.watch(parityProvider) ? QStringLiteral("genap") : QStringLiteral("ganjil");
});

} // namespace

TEST(ProviderContainerTest, AnUnchangedValueStopsAndADiamondRebuildsOnce)
{
    events.clear();
    ProviderContainer container;
    QStringList texts;
    container.listen<QString>(parityTextProvider, nullptr,
                              [&texts](const QString &t) { texts << t; });
    QList<int> sums;
    container.listen<int>(sumProvider, nullptr, [&sums](const int &v) { sums << v; });
    // Starting to listen has already built everything once, so the counts and the log are reset to
    // see the changes alone.
    parityBuilds = sumBuilds = 0;
    events.clear();

    // From 0 to 2 the parity is worked out again but comes out true as before, so the text that
    // depends on it is not rebuilt. The sum still changes through its direct tie to the counter.
    container.read(counterProvider)->set(2); // parity stays "even"
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(sums, QList<int>{102});
    // The change reaches the sum by two paths, yet it is built once, after the parity is settled.
    EXPECT_EQ(sumBuilds, 1);

    container.read(counterProvider)->set(3);
    EXPECT_EQ(texts, QStringList{QStringLiteral("ganjil")});
    EXPECT_EQ(sums, (QList<int>{102, 3}));
    EXPECT_EQ(sumBuilds, 2);
    // One parity build for each of the two changes, although only the second altered its value.
    EXPECT_EQ(parityBuilds, 2);
}

TEST(ProviderContainerTest, OnlyValuesThatAreNotifiersByTypeAreFollowed)
{
    const Provider<std::shared_ptr<QObject>> plain(
        QStringLiteral("plain"), [](ProviderRef &) { return std::make_shared<QObject>(); });
    const Provider<std::shared_ptr<ValueNotifier<int>>> notifying(
        QStringLiteral("notifying"),
        [](ProviderRef &) { return std::make_shared<ValueNotifier<int>>(1); });

    const std::shared_ptr<QObject> object = std::make_shared<QObject>();
    // std::any keeps the exact type put into it, so both values are made as the shared_ptr type
    // their provider declares. The plain QObject gives no notifier to follow, the other gives the
    // address of the notifier itself.
    EXPECT_EQ(plain.notifierOf(std::any(object)), nullptr);
    const auto notifier = std::make_shared<ValueNotifier<int>>(1);
    EXPECT_EQ(notifying.notifierOf(std::any(notifier)), notifier.get());
}

namespace {

// A sign-in seen by the container: the account decides the role, the role decides what the
// sources may read, and the service looks at the sources only while someone is signed in.
// 0 = signed out, 1 = owner, 2 = cashier.
const NotifierProvider<ValueNotifier<int>>
    accountProvider(QStringLiteral("account"),
                    [](ProviderRef &) { return std::make_shared<ValueNotifier<int>>(0); });

// The propagation order follows the descriptors' addresses, so the role and the service take
// turns in two adjacent descriptors: each order is tried.
int serviceSlot = 0;
// Members of one struct lie in memory in the order they are declared, so the first has the lower
// address. Two separate globals would give no such promise.
struct RoleAndService
{
    Provider<QString> first;
    Provider<QString> second;
};
// Declared ahead of its definition because the two need each other: its builders reach the sources
// provider, which reaches back to it through roleProvider().
extern const RoleAndService roleAndService;
const Provider<QString> &roleProvider()
{
    return serviceSlot == 0 ? roleAndService.second : roleAndService.first;
}

const Provider<QString> sourcesProvider(QStringLiteral("sources"), [](ProviderRef &ref) {
    return ref.watch(roleProvider()) == QStringLiteral("kasir") ? QStringLiteral("without cost")
                                                                : QStringLiteral("with cost");
});

// Plays both parts, depending on the slot. As the role it turns account 2 into "kasir" and the
// others into "owner". As the service it returns early when signed out, so that build has no tie
// to the sources, and the tie comes back at the next sign-in.
QString roleOrService(ProviderRef &ref, int slot)
{
    const int account = ref.watch(accountProvider)->state();
    if (slot != serviceSlot)
        return account == 2 ? QStringLiteral("kasir") : QStringLiteral("owner");
    if (account == 0)
        return QString(); // signed out: no sources read
    return ref.watch(sourcesProvider);
}

const RoleAndService roleAndService{
    Provider<QString>(QStringLiteral("first"),
                      [](ProviderRef &ref) { return roleOrService(ref, 0); }),
    Provider<QString>(QStringLiteral("second"),
                      [](ProviderRef &ref) { return roleOrService(ref, 1); }),
};

} // namespace

TEST(ProviderContainerTest, ABuilderNeverReadsAValueTheSameChangeHasYetToUpdate)
{
    // Runs the same story with the service before the role and then after it, so a container that
    // is right by luck of the order fails in one of the two rounds.
    for (const int slot : {0, 1}) {
        SCOPED_TRACE(slot == 0 ? "service first" : "service second");
        serviceSlot = slot;
        const Provider<QString> &service = slot == 0 ? roleAndService.first : roleAndService.second;
        ProviderContainer container;
        QStringList heard;
        container.listen<QString>(service, nullptr, [&heard](const QString &v) { heard << v; });
        const std::shared_ptr<ValueNotifier<int>> account = container.read(accountProvider);

        account->set(1);
        EXPECT_EQ(container.read(service), QStringLiteral("with cost"));
        // The service drops its tie to the sources here, while their value from the owner's time,
        // "with cost", stays in the container.
        account->set(0); // the role stays "owner": the sources are kept as they are
        EXPECT_EQ(container.read(service), QString());
        // The risky step: the role turns to "kasir" in the same change that makes the service read
        // the sources again. If the service is built first, the stored "with cost" is out of date,
        // and watch() has to bring the role and the sources up to date before it returns.
        account->set(2);
        EXPECT_EQ(container.read(sourcesProvider), QStringLiteral("without cost"));
        EXPECT_EQ(container.read(service), QStringLiteral("without cost"));
        // Looks at the last value heard and leaves open what came before it. value() gives an
        // empty string if nothing was heard, so the check fails instead of reading past the list.
        EXPECT_EQ(heard.value(heard.size() - 1), QStringLiteral("without cost"));
    }
}
