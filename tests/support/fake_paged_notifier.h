#pragma once

#include "application/core/pagination/paged_notifier_mixin.h"
#include "foundation/utils/app_exception.h"

#include <QCoreApplication>
#include <QList>
#include <QPromise>

#include <memory>
#include <numeric>

// One page a paged list asked for.
struct PageRequest
{
    int limit = 0;
    int offset = 0;
    bool operator==(const PageRequest &) const = default;
};

// A list of the numbers in `rows`. Each page waits in `pending` until the test answers it, unless
// `autoAnswer`.
class FakePaged final : public PagedAsyncNotifier<int>
{
public:
    explicit FakePaged(int rowCount) { setRowCount(rowCount); }

    void setRowCount(int count, int first = 0)
    {
        rows.resize(count);
        std::iota(rows.begin(), rows.end(), first);
    }

    // Answers the oldest page still waiting with the rows it asked for.
    void answer(int which = 0)
    {
        auto entry = pending.takeAt(which);
        entry.promise->start();
        entry.promise->addResult(rows.mid(entry.request.offset, entry.request.limit));
        entry.promise->finish();
        QCoreApplication::sendPostedEvents();
    }

    void fail(int which = 0)
    {
        auto entry = pending.takeAt(which);
        entry.promise->start();
        entry.promise->setException(
            std::make_exception_ptr(AppException(QStringLiteral("Gagal memuat data"))));
        entry.promise->finish();
        QCoreApplication::sendPostedEvents();
    }

    QList<int> rows;
    QList<PageRequest> requests;
    bool autoAnswer = false;

protected:
    QFuture<QList<int>> fetchPage(int limit, int offset) override
    {
        requests.append({limit, offset});
        auto promise = std::make_shared<QPromise<QList<int>>>();
        QFuture<QList<int>> future = promise->future();
        pending.append({{limit, offset}, promise});
        if (autoAnswer)
            answer(int(pending.size()) - 1);
        return future;
    }

private:
    struct Pending
    {
        PageRequest request;
        std::shared_ptr<QPromise<QList<int>>> promise;
    };
    QList<Pending> pending;
};
