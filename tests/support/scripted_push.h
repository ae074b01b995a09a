#pragma once

#include "data/sync/outbox_pusher.h"

#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>

// Push-now and retry for page and controller tests: each start gives a running future that
// ends when the test says so.
struct ScriptedPush
{
    QFuture<PushCounts> start()
    {
        ++starts;
        promise = std::make_shared<QPromise<PushCounts>>();
        promise->start();
        return promise->future();
    }

    void finish(PushCounts counts)
    {
        promise->addResult(counts);
        promise->finish();
    }

    void fail(std::exception_ptr error)
    {
        promise->setException(std::move(error));
        promise->finish();
    }

    int starts = 0;
    std::shared_ptr<QPromise<PushCounts>> promise;
};
