/*
 * Stands in for the cloud behind a CloudRowReader with a list of canned answers. A test registers
 * them through expect(), and list() then compares the whole request with each one in turn. One
 * mutex guards the answers, the counters and the offline switch, so reads may come from several
 * threads.
 */
#pragma once

#include "features/products/data/cloud_row_reader.h"

#include <QList>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

// A cloud that answers only the reads it was told to expect, with canned rows; any other read
// fails the test. Counts the reads of each collection.
class FakeCloudRows final : public CloudRowReader
{
public:
    struct Read
    {
        QString collection;
        QString fields;
        Json filter;
        QString sort{};
        int limit = -1;
        int offset = 0;

        // Compares all six fields, so a read with limit 50 does not match an expectation left at
        // the default of -1.
        bool operator==(const Read &) const = default;
    };

    void expect(Read read, QList<Json> rows)
    {
        const std::lock_guard lock(m_mutex);
        m_answers.append({std::move(read), std::move(rows)});
    }
    // Every read from now on fails as an unreachable server.
    void goOffline()
    {
        const std::lock_guard lock(m_mutex);
        m_offline = true;
    }
    [[nodiscard]] int readsOf(const QString &collection) const
    {
        const std::lock_guard lock(m_mutex);
        return m_reads.value(collection);
    }

    QList<Json> list(const QString &collection, const QString &fields, const Json &filter,
                     const QString &sort, int limit, int offset) override
    {
        const std::lock_guard lock(m_mutex);
        // Counted before the offline check and the matching, so failed and unexpected reads show
        // up in readsOf() too.
        ++m_reads[collection];
        if (m_offline)
            throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("offline"));
        const Read read{collection, fields, filter, sort, limit, offset};
        // The first equal answer wins and stays in the list, so a repeated read gets the same rows
        // again.
        for (const auto &[expected, rows] : m_answers) {
            if (expected == read)
                return rows;
        }
        ADD_FAILURE() << "unexpected read of " << collection.toStdString() << " fields "
                      << fields.toStdString() << " filter " << filter.dump() << " sort "
                      << sort.toStdString() << " limit " << limit << " offset " << offset;
        // ADD_FAILURE marks the test as failed without stopping it, so the caller carries on with
        // no rows.
        return {};
    }

private:
    mutable std::mutex m_mutex;
    QList<std::pair<Read, QList<Json>>> m_answers;
    QMap<QString, int> m_reads;
    bool m_offline = false;
};
