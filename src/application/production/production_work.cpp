/*
 * Binds the production screens' operations to the repository and turns their failures into text
 * for the user. ProductionWork::of() fills a set of functions that go through start(), which takes
 * the repository and connection state on the calling thread and then runs the operation on a
 * worker. Errors from either step reach the caller through the returned future. The text functions
 * below take such an error as an exception_ptr and pick the wording by its type.
 */
#include "application/production/production_work.h"

#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/local/stock_mutation.h"
#include "application/production/production_providers.h"
#include "application/production/data/production_repository.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace {

// What one operation works with from start to end, even if the providers change while it runs.
struct Session
{
    // Shared ownership keeps this repository alive until the worker is done, also when the
    // provider has replaced it by then.
    std::shared_ptr<ProductionRepository> repository;
    bool online = false;
};

// The repository and the connection state of the moment the work starts, on the GUI thread.
Session sessionOf(const QPointer<ProviderContainer> &container)
{
    // The QPointer turns null once the container is destroyed.
    if (!container)
        throw std::runtime_error("The application is closing");
    return {container->read(productionRepositoryProvider), container->read(isOnlineProvider)};
}

// Starts `work(session)` on a worker; a session that cannot be had fails the future.
template<typename Work>
auto start(const QPointer<ProviderContainer> &container, Work work)
{
    std::optional<Session> session;
    std::exception_ptr failure;
    // The providers are read here, before the worker starts. An exception is kept instead of
    // thrown, so callers have one place to handle errors: the future.
    try {
        session = sessionOf(container);
    } catch (...) {
        failure = std::current_exception();
    }
    return runAsync([session, failure, work = std::move(work)] {
        if (failure)
            std::rethrow_exception(failure);
        // Without a failure the session was set, so it can be dereferenced.
        return work(*session);
    });
}

} // namespace

ProductionWork ProductionWork::of(ProviderContainer &container)
{
    // The functions may outlive the container, so they hold a guarded pointer and not the
    // reference.
    const QPointer<ProviderContainer> access(&container);
    ProductionWork work;
    work.recipesForProduct = [access](const QString &productId) {
        // The id is captured by value, because the caller's string may be gone when the worker
        // runs. The mirror's answer is ignored, so the local recipes are read whatever it says.
        return start(access, [productId](const Session &s) {
            (void)s.repository->prepareMirror(s.online);
            return s.repository->recipesForProduct(productId);
        });
    };
    work.editorLoad = [access](const QString &itemId) {
        return start(access, [itemId](const Session &s) {
            (void)s.repository->prepareMirror(s.online);
            // Braces evaluate from left to right: the recipe is read first, then the candidates,
            // both after the mirror.
            return RecipeEditorLoad{s.repository->editorData(itemId),
                                    s.repository->materialCandidates(itemId)};
        });
    };
    // Reads without preparing the mirror first, unlike the two loads above.
    work.componentsOfRecipe = [access](const QString &recipeId) {
        return start(access, [recipeId](const Session &s) {
            return s.repository->componentsOfRecipe(recipeId);
        });
    };
    work.saveRecipe = [access](const QString &itemId, ProductionMode mode, bool autoUpdateCost,
                               const QList<RecipeComponentInput> &components,
                               const std::optional<QString> &recipeId) {
        // [=] copies the arguments, which are references here and would dangle once this call
        // returns.
        return start(access, [=](const Session &s) {
            s.repository->saveRecipe(itemId, mode, autoUpdateCost, components, recipeId);
        });
    };
    work.removeRecipe = [access](const QString &itemId) {
        return start(access, [itemId](const Session &s) { s.repository->removeRecipe(itemId); });
    };
    work.createBatch = [access](const ProductionCandidate &candidate, qint64 qty,
                                const std::optional<QString> &note) {
        // The repository's result is dropped, so the future tells only success or failure.
        return start(access, [=](const Session &s) {
            (void)s.repository->createBatch(candidate, qty, note);
        });
    };
    work.voidBatch = [access](const QString &productionId) {
        return start(access, [productionId](const Session &s) {
            // The connection state goes along as an argument, and the repository's bool becomes
            // the future's result.
            return s.repository->voidBatch(productionId, s.online);
        });
    };
    return work;
}

QString productionModeLabel(ProductionMode mode)
{
    // Every mode other than OnSale gets the stock label.
    return mode == ProductionMode::OnSale ? QStringLiteral("Produksi Saat Terjual")
                                          : QStringLiteral("Produksi Stok");
}

QString productionFailureText(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined, so no error gives an empty text.
    if (!error)
        return {};
    // Rethrowing is how the type behind an exception_ptr is found. AppException is tried first so
    // that its user text is used; something that is no std::exception ends in the general message.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &app) {
        return app.userText();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Terjadi kesalahan");
    }
}

QString materialShortageText(const QList<MaterialShortage> &shortages)
{
    QStringList lines;
    for (const MaterialShortage &shortage : shortages)
        lines << QStringLiteral("%1: tersedia %2, perlu %3")
                     .arg(shortage.materialName)
                     .arg(shortage.available)
                     .arg(shortage.requested);
    // The first material follows the opening sentence on the same line, and the others start new
    // lines. An empty list leaves just the sentence.
    return QStringLiteral("Stok bahan tidak cukup. ") + lines.join(QLatin1Char('\n'));
}

QString voidFailureText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const AtomicInsufficientStockException &refused) {
        // Without a shortage there are no figures to show, and constFirst() needs a list that is
        // not empty.
        if (refused.shortages().isEmpty())
            return productionFailureText(error);
        const StockShortage &first = refused.shortages().constFirst();
        // With 2 left and 5 to take back, the text ends in (2/5).
        return QStringLiteral("Stok produk jadi tidak cukup untuk dibatalkan (%1/%2).")
            .arg(first.available)
            .arg(first.requested);
    } catch (...) {
        return productionFailureText(error);
    }
}

qint64 productionQuantity(const QString &text)
{
    bool ok = false;
    // " 12 " gives 12, while "1.5" and an empty text give 0. "-3" gives -3, so callers must check
    // the sign themselves.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}
