/*
 * Lets a test drive asynchronous production work by hand. The callbacks from work() log their
 * arguments, append an unanswered promise and return its future at once. The test then picks that
 * promise out of the matching list and finishes or fails it, in whatever order the case needs.
 * After that, settle() gives the code under test a chance to react.
 */
#pragma once

#include "application/production/production_work.h"
#include "support/wait.h"

#include <QPromise>
#include <QTest>

#include <exception>
#include <memory>
#include <utility>

// An answer the test gives when it likes.
template<typename T>
class Pending
{
public:
    // Starting here makes the future report itself as running from the moment it is handed out.
    Pending() { m_promise->start(); }
    [[nodiscard]] QFuture<T> future() const { return m_promise->future(); }
    void finish(T value)
    {
        // The result has to go in before finish(), because a finished QPromise ignores further
        // results.
        m_promise->addResult(std::move(value));
        m_promise->finish();
    }
    void fail(std::exception_ptr error)
    {
        m_promise->setException(std::move(error));
        m_promise->finish();
    }

private:
    // QPromise can be moved but not copied. Sharing it lets QList copy a Pending while each copy
    // still answers the same future.
    std::shared_ptr<QPromise<T>> m_promise = std::make_shared<QPromise<T>>();
};

// QPromise<void> carries no value, so finish() takes no argument and there is no result to add.
template<>
class Pending<void>
{
public:
    Pending() { m_promise->start(); }
    [[nodiscard]] QFuture<void> future() const { return m_promise->future(); }
    void finish() { m_promise->finish(); }
    void fail(std::exception_ptr error)
    {
        m_promise->setException(std::move(error));
        m_promise->finish();
    }

private:
    std::shared_ptr<QPromise<void>> m_promise = std::make_shared<QPromise<void>>();
};

// Production work that records each call and leaves its answer pending for the test.
struct FakeProductionWork
{
    struct SavedRecipe
    {
        QString itemId;
        ProductionMode mode = ProductionMode::Stock;
        bool autoUpdateCost = false;
        QList<RecipeComponentInput> components;
        std::optional<QString> recipeId;
    };
    struct Batch
    {
        ProductionCandidate candidate;
        qint64 qty = 0;
        std::optional<QString> note;
    };

    // Calls and answers are paired by index: recipes[1] answers the read logged in recipeReads[1].
    // Both lists grow by one per call, so last() is the newest call.
    QList<QString> recipeReads;
    QList<Pending<QList<RecipeSummary>>> recipes;
    QList<QString> editorReads;
    QList<Pending<RecipeEditorLoad>> editorLoads;
    QList<QString> componentReads;
    QList<Pending<QList<RecipeComponentView>>> components;
    QList<SavedRecipe> saved;
    QList<Pending<void>> saves;
    QList<QString> removed;
    QList<Pending<void>> removes;
    QList<Batch> batches;
    QList<Pending<void>> batchWrites;

    ProductionWork work()
    {
        // The callbacks capture this, so the fake must stay alive and at the same address for as
        // long as one of them can be called.
        ProductionWork w;
        w.recipesForProduct = [this](const QString &id) {
            recipeReads << id;
            recipes << Pending<QList<RecipeSummary>>();
            return recipes.last().future();
        };
        w.editorLoad = [this](const QString &id) {
            editorReads << id;
            editorLoads << Pending<RecipeEditorLoad>();
            return editorLoads.last().future();
        };
        w.componentsOfRecipe = [this](const QString &id) {
            componentReads << id;
            components << Pending<QList<RecipeComponentView>>();
            return components.last().future();
        };
        w.saveRecipe = [this](const QString &itemId, ProductionMode mode, bool autoUpdateCost,
                              const QList<RecipeComponentInput> &inputs,
                              const std::optional<QString> &recipeId) {
            saved << SavedRecipe{itemId, mode, autoUpdateCost, inputs, recipeId};
            saves << Pending<void>();
            return saves.last().future();
        };
        w.removeRecipe = [this](const QString &itemId) {
            removed << itemId;
            removes << Pending<void>();
            return removes.last().future();
        };
        w.createBatch = [this](const ProductionCandidate &candidate, qint64 qty,
                               const std::optional<QString> &note) {
            batches << Batch{candidate, qty, note};
            batchWrites << Pending<void>();
            return batchWrites.last().future();
        };
        return w;
    }
};

// Lets queued continuations run until the condition holds.
inline bool settle(const std::function<bool()> &done)
{
    return waitUntil(done);
}
