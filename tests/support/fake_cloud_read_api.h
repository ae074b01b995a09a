#pragma once

#include "data/cloud_read/cloud_read_api.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

// A cloud read API for repository tests: canned answers for the reads a test expects. A read
// matches an expectation when collection, fields, filter, sort, limit and offset are all equal
// (the caller's own filter, before the tenant and branch are added); a read nothing matches fails
// the test and throws. The branch rule still applies, so a restricted scope without a branch
// fails as the real API does. Every read is recorded. Safe to call from worker threads.
class FakeCloudReadApi final : public CloudReadApi
{
public:
    struct Read
    {
        QString collection;
        QString fields;
        Json filter = Json();
        QString sort = {};
        int limit = -1;
        int offset = 0;

        bool operator==(const Read &) const = default;
    };

    struct Aggregate
    {
        QString collection;
        Json filter = Json();
        QStringList groupBy = {};

        bool operator==(const Aggregate &) const = default;
    };

    explicit FakeCloudReadApi(Scope scope = {QStringLiteral("tenant-1"), std::nullopt, false})
        : CloudReadApi(std::move(scope))
    {}

    // Answers every read equal to `read` with rows, or with error when one is given.
    void onList(Read read, QList<Json> rows, std::exception_ptr error = nullptr)
    {
        const std::lock_guard lock(m_mutex);
        m_lists.append({std::move(read), std::move(rows), std::move(error)});
    }
    void onAggregate(Aggregate aggregate, QList<Json> rows, std::exception_ptr error = nullptr)
    {
        const std::lock_guard lock(m_mutex);
        m_aggregates.append({std::move(aggregate), std::move(rows), std::move(error)});
    }

    // Answers every read that no canned answer matches: a small in-memory server for tests that
    // read by filter. It may throw to fail the read.
    void onAnyList(std::function<QList<Json>(const Read &)> responder)
    {
        const std::lock_guard lock(m_mutex);
        m_anyList = std::move(responder);
    }

    [[nodiscard]] QList<Read> lists() const
    {
        const std::lock_guard lock(m_mutex);
        return m_listCalls;
    }
    [[nodiscard]] QList<Aggregate> aggregates() const
    {
        const std::lock_guard lock(m_mutex);
        return m_aggregateCalls;
    }

    QList<Json> list(const QString &collection, const QString &fields, const Json &filter = Json(),
                     const QString &sort = {}, int limit = -1, int offset = 0) override
    {
        (void)scopedFilter(collection, filter);
        const Read read{collection, fields, filter, sort, limit, offset};
        const std::lock_guard lock(m_mutex);
        m_listCalls.append(read);
        for (const Canned<Read> &canned : std::as_const(m_lists)) {
            if (canned.call == read)
                return answer(canned);
        }
        if (m_anyList)
            return m_anyList(read);
        ADD_FAILURE() << "unexpected read of " << collection.toStdString() << " fields "
                      << fields.toStdString() << " filter " << filter.dump() << " sort "
                      << sort.toStdString() << " limit " << limit << " offset " << offset;
        throw std::logic_error("unexpected cloud read");
    }

    QList<Json> aggregate(const QString &collection, const Json &filter = Json(),
                          const QStringList &groupBy = {}) override
    {
        (void)scopedFilter(collection, filter);
        const Aggregate aggregate{collection, filter, groupBy};
        const std::lock_guard lock(m_mutex);
        m_aggregateCalls.append(aggregate);
        for (const Canned<Aggregate> &canned : std::as_const(m_aggregates)) {
            if (canned.call == aggregate)
                return answer(canned);
        }
        ADD_FAILURE() << "unexpected aggregate of " << collection.toStdString() << " filter "
                      << filter.dump() << " groupBy " << groupBy.join(',').toStdString();
        throw std::logic_error("unexpected cloud aggregate");
    }

    // Sessions read through this same fake.
    std::shared_ptr<CloudReadApi> readSession() override
    {
        return std::shared_ptr<CloudReadApi>(std::shared_ptr<CloudReadApi>(), this);
    }

private:
    template<typename Call>
    struct Canned
    {
        Call call;
        QList<Json> rows;
        std::exception_ptr error;
    };

    template<typename Call>
    static QList<Json> answer(const Canned<Call> &canned)
    {
        if (canned.error)
            std::rethrow_exception(canned.error);
        return canned.rows;
    }

    mutable std::mutex m_mutex;
    QList<Canned<Read>> m_lists;
    QList<Canned<Aggregate>> m_aggregates;
    QList<Read> m_listCalls;
    std::function<QList<Json>(const Read &)> m_anyList;
    QList<Aggregate> m_aggregateCalls;
};
